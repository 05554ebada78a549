#pragma once
// The document of one loaded assembly or part in the assembly kernel: it
// owns the pool of loaded definitions and holds what the items and
// references of the assembly share.

#include "TavoCore/qt/PColor.h"

#include <QObject>
#include <QString>

class AssPoolC;
class AssRefItemC;
class AssMainCPrivate;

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

Q_SIGNALS:
    void projectLoaded();
    void geometryChanged(AssRefItemC *reference);
    void aboutToCleanUp();

private:
    AssMainCPrivate *d;
};
