#include "TavoGeomCore/translator/PFormatKey.h"

int indexOfFormatKey(const QList<PFormatKey> &keys, const PFormatKey &key, int from)
{
    if (from < 0)
        from += keys.size();
    if (from < 0)
        from = 0;
    for (int i = from; i < keys.size(); ++i) {
        if (keys.at(i) == key)
            return i;
    }
    return -1;
}

void defaultGroup(PFormatDescr &node, const QString &formatName)
{
    if (!node.group.isNull())
        return;
    const QString name = formatName.toUpper();
    if (name == QLatin1String("IMAGE"))
        node.group = QStringLiteral("IMAGE");
    else if (name == QLatin1String("MESH"))
        node.group = QStringLiteral("MESH");
    else if (name == QLatin1String("META3DV2") || name == QLatin1String("META3DV1"))
        node.group = QStringLiteral("NEUTRAL3D");
    else if (name == QLatin1String("META2DV1") || name == QLatin1String("META2DV2"))
        node.group = QStringLiteral("NEUTRAL2D");
}
