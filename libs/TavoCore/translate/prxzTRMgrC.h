#pragma once
// Translation for scripts. A script creates a prxzTRMgrC and asks its "load"
// for a prxzTRC handle, normally passing its own script module: the handle
// then translates in a module named after the script's file. The handle's
// "tr" (also its default member) returns the translation of a text. Both
// classes are callable from any thread; the handles hold only their names.

#include "TavoCore/mzcom/proxyFactory.h"

class prxzTRC : public proxyObjectC
{
public:
    // An empty module is the running program's; an empty language the
    // calling thread's.
    prxzTRC(const QString &module, const QString &language);

    const proxyClassInfoS *classTable() const override { return &s_classInfo; }
    static const proxyClassInfoS s_classInfo;

    QString tr(const QString &text) const;

    const QString module;
    const QString language;
};

class prxzTRMgrC : public proxyObjectC
{
public:
    prxzTRMgrC();

    const proxyClassInfoS *classTable() const override { return &s_classInfo; }
    static proxyObjectC *create() { return new prxzTRMgrC; }
    static const proxyClassInfoS s_classInfo;

    // A script module gives the base name of its script file; any other value
    // its text (an empty name when it has none).
    static QString scriptModuleName(const mzComVariantC &source);
};
