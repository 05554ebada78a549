#include "TavoGeomCore/schema/MetaExportRules.h"

namespace {

// Linked entries closer than this sit at the same place.
constexpr double kSamePlacement = 1e-7;

} // namespace

quint32 MetaExportRulesC::stringHash(const QString &text)
{
    quint32 h = 0;
    for (const QChar c : text) {
        h = (h << 4) + c.unicode();
        h ^= (h & 0xf0000000u) >> 23;
        h &= 0x0fffffffu;
    }
    return h;
}

QString MetaExportRulesC::groupSignature(const QList<MetaExportSignaturePartS> &children)
{
    QString running;
    QString named;
    for (const MetaExportSignaturePartS &child : children) {
        running += child.text + QLatin1Char('_');
        if (child.naming)
            named = child.text;
    }
    return QString::number(stringHash(running)) + QLatin1Char(' ') + named;
}

bool MetaExportRulesC::isUnusedDummyPlacement(const QList<matrixC4x4> &linked, const matrixC4x4 *target,
                                              const double *placement)
{
    if (!linked.isEmpty()) {
        if (!target && linked.size() == 1)
            return true;
        const matrixC4x4 &reference = target ? *target : linked.first();
        for (const matrixC4x4 &m : linked)
            if (!m.isEqual(reference, kSamePlacement))
                return false;
    }
    if (!placement)
        return true;
    for (int i = 0; i < 4; ++i)
        if (!(placement[i] == 0.0)) // NaN is no zero
            return false;
    return true;
}
