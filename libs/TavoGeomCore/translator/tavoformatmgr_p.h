#pragma once
#include "TavoGeomCore/translator/tavoformatmgr.h"

#include "TavoCore/qt/PRecursiveMutex.h"

#include <QHash>
#include <QMap>

// A module and the translators it registered, by name.
struct PFormatPluginLibrary {
    QString path;
    QMap<QString, std::shared_ptr<PFormatTranslatorI>> plugins;
};

class PFormatManagerPrivate
{
public:
    static PFormatManagerPrivate &instance();

    // Rebuilds the graph when a translator changed since the last build.
    void loadTranslators(bool applyExclusions);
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

    bool graphDirty = true;
    PRecursiveMutex lock;
    // Ordered by key, so that node indices and tie-breaks are the same in every run.
    QMap<QString, PFormatPluginLibrary> libraries;

    QList<PFormatKey> keys;
    QList<PFormatDescr> nodes;
    QList<QList<PFormatCell>> matrix;

private:
    std::shared_ptr<PFormatTranslatorI> translatorFor(const PFormatGraphEdge &edge);
    int lookup(const PFormatKey &key) const { return indexOfFormatKey(keys, key); }
};
