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

double variantToDouble(const QVariant &value)
{
    double d = 0.0;
    return variantToDouble(value, d) ? d : 0.0;
}

int variantToInteger(const QVariant &value)
{
    int i = 0;
    return mzComConvertToInt(value, i) ? i : 0;
}

QString variantToText(const QVariant &value)
{
    return mzComVariantToString(value);
}
