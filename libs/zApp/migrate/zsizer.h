#pragma once
// The geometry rule of a window. Every zWindow holds one counted sizer;
// sizers form a tree beside the window tree. A sizer with children hands them
// to its layout, which asks each for its size hints and places it; placing a
// sizer moves its window and lays out the sizer's own children in turn.

#include "zApp/migrate/zdlist.h"
#include "zApp/migrate/zgeometry.h"
#include "zApp/migrate/zrefableobj.h"

class zEvent;
class zLayout;
class zWindow;

struct zSizerHints {
    zSizerHints() { reset(); }
    void reset();
    void setSizes(const zSize &size);
    // Per component: the larger minimum and preferred size; the larger
    // maximum when both have a limit, else none (0).
    void merge(const zSizerHints &other);

    zPoint pos;
    zSize minSize;
    zSize prefSize;
    // 0 in a component: no limit; -1: not set.
    zSize maxSize;
    int gravity = 6;
};

class zSizer : public zRefableObj
{
public:
    // Placement rules; the names are the keywords of the layout files.
    enum Gravity { Left = 0, Right = 1, Top = 2, Bottom = 3, Center = 4, Middle = 5, Absolute = 6 };
    // Kind ids answered by asKind(); a sizer answers those of its bases too.
    enum Kind { KindSizer = 1, KindGrav = 5, KindPercent = 6, KindGrowToFit = 7, KindExpand = 10, KindGrid = 11 };

    explicit zSizer(zSizer *parent = nullptr);
    zSizer(const zPoint &pos, const zSize &size, zSizer *parent = nullptr);
    zSizer(int x, int y, int w, int h, zSizer *parent = nullptr);
    zSizer(const zRect &r, zSizer *parent = nullptr);
    ~zSizer() override;

    virtual void notifyParentSize(zEvent *sizeEvent);
    // With a rectangle: takes it and places the window there. Without: takes
    // the window's frame size and lays out at the stored position.
    virtual void update(const zRect *rect = nullptr);
    virtual void getSizeHints(zSizerHints &out);
    // Mode 0: placed by a layout; 1: own update; 2: update with a rectangle.
    virtual void place(const zRect &rect, int mode);
    virtual zSizer *asKind(int kind);

    void setPosition(const zPoint &p) { position = p; }
    void setSize(const zSize &s) { size = s; }
    void setGravity(int g) { gravity = g; }
    void setWindow(zWindow *w);
    void setLayout(zLayout *layout);
    void addChild(zSizer *child);
    // Takes the child out without releasing it; its parent is left to the
    // caller.
    void removeChild(zSizer *child);
    void detach();
    bool replaceChild(zSizer *old, zSizer *replacement);
    // Puts the replacement in this sizer's place in the tree and on its
    // window, then releases this sizer.
    void replaceWith(zSizer *replacement);

    const zPoint &getPosition() const { return position; }
    const zSize &getSize() const { return size; }
    int getGravity() const { return gravity; }
    zSizer *parentSizer() const { return parent; }
    zWindow *getWindow() const { return window; }
    zLayout *getLayout() const { return layout; }
    unsigned int getChildCount() const { return childCount; }
    zTDList<zSizer> *childList() const { return children; }
    // The stored rectangle counts as unset when its four coordinates are all
    // 0 or all unset.
    bool hasRect() const;
    zRect rect() const { return zRect(position, size); }

protected:
    // The own layout, or the shared normal layout.
    zLayout *activeLayout() const;
    // Lays the children out in the area; nothing without children.
    void layoutChildren(zRect &area);
    // Common placement of the plain, gravity, percent and expand sizers.
    void placeInParent(const zRect &r, int mode);

    zPoint position{zUnsetCoord, zUnsetCoord};
    zSize size{zUnsetCoord, zUnsetCoord};
    zSizer *parent = nullptr;
    int gravity = Absolute;
    zLayout *layout = nullptr;
    zTDList<zSizer> *children = nullptr;
    zWindow *window = nullptr;
    bool hasWindow = false;
    unsigned int childCount = 0;
};

// Docked to one side of the free area, centred, or filling it, by a fixed
// extent.
class zGravSizer : public zSizer
{
public:
    zGravSizer(int gravity, const zSize &extent, zSizer *parent = nullptr);
    // The extent is a width for LEFT and RIGHT, a height for TOP and BOTTOM,
    // and both otherwise.
    zGravSizer(int gravity, int extent, zSizer *parent = nullptr);

    void getSizeHints(zSizerHints &out) override;
    zSizer *asKind(int kind) override;

    const zSize &getFixedSize() const { return fixedSize; }

protected:
    zSize fixedSize;
};

// A percentage of the parent sizer's size; 0 means the parent's full extent.
class zPercentSizer : public zGravSizer
{
public:
    zPercentSizer(int gravity, zSizer *parent = nullptr);
    zPercentSizer(int gravity, float heightPercent, float widthPercent, zSizer *parent = nullptr);

    void getSizeHints(zSizerHints &out) override;
    zSizer *asKind(int kind) override;

protected:
    float heightPercent = 0;
    float widthPercent = 0;
};

// Takes the size hints of its window and of its children; growMode fixes a
// dimension to the extent given at construction.
class zGrowToFitSizer : public zGravSizer
{
public:
    enum GrowMode { GrowBoth = 0, FixedHeight = 1, FixedWidth = 2, FixedBoth = 3 };

    zGrowToFitSizer(int gravity, int growMode, int extent, zSizer *parent = nullptr);

    void getSizeHints(zSizerHints &out) override;
    void place(const zRect &rect, int mode) override;
    zSizer *asKind(int kind) override;

    int getGrowMode() const { return growMode; }

protected:
    int growMode = GrowBoth;
};

// A cell (column, row) of a grid layout, spanning columns and rows.
class zGridSizer : public zGrowToFitSizer
{
public:
    explicit zGridSizer(const zPoint &cell, zSizer *parent = nullptr);
    zGridSizer(const zPoint &cell, const zSize &span, zSizer *parent = nullptr);

    zSizer *asKind(int kind) override;

    const zPoint &getCell() const { return cell; }
    const zSize &getSpan() const { return span; }

protected:
    zPoint cell;
    zSize span{1, 1};
};

// Keeps its proportions when the dialog grows: each anchor flag lets a gap or
// an extent take its share of the growth.
class zExpandSizer : public zSizer
{
public:
    enum Anchor {
        LeftGap = 0x01,
        RightGap = 0x02,
        TopGap = 0x04,
        BottomGap = 0x08,
        Height = 0x10,
        Width = 0x20,
    };

    explicit zExpandSizer(int anchors, zSizer *parent = nullptr);

    void getSizeHints(zSizerHints &out) override;
    zSizer *asKind(int kind) override;

    // Brings the ratios up to date against the reference size, when the
    // geometry moved away from the reference rectangle or they are dirty.
    void computeRatios(int refWidth, int refHeight);

    int getAnchors() const { return anchors; }

protected:
    friend class zExpandLayout;

    int anchors = 0;
    float leftRatio = 0;
    float widthRatio = 0;
    float topRatio = 0;
    float heightRatio = 0;
    int fixedWidth = 0;
    int fixedHeight = 0;
    zPoint refPos{-1, -1};
    zSize refSize{-1, -1};
    int ratiosDirty = 1;
};
