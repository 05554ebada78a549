#pragma once
// The geometry rule of a window. Every zWindow holds one counted sizer;
// sizers form a tree beside the window tree. Placing a sizer moves its
// window.

#include "zApp/migrate/zdlist.h"
#include "zApp/migrate/zgeometry.h"
#include "zApp/migrate/zrefableobj.h"

class zEvent;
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
    // Placement rules.
    enum Gravity { Left = 0, Right = 1, Top = 2, Bottom = 3, Center = 4, Middle = 5, Absolute = 6 };
    enum { KindSizer = 1 };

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
    void setWindow(zWindow *w);
    void addChild(zSizer *child);
    void removeChild(zSizer *child);
    void detach();

    const zPoint &getPosition() const { return position; }
    const zSize &getSize() const { return size; }
    zSizer *parentSizer() const { return parent; }
    zWindow *getWindow() const { return window; }
    unsigned int getChildCount() const { return childCount; }
    const zTDList<zSizer> *childList() const { return children; }
    // The stored rectangle counts as unset when its four coordinates are all
    // 0 or all unset.
    bool hasRect() const;
    zRect rect() const { return zRect(position, size); }

protected:
    zPoint position{zUnsetCoord, zUnsetCoord};
    zSize size{zUnsetCoord, zUnsetCoord};
    zSizer *parent = nullptr;
    int gravity = Absolute;
    zTDList<zSizer> *children = nullptr;
    zWindow *window = nullptr;
    bool hasWindow = false;
    unsigned int childCount = 0;
};
