#include "TavoCore/mzcom/mzComVariantConvert.h"

#include "TavoCore/mzcom/mzComVariant.h"

bool variantToDouble(const QVariant &value, double &out)
{
    double d = 0.0;
    if (!mzComConvertToDouble(value, d)) {
        if (!value.isValid())
            return false;
        // Something that is there but is no number counts as 0.
        d = 0.0;
    }
    out = d;
    return true;
}
