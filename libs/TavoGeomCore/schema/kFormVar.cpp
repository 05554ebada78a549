#include "TavoGeomCore/schema/kFormVar.h"

kFormVarValueC kFormVarValueSetBaseC::getVar(const mzComStringC &name)
{
    for (int i = 0; i < count(); ++i) {
        kFormVarValueC var = at(i);
        if (var.VARNAME() == name)
            return var;
    }
    return kFormVarValueC();
}
