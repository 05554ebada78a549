#include "TavoGeomCore/generic2d/GenFunctionThread.h"

// The thread-norm tables are part tables that this library cannot read yet,
// so no norm is known and every lookup ends where an unknown norm ends: with
// an invalid value.

gfGetThreadText::gfGetThreadText()
    : GenFunctionDescC(QStringLiteral("GETTHREADTEXT"))
{
    setTypes(TextType, {NumberType, TextType, TextType, NumberType, TextType});
}

QVariant gfGetThreadText::evaluate(const QVariantList &) const
{
    return QVariant();
}

gfGetThreadVal::gfGetThreadVal()
    : GenFunctionDescC(QStringLiteral("GETTHREADVALUE"))
{
    setTypes(NumberType, {NumberType, TextType, TextType, NumberType, TextType});
}

QVariant gfGetThreadVal::evaluate(const QVariantList &) const
{
    return QVariant();
}
