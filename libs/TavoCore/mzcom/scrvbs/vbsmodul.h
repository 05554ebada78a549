#pragma once
// Script modules: the run-time home of one loaded script or of one instance
// of a script class. Outside code calls a module's Subs and Functions by name
// through mzIDispatch, and reads the named properties that its owner stored
// (the script manager keeps "ScriptName" and "ScriptFullName" there).

#include "TavoCore/mzcom/mzComVariantArray.h"
#include "TavoCore/qt/PSpinLock.h"

#include <QHash>

struct mzScriptSymbolTableI;

struct mzScriptModulI : mzIDispatch {
    MZCOM_INTERFACE(mzScriptModulI)
    // Runs the script's "init" Sub (when the module runs its hooks).
    virtual unsigned init(const mzComVariantArrayC &args, mzComPtrT<mzIException> &exception) = 0;
    // Runs the script's "done" Sub.
    virtual unsigned done(mzComPtrT<mzIException> &exception) = 0;
    virtual unsigned copy(mzComPtrT<mzScriptModulI> &out, bool deep) = 0;
    virtual unsigned getSymbolTable(mzComPtrT<mzScriptSymbolTableI> &out) = 0;
    virtual unsigned getParentModul(mzComPtrT<mzScriptModulI> &out) = 0;
    virtual unsigned setParentModul(const mzComPtrT<mzScriptModulI> &parent, bool strong) = 0;

protected:
    ~mzScriptModulI() = default;
};

struct mzScriptModul2I : mzScriptModulI {
    MZCOM_INTERFACE(mzScriptModul2I)
    // 0 and the value when the module has the property, 1 otherwise.
    virtual unsigned getModulProperty(const mzComStringC &key, mzComVariantC &out) = 0;
    // Stores the variant's value under the key, replacing an earlier one; 0.
    virtual unsigned setModulProperty(const mzComStringC &key, const mzComVariantC &value) = 0;

protected:
    ~mzScriptModul2I() = default;
};

// The named properties of a module. Keys are compared case-sensitively.
// Readers share the lock; writers hold it alone.
class mzScriptModulPropertiesC
{
public:
    mzScriptModulPropertiesC() = default;

    unsigned get(const mzComStringC &key, mzComVariantC &out) const;
    unsigned set(const mzComStringC &key, const mzComVariantC &value);

private:
    Q_DISABLE_COPY(mzScriptModulPropertiesC)
    mutable PReadWriteSpinLock m_lock;
    QHash<QString, QVariant> m_values;
};
