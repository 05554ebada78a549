#include "TavoGeomCore/schema/m3dMate.h"

bool m3dMateMembersC::setObjectStrings(const mzComStringC &first, const mzComStringC &second)
{
    if (!node())
        return true;
    if (count() < 2)
        padStringValues(2, mzComStringC());
    setAt(0, first);
    setAt(1, second);
    return true;
}

int m3dMateTransZC::scale(double factor)
{
    if (hasVALUE())
        VALUE(VALUE() * factor);
    else if (hasFREEVAL())
        FREEVAL(FREEVAL() * factor);
    if (hasMINVAL())
        MINVAL(MINVAL() * factor);
    if (hasMAXVAL())
        MAXVAL(MAXVAL() * factor);
    return 1;
}

m3dMateC m3dMatesC::append(const mzComStringC &key)
{
    return m3dMateC(node() ? metaTreeStore::appendNewNameChild(node(), key.qString()) : nullptr, false);
}

int m3dMatesC::scale(double factor)
{
    scaleChildren(factor, mzComStringC());
    return 1;
}

int m3dMatesC::transform(const double m[16])
{
    transformChildren(m, mzComStringC());
    return 1;
}
