#pragma once
// The document of one loaded assembly or part in the assembly kernel: it
// owns the pool of loaded definitions and holds what the items and
// references of the assembly share.

#include "TavoCore/qt/PColor.h"
#include "TavoCore/qt/reference.h"
#include "TavoGeomCore/meta/metaTreeNode.h"
#include "math/vectorC3d.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class AssPoolC;
class AssRefItemC;
class AssMainCPrivate;
class IndexTreeC;
class TavoTab;

class AssMainC : public QObject
{
    Q_OBJECT

public:
    explicit AssMainC(const QString &language = QString(), QObject *parent = nullptr);
    ~AssMainC() override;

    AssPoolC *pool() const;
    const QString &language() const;

    // The colour of items without a colour of their own.
    void getDefaultColor(PColor &colour) const;
    PColor defaultColor() const;
    void setDefaultColor(const PColor &colour);

    // The view that the 2D references show; an index into the view lists
    // of the pool items.
    int getCurrentViewIndex() const;
    void setCurrentViewIndex(int index);

    // Settings of the meta export, read from block "COMMON" of the setup
    // file $TESSARO_SETUP/ordomain.cfg when the document is made (each false
    // when absent): keep sub-assemblies as documents of their own, drop
    // dummy parts that place nothing, flatten sub-assemblies that are the
    // only child of their parent.
    bool exportSubAssemblyStructure() const;
    void setExportSubAssemblyStructure(bool on);
    bool removeUnusedDummyParts() const;
    void setRemoveUnusedDummyParts(bool on);
    bool removeEmptySubAssemblies() const;
    void setRemoveEmptySubAssemblies(bool on);
    // Reads the three settings from a setup file of that form; a missing
    // file or key leaves the setting false.
    void readExportSettings(const QString &fileName);

    // The reference at the top of the loaded tree, or null. The loader that
    // built the tree keeps it; it must outlive its use here.
    AssRefItemC *rootReference() const;
    void setRootReference(AssRefItemC *reference);

    // The table of an assembly-table project; null when no such project is
    // loaded.
    PRefPtr<TavoTab> assemblyTable() const;
    void setAssemblyTable(const PRefPtr<TavoTab> &table);
    bool isAssemblyTableLoaded() const;
    // The table of what is loaded: the assembly table, else the root
    // reference's part table; null when there is none.
    PRefPtr<TavoTab> getRootTable() const;
    // An assembly-table project is loaded, or the root reference's pool
    // item has its table; false without a root.
    bool hasRootTable() const;

    // Trace lines of the walks are shown (through the core's error
    // function) only while the switch is on; off at construction.
    bool traceEnabled() const;
    void setTraceEnabled(bool on);
    void traceOutput(const QString &text) const;
    // A one-part assembly of an assembly table describes its part with the
    // assembly's texts; off at construction.
    bool useAssemblyTableForSinglePartAssembly() const;
    void setUseAssemblyTableForSinglePartAssembly(bool on);
    // Mates are exported only while the switch is on; on at construction.
    bool exportMates() const;
    void setExportMates(bool on);
    // The languages the meta export writes language-specific attributes
    // for, besides "default".
    QStringList exportLanguages() const;
    void setExportLanguages(const QStringList &languages);

    // The catalog in which the meta export looks class systems up, and the
    // object that decides whether a classification entry is dropped.
    PRefPtr<IndexTreeC> classSystemSource() const;
    void setClassSystemSource(const PRefPtr<IndexTreeC> &source);
    PRefPtr<PRefObject> classificationFilter() const;
    void setClassificationFilter(const PRefPtr<PRefObject> &filter);

    // The world box of every visible part placement; false (and the
    // inverted box 1e300 / -1e300) when there is none.
    bool getBoundingBox(vectorC3d &min, vectorC3d &max) const;

    // The loaded tree as an m3d document tree, owned by the caller; null
    // when nothing is loaded or the export holds no part.
    metaTreePtrT exportMeta(const QHash<QString, QString> &options);

Q_SIGNALS:
    void projectLoaded();
    void geometryChanged(AssRefItemC *reference);
    void aboutToCleanUp();

private:
    AssMainCPrivate *d;
};
