#include "TavoGeomCore/schema/m3dAnnotation.h"

bool m3dAnnotationThreadSpecificationC::featureDiameter(double &value) const
{
    value = 0.0;
    const metaTreePtrT child = findChild(mzComStringC("THFEATDIA"));
    if (!child)
        return false;
    int ok = 0;
    const double v = metaObjDoubleC(child, false).get(&ok);
    if (ok)
        value = v;
    return ok != 0;
}

m3dAnnotationThreadSpecificationC m3dAnnotationThreadC::specification() const
{
    const metaTreePtrT container = findChild(m3dAnnotationThreadSpecificationContainerC::classKey());
    return m3dAnnotationThreadSpecificationContainerC(container, false).specification();
}
