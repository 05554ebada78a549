#pragma once
// The lenient number read that formula evaluation uses on plain QVariant
// values. Unlike the strict mzComConvertToDouble, a value that is there but
// is no number reads as 0; only a value that holds nothing at all fails. The
// one-value forms are mzComVariantToDouble/Int/String (mzComVariant.h).

#include <QVariant>

// A double unchanged, else the converted number (0 for a text that is not a
// number). False, with out untouched, for an invalid value.
bool variantToDouble(const QVariant &value, double &out);
