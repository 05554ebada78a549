#include "TavoCore/qt/PEnvVars.h"

#include "TavoCore/mzcom/mzComModule.h"
#include "TavoCore/mzcom/mzComResolver.h"
#include "TavoCore/mzcom/mzComThread.h"
#include "TavoCore/qt/PRecursiveReadWriteLock.h"
#include "TavoCore/qt/PSpinLock.h"

#include <QDir>
#include <QHash>
#include <QList>
#include <QStandardPaths>

namespace {
// The product's folder below the user's application-data folder.
const char kProductFolder[] = "Ordoscope1";
} // namespace

PEnvVars::~PEnvVars() = default;

class PCustomEnvVarsPrivate : public PPrivateData<PCustomEnvVars>
{
public:
    PCustomEnvVarsPrivate(PCustomEnvVars *owner, const QString &name) : PPrivateData(owner), name(name) {}

    mutable PReadWriteSpinLock lock;
    QMap<QString, QString> variables;
    QString name;
};

PCustomEnvVars::PCustomEnvVars(const QString &setName) : d(new PCustomEnvVarsPrivate(this, setName)) {}

PCustomEnvVars::~PCustomEnvVars()
{
    if (PEnvVarsRegistry *registry = PEnvVarsRegistry::existing())
        registry->removeSet(this);
    delete d;
}

QString PCustomEnvVars::name() const
{
    return d->name;
}

bool PCustomEnvVars::get(const QString &name, QString &value) const
{
    PReadSpinLocker guard(&d->lock);
    auto it = d->variables.constFind(name.toUpper());
    if (it == d->variables.constEnd())
        return false;
    value = it.value();
    return true;
}

QStringList PCustomEnvVars::names() const
{
    PReadSpinLocker guard(&d->lock);
    return d->variables.keys();
}

void PCustomEnvVars::set(const QString &name, const QString &value)
{
    PWriteSpinLocker guard(&d->lock);
    d->variables.insert(name.toUpper(), value);
}

// ---------------------------------------------------------------------------

class PEnvVarsRegistryPrivate : public PPrivateData<PEnvVarsRegistry>
{
public:
    using PPrivateData::PPrivateData;

    // Under the read lock: the calling thread's sets, [extra sets,] global sets.
    template <class Fn> bool visit(bool withExtra, Fn fn) const
    {
        auto thread = threadSets.constFind(mzComCurrentThreadId());
        if (thread != threadSets.constEnd())
            for (PEnvVars *set : thread.value())
                if (fn(set))
                    return true;
        if (withExtra)
            for (PEnvVars *set : extraSets)
                if (fn(set))
                    return true;
        for (PEnvVars *set : globalSets)
            if (fn(set))
                return true;
        return false;
    }

    mutable PRecursiveReadWriteLock lock;
    QList<PEnvVars *> globalSets;
    QList<PEnvVars *> extraSets;
    QHash<uint32_t, QList<PEnvVars *>> threadSets;
    PCustomEnvVars *globalEnv = nullptr;
};

struct PEnvVarsRegistryTag {};
struct PEnvVarsRegistryCreate {
    static PEnvVarsRegistry *create() { return new PEnvVarsRegistry(); }
};
typedef mzComLazyInstanceT<PEnvVarsRegistry, -18000, PEnvVarsRegistryTag, PEnvVarsRegistryCreate>
    RegistryInstance;

namespace {

void fillFromResolver(void *context, const mzComStringC &name, const mzComStringC &value)
{
    static_cast<PCustomEnvVars *>(context)->set(name.toQString(), value.toQString());
}

// Deletes "GLOBALENV" before the registry goes (-17999 runs before -18000).
void deleteGlobalEnv()
{
    PEnvVarsRegistry *registry = RegistryInstance::existing();
    if (!registry)
        return;
    registry->removeSet(nullptr);
}

} // namespace

PEnvVarsRegistry::PEnvVarsRegistry() : d(new PEnvVarsRegistryPrivate(this))
{
    d->globalEnv = new PCustomEnvVars(QStringLiteral("GLOBALENV"));
    mzComEnumProcessEnvironment(d->globalEnv, &fillFromResolver);
    d->globalSets.prepend(d->globalEnv);
    mzComAddShutdownHandler(&deleteGlobalEnv, -17999);
}

PEnvVarsRegistry::~PEnvVarsRegistry()
{
    PCustomEnvVars *global = nullptr;
    {
        PRecursiveWriteLocker guard(&d->lock);
        global = d->globalEnv;
        d->globalEnv = nullptr;
        d->globalSets.removeAll(global);
    }
    delete global;
    delete d;
}

