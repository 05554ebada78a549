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

Q_SIGNALS:
    void projectLoaded();
    void geometryChanged(AssRefItemC *reference);
    void aboutToCleanUp();

private:
    AssMainCPrivate *d;
};
