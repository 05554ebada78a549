#include "zApp/migrate/PCaseConverterValidator.h"

PCaseConverterValidator::PCaseConverterValidator(bool upper, QObject *parent) : QValidator(parent), upper(upper) {}

QValidator::State PCaseConverterValidator::validate(QString &text, int &) const
{
    fixup(text);
    return Acceptable;
}

void PCaseConverterValidator::fixup(QString &text) const
{
    text = upper ? text.toUpper() : text.toLower();
}
