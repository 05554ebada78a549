#include "TavoGeomCore/translator/PFormatPluginLibrary.h"
#include "TavoGeomCore/translator/tavoformatmgr_p.h"

#include "TavoCore/mzcom/mzComLog.h"
#include "TavoCore/qt/PLibrary.h"
#include "TavoCore/qt/PMessage.h"
#include "TavoCore/qt/PPathName.h"
#include "TavoCore/qt/PPluginLoader.h"
#include "TavoCore/qt/PString.h"
#include "TavoCore/translate/ptranslate.h"

#include <QFileInfo>
#include <QSet>

#include <exception>

MZCOM_LOG_CATEGORY(s_pluginLog, "tessaro.libs.TavoGeomCore.formatmgr");

namespace {

const QString kBlock = QStringLiteral("TRANSLATORS");
const QString kVersion = QStringLiteral("VERSION");
const QString kSize = QStringLiteral("DLLSIZE");
const QString kData = QStringLiteral("DLLDATA_");
const QString kInterfaces = QStringLiteral("DLLIFACES_");
const int CacheVersion = 4;
const QChar ListSeparator = QLatin1Char(',');
const QChar ListQuote = QLatin1Char('"');

// An error goes to the trace and to the manager's log.
void logError(const QString &text)
{
    MZCOM_LOG(g_mzComCodeTrack, mzComLogTrace, text);
    MZCOM_LOG(s_pluginLog, mzComLogError, text);
}

PRecursiveMutex &managerLock()
{
    return PFormatManagerPrivate::instance().lock;
}

// The size as the cache stores it: a 32-bit signed number. A module of 2 GiB
// or more can never match its cache.
qint32 storedSize(qint64 size)
{
    return qint32(quint32(quint64(size) & 0xffffffffu));
}

QString itemText(const PRefPtr<PConfig> &config, const QString &key)
{
    return config->value(key, kBlock, QString())->toString();
}

} // namespace

// ---------------------------------------------------------------------------

bool PFormatPlugin::loadCaps()
{
    if (!translator)
        return false;
    PFormatCaps offered;
    try {
        offered = normalizedCaps(translator->caps());
    } catch (...) {
        logError(QStringLiteral("error calling getcaps on module...."));
        return false;
    }
    const bool changed = encodeCaps(offered) != encodeCaps(caps);
    if (changed) {
        MZCOM_LOG(s_pluginLog, mzComLogInfo,
                  QStringLiteral("plugin changed: %1: %2").arg(modulePath, describeCapsChange(offered, caps)));
    }
    caps = offered;
    return changed;
}

void PFormatPlugin::queryInterfaces()
{
    interfaces.clear();
    // An in-process translator is the plug-in interface itself.
    if (translator)
        interfaces << QStringLiteral("mzITranslatorPluginV1");
}

// ---------------------------------------------------------------------------

PFormatPluginLibrary::PFormatPluginLibrary(const QString &nativePath) : path(nativePath) {}

std::shared_ptr<PFormatPlugin> PFormatPluginLibrary::plugin(const QString &name)
{
    std::shared_ptr<PFormatPlugin> &entry = plugins[name];
    if (!entry)
        entry = std::make_shared<PFormatPlugin>();
    return entry;
}

bool PFormatPluginLibrary::loadCaps()
{
    PRecursiveMutexLocker locker(&managerLock());
    // The records of a loaded module came from its translators; the cache
    // may be older than they are.
    if (loaded)
        return true;
    const PRefPtr<PConfig> config = PPluginLoader::instance()->getModuleConfig(path, true);
    QStringList dataKeys;
    if (config && config->hasBlock(kBlock)
        && config->value(kVersion, kBlock, QStringLiteral("0"))->toInt() == CacheVersion
        && qint64(config->value(kSize, kBlock, QStringLiteral("0"))->toInt()) == QFileInfo(path).size()) {
        for (const QString &key : config->items(kBlock)) {
            if (key.startsWith(kData, Qt::CaseInsensitive))
                dataKeys << key;
        }
    }
    if (dataKeys.isEmpty())
        return loadModule();

    for (const QString &key : qAsConst(dataKeys)) {
        const QString name = key.mid(kData.size());
        const std::shared_ptr<PFormatPlugin> entry = plugin(name);
        const QString stored = itemText(config, key);
        decodeCaps(entry->caps, stored);
        const QString again = encodeCaps(entry->caps);
        if (again != stored) {
            logError(QStringLiteral("error encoding plugin: %1: %2").arg(name).arg(again.size() - stored.size()));
        }
        entry->interfaces = splitQuoted(itemText(config, kInterfaces + name), ListSeparator, ListQuote);
    }
    return true;
}

