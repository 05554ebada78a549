#pragma once
#include "TavoGeomCore/translator/PFormatPluginLibrary.h"
#include "TavoGeomCore/translator/tavoformatmgr.h"

#include "TavoCore/qt/PRecursiveMutex.h"

#include <QHash>
#include <QMap>

#include <atomic>

class PFormatManagerPrivate
{
public:
    static PFormatManagerPrivate &instance();

    // Scans the installation once, then rebuilds the graph when a
    // translator changed since the last build.
    void loadTranslators(bool applyExclusions);

    // Registers the module under its key unless the key is taken or the file
    // does not exist. Callers hold the lock.
    void addLibrary(const QString &path);
    // Every file of the folder with the extension (variables expanded), but
    // no compiler run-time libraries.
    void addLibraryFolder(const QString &folder, const QString &extension);
    void addScriptFolder(const QString &folder);

    // Attaches an announced translator object to its module's plug-in.
    bool registerPlugin(const QString &modulePath, const QString &name,
                        const std::shared_ptr<PFormatTranslatorI> &translator);
    // Drops the object; the plug-in keeps its capabilities, which reach the
    // cache first when they changed.
    bool revokePlugin(const PFormatTranslatorI *translator);
    void revokeAll();

    int nodeIndex(const PFormatKey &key);
    void clearEdges();
    void recreateGraph(bool applyExclusions);
    void computeCosts();
    PFormatConversionPath getConversionPathFor(const PFormatKey &source, const PFormatKey &target);
    PFormatConversionPath getConversionPathForFile(const QString &fileName, const QList<PFormatKey> &targets);

    int runConvert(const PFormatGraphEdge &edge, mDllIfaceExecuteIOC &record);
    int runTestPreCond(const PFormatGraphEdge &edge, mDllIfaceExecuteIOC &record);

    // Snapshots for path elements, taken under the lock.
    PFormatKey keyAt(int index);
    PFormatDescr nodeAt(int index);
    PFormatCell cellAt(int from, int to);

    std::atomic<bool> scanned{false};
    std::atomic<bool> graphDirty{true};
    PRecursiveMutex lock;
    // Ordered by key, so that node indices and tie-breaks are the same in every run.
    QMap<QString, std::shared_ptr<PFormatPluginLibrary>> libraries;

    QList<PFormatKey> keys;
    QList<PFormatDescr> nodes;
    QList<QList<PFormatCell>> matrix;

private:
    PFormatManagerPrivate();
    void scan();
    void reloadCapabilities();
    // The edge's module, loaded; null when the manager does not know it.
    std::shared_ptr<PFormatPluginLibrary> libraryFor(const PFormatGraphEdge &edge);
    int lookup(const PFormatKey &key) const { return indexOfFormatKey(keys, key); }
};
