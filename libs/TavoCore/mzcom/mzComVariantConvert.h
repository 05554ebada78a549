#pragma once
// The lenient conversions that formula evaluation and other value consumers
// use on plain QVariant values. Unlike the strict mzComConvertTo* reads, a
// text that is not a number reads as 0; only a value that holds nothing at all
// fails. A component-model object is read through its default value.

#include <QString>
#include <QVariant>

// A double unchanged, else the converted number (0 for a text that is not a
// number). False, with out untouched, for an invalid value.
bool variantToDouble(const QVariant &value, double &out);
// The same, 0 where the conversion fails.
double variantToDouble(const QVariant &value);
// An int unchanged, a double truncated toward zero (saturating at the ends of
// the int range), otherwise the converted int; 0 where nothing converts.
int variantToInteger(const QVariant &value);
// A text unchanged, otherwise Qt's text form; empty where nothing converts.
QString variantToText(const QVariant &value);