bool PFormatPluginLibrary::loadModule()
{
    PRecursiveMutexLocker locker(&managerLock());
    const QString ext = PPathName(path).getExt();
    if (ext.contains(QLatin1String("exe"))) {
        if (!QFileInfo::exists(path)) {
            logError(QStringLiteral("Translator %1 does not exist").arg(path));
            return false;
        }
        // Translators in processes of their own register back over the
        // component model's channels; this system has no such channel for
        // the translator interfaces, so the process is not started.
        logError(QStringLiteral("Failed to start translator %1. Reason: translator processes are not supported")
                     .arg(path));
        return false;
    }
    if (loaded)
        return true;
    if (ext.contains(QLatin1String("vb"))) {
        // Scripts run in the script manager, which this system does not
        // provide: the module cannot be loaded, without a message.
        return false;
    }
    return loadLibrary();
}

bool PFormatPluginLibrary::loadLibrary()
{
    // The library's translators register with the manager while it loads,
    // on this thread and under the lock held here.
    PLibrary library(path);
    if (!library.load()) {
        showError(translateText(QStringLiteral("Konnte Format-Plugin %1 nicht laden"), QStringLiteral("npordoscope"))
                      .arg(path));
        return false;
    }
    loaded = true;
    saveCaps();
    return !plugins.isEmpty();
}

bool PFormatPluginLibrary::saveCaps()
{
    PRecursiveMutexLocker locker(&managerLock());
    const PRefPtr<PConfig> config = PPluginLoader::instance()->getModuleConfig(path, true);
    if (!config)
        return false;

    // Keys compare without regard to case in module configurations.
    QSet<QString> stale;
    for (const QString &key : config->items(kBlock)) {
        if (key.compare(kSize, Qt::CaseInsensitive) != 0 && key.compare(kVersion, Qt::CaseInsensitive) != 0)
            stale.insert(key.toLower());
    }

    bool changed = false;
    for (auto it = plugins.cbegin(); it != plugins.cend(); ++it) {
        const QString dataKey = kData + it.key();
        const QString interfacesKey = kInterfaces + it.key();
        const QString text = encodeCaps(it.value()->caps);
        const QString list = joinQuoted(it.value()->interfaces, ListSeparator, ListQuote);
        if (itemText(config, dataKey) != text || itemText(config, interfacesKey) != list
            || config->value(kVersion, kBlock, QStringLiteral("0"))->toInt() != CacheVersion) {
            config->value(dataKey, kBlock)->setValue(text);
            config->value(interfacesKey, kBlock)->setValue(list);
            config->value(kVersion, kBlock)->setInt(CacheVersion);
            changed = true;
        }
        stale.remove(dataKey.toLower());
        stale.remove(interfacesKey.toLower());
    }
    for (const QString &key : config->items(kBlock)) {
        if (stale.contains(key.toLower()) && config->removeItem(key, kBlock))
            changed = true;
    }
    const qint32 size = storedSize(QFileInfo(path).size());
    if (config->value(kSize, kBlock, QStringLiteral("0"))->toInt() != size) {
        config->value(kSize, kBlock)->setInt(size);
        changed = true;
    }
    if (changed)
        config->save();
    capsDirty = false;
    return changed;
}

std::shared_ptr<PFormatTranslatorI> PFormatPluginLibrary::connected(const QString &translatorName)
{
    PRecursiveMutexLocker locker(&managerLock());
    const std::shared_ptr<PFormatPlugin> entry = plugins.value(translatorName);
    return entry ? entry->translator : nullptr;
}

int PFormatPluginLibrary::convert(mDllIfaceExecuteIOC &record, const QString &translatorName)
{
    // The translator runs without the lock: it may take long and may ask the
    // manager for paths of its own.
    const std::shared_ptr<PFormatTranslatorI> translator = connected(translatorName);
    return translator ? translator->convert(record) : 0;
}

int PFormatPluginLibrary::testPreCond(mDllIfaceExecuteIOC &record, const QString &translatorName)
{
    const std::shared_ptr<PFormatTranslatorI> translator = connected(translatorName);
    return translator ? translator->testPreCond(record) : 0;
}
