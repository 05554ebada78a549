#pragma once
// Message texts with numbered placeholders (%1, %2 ...) completed from a list
// of values, such as the translated messages of the index tree.

#include <QString>
#include <QVariantList>

// Each value, in list order, replaces the lowest-numbered placeholder left
// (one QString::arg step): texts as they are, int and qlonglong values in
// decimal, any other value as its QVariant::toString() text. Surplus values
// change nothing.
QString formatVariantArguments(const QString &text, const QVariantList &values);