PEnvVarsRegistry *PEnvVarsRegistry::instance()
{
    return RegistryInstance::instance();
}

PEnvVarsRegistry *PEnvVarsRegistry::existing()
{
    return RegistryInstance::existing();
}

void PEnvVarsRegistry::addExtraSet(PEnvVars *set)
{
    PRecursiveWriteLocker guard(&d->lock);
    if (set && !d->extraSets.contains(set))
        d->extraSets.append(set);
}

void PEnvVarsRegistry::addThreadSet(PEnvVars *set)
{
    PRecursiveWriteLocker guard(&d->lock);
    QList<PEnvVars *> &sets = d->threadSets[mzComCurrentThreadId()];
    if (set && !sets.contains(set))
        sets.append(set);
}

void PEnvVarsRegistry::removeSet(PEnvVars *set)
{
    PCustomEnvVars *global = nullptr;
    {
        PRecursiveWriteLocker guard(&d->lock);
        if (!set) {
            // The shut-down of "GLOBALENV".
            global = d->globalEnv;
            d->globalEnv = nullptr;
            set = global;
        }
        d->globalSets.removeAll(set);
        d->extraSets.removeAll(set);
        for (auto it = d->threadSets.begin(); it != d->threadSets.end();) {
            it.value().removeAll(set);
            if (it.value().isEmpty())
                it = d->threadSets.erase(it);
            else
                ++it;
        }
    }
    delete global;
}

bool PEnvVarsRegistry::lookupCustom(const QString &name, QString &value) const
{
    PRecursiveReadLocker guard(&d->lock);
    return d->visit(false, [&](PEnvVars *set) { return set->get(name, value); });
}

bool PEnvVarsRegistry::findCustom(const QString &name, QString &value) const
{
    PRecursiveReadLocker guard(&d->lock);
    return d->visit(true, [&](PEnvVars *set) { return set->get(name, value); });
}

QStringList PEnvVarsRegistry::customNames() const
{
    QStringList names;
    PRecursiveReadLocker guard(&d->lock);
    d->visit(true, [&](PEnvVars *set) {
        names += set->names();
        return false;
    });
    return names;
}

bool lookupCustomVariable(const QString &name, QString &value)
{
    return PEnvVarsRegistry::instance()->lookupCustom(name, value);
}

bool findCustomVariable(const QString &name, QString &value)
{
    return PEnvVarsRegistry::instance()->findCustom(name, value);
}

QStringList customVariableNames()
{
    return PEnvVarsRegistry::instance()->customNames();
}

QMap<QString, QString> environmentMap()
{
    QMap<QString, QString> map;
    const QStringList names = customVariableNames();
    for (const QString &name : names) {
        if (map.contains(name))
            continue;
        QString value;
        if (findCustomVariable(name, value))
            map.insert(name, value);
    }
    return map;
}

QStringList environmentList()
{
    PCustomEnvVars tmp(QStringLiteral("TMPENV"));
    mzComEnumProcessEnvironment(&tmp, &fillFromResolver);
    mzComEnumResolverFileVariables(&tmp, &fillFromResolver);
    mzComEnumResolverVariables(&tmp, &fillFromResolver);

    const QStringList names = customVariableNames() + tmp.names();
    QStringList list;
    list.reserve(names.size());
    for (const QString &name : names) {
        const QString reference = QLatin1Char('%') + name + QLatin1Char('%');
        list.append(name + QLatin1Char('=') + mzComResolve(mzComStringC(reference)).toQString());
    }
    return list;
}

QString defaultInstallationFolder(const QString &modulePath)
{
    QString folder = QDir::cleanPath(modulePath);
    for (int i = 0; i < 4; ++i) {
        const qsizetype cut = folder.lastIndexOf(QLatin1Char('/'));
        if (cut < 0) {
            folder.clear();
            break;
        }
        // Never above the root folder.
        folder = cut == 0 ? QStringLiteral("/") : folder.left(cut);
    }
    return QDir::toNativeSeparators(folder);
}

void registerEnvDefaults()
{
    const QString appData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    mzComSetResolverDefault(mzComStringC("TESSARO"),
                            mzComStringC(defaultInstallationFolder(ownModulePath())));
    mzComSetResolverDefault(mzComStringC("TESSARO_USER"),
                            mzComStringC(appData + QLatin1Char('/') + QLatin1String(kProductFolder)));
    mzComSetResolverDefault(mzComStringC("TESSARO_SETUP"), mzComStringC("$TESSARO/setup"));
    mzComSetResolverDefault(mzComStringC("TESSARO_DEFAULTUSER"),
                            mzComStringC("$TESSARO_SETUP/user/default_user"));
}
