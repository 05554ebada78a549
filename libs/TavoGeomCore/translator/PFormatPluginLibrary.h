#pragma once
// A translator module of the installation and the translators it provides.
//
// A module is a library (loaded in process; its translators register while
// it loads), a script or a translator process, told apart by the extension
// of its file. What its translators can convert is cached in block
// "TRANSLATORS" of the module's configuration file, so that the module loads
// only when a conversion needs it.

#include "TavoGeomCore/translator/PFormatTranslatorI.h"

#include <QMap>

#include <memory>

// One translator of a module: its capability record, the optional interfaces
// its object answers to and, while connected, the object itself.
class PFormatPlugin
{
public:
    PFormatPlugin() = default;

    // Takes the record from the connected translator; true when it differs
    // from the one held before.
    bool loadCaps();
    // The interfaces the translator object answers to; kept in the cache.
    void queryInterfaces();

    // Native path of the module that announced the translator; empty for a
    // translator known only from the cache.
    QString modulePath;
    PFormatCaps caps;
    QStringList interfaces;
    std::shared_ptr<PFormatTranslatorI> translator;
};

class PFormatPluginLibrary
{
public:
    explicit PFormatPluginLibrary(const QString &nativePath);

    // Fills the translators from the cache when it is valid for the module
    // file as it is now, else loads the module.
    bool loadCaps();
    // Loads the module; true when it is usable.
    bool loadModule();
    // Writes the cache of every translator that changed; true when the
    // configuration file was written.
    bool saveCaps();

    // The named translator's answer; 0 when it is not connected.
    int convert(mDllIfaceExecuteIOC &record, const QString &translatorName);
    int testPreCond(mDllIfaceExecuteIOC &record, const QString &translatorName);

    // The plug-in of that name, created empty when absent.
    std::shared_ptr<PFormatPlugin> plugin(const QString &name);

    QString path;
    // Loaded, or one of its translators registered.
    bool loaded = false;
    // A record changed since the cache was last written.
    bool capsDirty = false;
    // By translator name, so that the graph is built in the same order in
    // every run.
    QMap<QString, std::shared_ptr<PFormatPlugin>> plugins;

private:
    bool loadLibrary();
    std::shared_ptr<PFormatTranslatorI> connected(const QString &translatorName);
};
