#include "TavoGeomCore/tavobase/PUnitManager.h"

#include "TavoCore/mzcom/mzComAtomic.h"
#include "TavoCore/mzcom/mzComLog.h"
#include "TavoCore/mzcom/mzComResolver.h"
#include "TavoCore/qt/PConfig.h"

#include <map>

MZCOM_LOG_CATEGORY(s_codeTrack, "tessaro.codetrack");
MZCOM_LOG_CATEGORY(s_log, "tessaro.libs.TavoGeomCore.tavobase.basecfg");

class PUnitManagerPrivate
{
public:
    PUnitManagerPrivate();
    void BuildDictionary(const QString &fileName);

    std::map<QString, double> unitBases;
    std::map<QString, double> unitBasesLower;
    std::map<double, QString> unitBaseNames;
    std::map<QString, double> unitFactors;
    std::map<QString, QString> unitCategories;
    std::map<QString, QString> categoryBases;
};

namespace {

struct unitManagerCreate {
    static PUnitManagerPrivate *create()
    {
        auto *dictionary = new PUnitManagerPrivate;
        dictionary->BuildDictionary(mzComResolve(mzComStringC("$TESSARO_SETUP/baseunits.cfg")).toQString());
        return dictionary;
    }
};
typedef mzComLazyInstanceT<PUnitManagerPrivate, 0, PUnitManagerPrivate, unitManagerCreate> unitManagerInstance;

template <class K, class V> const V *lookup(const std::map<K, V> &map, const K &key)
{
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

} // namespace

PUnitManagerPrivate::PUnitManagerPrivate()
{
    const QString mm = QStringLiteral("mm");
    unitBases[mm] = 1.0;
    unitBasesLower[mm] = 1.0;
    unitBaseNames[1.0] = mm;
}

void PUnitManagerPrivate::BuildDictionary(const QString &fileName)
{
    PRefPtr<PConfig> config = PConfig::createFromFile(fileName, false);
    config->setFlushOnDelete(false); // only ever read
    PRefPtr<PConfigBlock> units = config->getBlock(QStringLiteral("UNITS"));
    if (!units) {
        const QString text = QStringLiteral("$TESSARO_SETUP/baseunits.cfg not found. This is critical, all parts "
                                            "other than mm unitbase will not work correctly!");
        MZCOM_LOG(s_codeTrack, mzComLogTrace, text);
        MZCOM_LOG(s_log, mzComLogError, text);
        return;
    }
    for (int i = 0; i < units->itemCount(); ++i) {
        PRefPtr<PConfigItem> item = units->itemAt(i);
        const QString key = item->key();
        if (unitBases.count(key))
            continue;
        const double factor = item->value()->toDouble();
        unitBases[key] = factor;
        unitBasesLower[key.toLower()] = factor;
        unitBaseNames[factor] = key;
    }
    for (int b = 0; b < config->blockCount(); ++b) {
        PRefPtr<PConfigBlock> block = config->blockAt(b);
        const QString category = block->name();
        bool baseFound = false;
        for (int i = 0; i < block->itemCount(); ++i) {
            PRefPtr<PConfigItem> item = block->itemAt(i);
            const QString key = item->key();
            const double factor = item->value()->toDouble();
            if (unitFactors.count(key)) {
                MZCOM_LOG(s_log, mzComLogWarn,
                          QStringLiteral("Duplicate unit '%1' in category '%2' detected").arg(key, category));
                continue;
            }
            unitFactors[key] = factor;
            unitCategories[key] = category;
            if (factor == 1.0 && !baseFound) {
                categoryBases[category] = key;
                baseFound = true;
            }
        }
        if (!baseFound)
            MZCOM_LOG(s_log, mzComLogInfo, QStringLiteral("No base found in category '%1'").arg(category));
    }
}

PUnitManagerPrivate *PUnitManager::instance()
{
    return unitManagerInstance::instance();
}

void PUnitManager::release()
{
    unitManagerInstance::destroy();
}

bool PUnitManager::unitFactor(const QString &name, double &factor)
{
    const double *found = lookup(instance()->unitBasesLower, name.toLower());
    if (!found)
        return false;
    factor = *found;
    return true;
}

bool PUnitManager::unitName(double factor, QString &name)
{
    const QString *found = lookup(instance()->unitBaseNames, factor);
    if (!found)
        return false;
    name = *found;
    return true;
}

bool PUnitManager::convert(const QString &from, const QString &to, double value, double &result)
{
    result = value;
    const PUnitManagerPrivate *d = instance();
    const QString *fromCategory = lookup(d->unitCategories, from);
    const QString *toCategory = lookup(d->unitCategories, to);
    if (!fromCategory || fromCategory->isEmpty() || !toCategory || *fromCategory != *toCategory)
        return false;
    const double toFactor = d->unitFactors.at(to);
    // A unit of factor 0 is no measure: converting into it has no result.
    if (toFactor == 0.0)
        return false;
    result = (d->unitFactors.at(from) / toFactor) * value;
    return true;
}

bool PUnitManager::convertToBase(const QString &unit, QString &baseName, double value, double &result)
{
    const PUnitManagerPrivate *d = instance();
    const QString *category = lookup(d->unitCategories, unit);
    if (!category)
        return false;
    const QString *base = lookup(d->categoryBases, *category);
    baseName = base ? *base : QString();
    if (baseName.isEmpty())
        return false;
    return convert(unit, baseName, value, result);
}
