#pragma once
// The maker's environment variables: named sets of variables that the
// component model's resolver consults first, the process-wide registry that
// keeps them, and the built-in defaults the resolver consults last.
//
// The registry's set "GLOBALENV" is a snapshot of the process environment at
// the registry's first use; variables present then win over every other
// source of the resolver.

#include "TavoCore/qt/reference.h"

#include <QMap>
#include <QString>
#include <QStringList>

// A named set of variables.
class PEnvVars
{
public:
    virtual QString name() const = 0;
    // True when the set holds the variable; value gets its value.
    virtual bool get(const QString &name, QString &value) const = 0;
    virtual QStringList names() const = 0;
    virtual ~PEnvVars();
};

class PCustomEnvVarsPrivate;

// A set held in memory. Names are upper-cased when stored and looked up, so
// lookups ignore case; values are kept unchanged.
class PCustomEnvVars : public PEnvVars, public PMemManager
{
public:
    explicit PCustomEnvVars(const QString &setName);
    // Leaves the registry's lists it was entered into.
    ~PCustomEnvVars() override;

    QString name() const override;
    bool get(const QString &name, QString &value) const override;
    // The stored (upper-cased) names, sorted.
    QStringList names() const override;
    void set(const QString &name, const QString &value);

private:
    Q_DISABLE_COPY(PCustomEnvVars)
    PCustomEnvVarsPrivate *d;
};

class PEnvVarsRegistryPrivate;

// The process-wide registry of variable sets, made on first use.
class PEnvVarsRegistry
{
public:
    static PEnvVarsRegistry *instance();
    // The registry when it exists, else null; never makes one.
    static PEnvVarsRegistry *existing();

    // Sets seen by every thread after the global ones; not owned.
    void addExtraSet(PEnvVars *set);
    // Sets seen by the calling thread only, before every other set; not owned.
    void addThreadSet(PEnvVars *set);
    // Takes a set out of every list.
    void removeSet(PEnvVars *set);

    // The first set holding the name: the calling thread's sets, then the
    // global ones (the resolver's first source).
    bool lookupCustom(const QString &name, QString &value) const;
    // The same over the thread's sets, the extra sets and the global ones.
    bool findCustom(const QString &name, QString &value) const;
    QStringList customNames() const;

private:
    template <class, int32_t, class, class> friend class mzComLazyInstanceT;
    friend struct PEnvVarsRegistryCreate;
    PEnvVarsRegistry();
    ~PEnvVarsRegistry();
    Q_DISABLE_COPY(PEnvVarsRegistry)
    PEnvVarsRegistryPrivate *d;
};

bool lookupCustomVariable(const QString &name, QString &value);
bool findCustomVariable(const QString &name, QString &value);
// The names of every set, set after set (a name in two sets occurs twice).
QStringList customVariableNames();
// Each name once, sorted, with the raw value of the first set holding it.
QMap<QString, QString> environmentMap();
// Every known variable as "name=value", the value fully resolved; the
// environment that child processes receive.
QStringList environmentList();
// Enters TESSARO, TESSARO_USER, TESSARO_SETUP and TESSARO_DEFAULTUSER into the
// resolver's defaults; the resolver calls it once, on first need.
void registerEnvDefaults();
// The folder that TESSARO defaults to: the library's module path without its
// last four components.
QString defaultInstallationFolder(const QString &modulePath);
