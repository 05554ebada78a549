#pragma once
// Layouts arrange the child sizers of one sizer inside a rectangle and
// compute from the children the size hints of the whole. A sizer without a
// layout of its own uses the shared zNormalLayout.

#include "zApp/migrate/zdlist.h"
#include "zApp/migrate/zgeometry.h"
#include "zApp/migrate/zrefableobj.h"

#include <QVector>

class zSizer;
class zWindow;
struct zSizerHints;

class zLayout : public zRefableObj
{
public:
    // Places the sizers inside area; a layout may shrink area to the space
    // it used.
    virtual void layout(zRect &area, zTDList<zSizer> *sizers, int count) = 0;
    // Accumulates the hints of the sizers into out, which the caller
    // prepares.
    virtual void calcSizeHints(zSizerHints &out, zTDList<zSizer> *sizers, int count) = 0;
};

// Docks the children by gravity: LEFT, RIGHT, TOP and BOTTOM children take
// their preferred extent from the free area in list order, CENTER and MIDDLE
// ones share what is left, absolute ones sit at their own position.
class zNormalLayout : public zLayout
{
public:
    zNormalLayout() = default;

    // The process-wide instance used by sizers without a layout.
    static zNormalLayout *shared();

    void layout(zRect &area, zTDList<zSizer> *sizers, int count) override;
    void calcSizeHints(zSizerHints &out, zTDList<zSizer> *sizers, int count) override;
    // True when the gravity passes must leave the child out.
    virtual bool skipsSizer(zSizer *sizer) const;
};

// Puts grid sizers into rows and columns; other children are ignored.
class zGridLayout : public zNormalLayout
{
public:
    enum Flag { ExpandX = 0x1, ExpandY = 0x2, SameWidth = 0x4, SameHeight = 0x8 };

    zGridLayout(int left, int top, int right, int bottom, int hgap, int vgap, int flags);
    explicit zGridLayout(int flags);

    void layout(zRect &area, zTDList<zSizer> *sizers, int count) override;
    void calcSizeHints(zSizerHints &out, zTDList<zSizer> *sizers, int count) override;
    // Grid sizers belong to the grid, not to the gravity passes.
    bool skipsSizer(zSizer *sizer) const override;

    // Rescales the n entries from start so that they sum exactly to total,
    // in proportion to their values, or evenly when they are all zero.
    static void redistribute(QVector<int> &entries, int start, int n, int total);

    int top = 0;
    int left = 0;
    int right = 0;
    int bottom = 0;
    int vgap = 0;
    int hgap = 0;
    int flags = 0;

private:
    struct Cache;
    void computeTracks(Cache &cache) const;
};

// Keeps the children of a resizable dialog in proportion: the first layout
// records the designed geometry, later layouts scale from it.
class zExpandLayout : public zLayout
{
public:
    // With a window, the reference size is its client size.
    explicit zExpandLayout(zWindow *window = nullptr);

    void layout(zRect &area, zTDList<zSizer> *sizers, int count) override;
    void calcSizeHints(zSizerHints &out, zTDList<zSizer> *sizers, int count) override;

    // The area of the previous layout; -1 while not known.
    int refWidth = -1;
    int refHeight = -1;
    int refLeft = -1;
    int refTop = -1;
};
