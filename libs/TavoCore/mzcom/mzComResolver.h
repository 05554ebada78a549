#pragma once
// The environment and path resolver: expands references to variables in a
// text ("$NAME", "$(NAME)", "${NAME}", "%NAME%") from a fixed chain of
// sources. For each variable the first source that knows it answers:
//   the custom variable sets of the configuration (always first),
//   0x20 variables set at run time,
//   0x10 the variables of a "start.env" file in the library's folder or above,
//   0x08 the process environment and special names,
//   0x01 the built-in defaults (entered on first need).
// The maker's registry keys (0x02, 0x04) have no counterpart here. Values are
// expanded again; a name that no source knows leaves its reference as written.

#include "TavoCore/mzcom/mzComBase.h"
#include "TavoCore/mzcom/mzComString.h"

#include <QByteArray>
#include <QPair>
#include <QVector>

enum mzComResolveFlag {
    mzComResolveDefaults = 0x01,
    mzComResolveUserKeys = 0x02,
    mzComResolveMachineKeys = 0x04,
    mzComResolveEnvironment = 0x08,
    mzComResolveStartFile = 0x10,
    mzComResolveSetVariables = 0x20,
    mzComResolveAll = 63,
};

struct mzIResolverService : mzIUnknown {
    MZCOM_INTERFACE(mzIResolverService)
    virtual unsigned resolve(const mzComStringC &text, mzComStringC &result, int flags) = 0;
    virtual unsigned setVariable(const mzComStringC &name, const mzComStringC &value) = 0;
    virtual unsigned setDefault(const mzComStringC &name, const mzComStringC &value) = 0;

protected:
    ~mzIResolverService() = default;
};

// The process-wide resolver service (no reference added; never released).
mzIResolverService *mzComGetResolverService();

// result = text with its references expanded from the flagged sources.
unsigned mzComResolve(mzComStringC &result, const mzComStringC &text, int flags);
mzComStringC mzComResolve(const mzComStringC &text, int flags = mzComResolveAll);
// A variable for this process's resolutions; the process environment is not
// changed. Names match without regard to case. Returns 0.
unsigned mzComSetResolverVariable(const mzComStringC &name, const mzComStringC &value);
// Enters a built-in default (an existing name gets the new value).
void mzComSetResolverDefault(const mzComStringC &name, const mzComStringC &value);

// The variables of "start.env" content: the section "[ENVIRONS]" and then the
// section "[ENVIRONS_" + osName + "]" (headers matched without regard to case;
// a later entry of a name replaces an earlier one). Names as written.
QVector<QPair<QString, QString>> mzComParseStartFile(const QByteArray &content, const QString &osName);

typedef void (*mzComEnvCallback)(void *context, const mzComStringC &name, const mzComStringC &value);
// Every entry "name=value" of the process environment, split at the first "=".
void mzComEnumProcessEnvironment(void *context, mzComEnvCallback callback);
// The variables read from "start.env" so far (nothing is loaded here).
void mzComEnumResolverFileVariables(void *context, mzComEnvCallback callback);
// The variables set with mzComSetResolverVariable.
void mzComEnumResolverVariables(void *context, mzComEnvCallback callback);
