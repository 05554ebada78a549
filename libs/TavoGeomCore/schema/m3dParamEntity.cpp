#include "TavoGeomCore/schema/m3dParamEntity.h"

#include "TavoGeomCore/meshlib/schemaProxyRoutines.h"

int m3dParamEntityC::scale(double)
{
    return 1;
}

int m3dParamEntityC::transform(const double[16])
{
    return 1;
}

m3dParamAnnotationInstanceReferencesC m3dParamEntityC::objAnnotationInstanceReferences()
{
    return m3dParamAnnotationInstanceReferencesC(getOrAddChild(keyPANNOIREFS()), false);
}

int m3dParamEntityC::countAnnotationInstances()
{
    return objAnnotationInstanceReferences().count();
}

int m3dParamEntityC::annotationInstanceRef(int i)
{
    return objAnnotationInstanceReferences().at(i);
}

int m3dParamEntityC::addAnnotationInstanceRef(int id)
{
    objAnnotationInstanceReferences().append(id);
    return 1;
}
