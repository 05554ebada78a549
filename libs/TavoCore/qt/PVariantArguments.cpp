#include "TavoCore/qt/PVariantArguments.h"

#include <QRegularExpression>

namespace {

// QString::arg() warns about a text without placeholder; such a step leaves
// the text as it is, which is all that is wanted here.
bool hasPlaceholder(const QString &text)
{
    static const QRegularExpression placeholder(QStringLiteral("%(L)?[0-9]"));
    return placeholder.match(text).hasMatch();
}

} // namespace

QString formatVariantArguments(const QString &text, const QVariantList &values)
{
    QString result = text;
    for (const QVariant &value : values) {
        if (!hasPlaceholder(result))
            break;
        switch (value.userType()) {
        case QMetaType::QString:
            result = result.arg(value.toString());
            break;
        case QMetaType::Int:
            result = result.arg(value.toInt());
            break;
        case QMetaType::LongLong:
            result = result.arg(value.toLongLong());
            break;
        default:
            result = result.arg(value.toString());
            break;
        }
    }
    return result;
}
