#include "zApp/migrate/zsizer.h"

#include "zApp/migrate/zlayout.h"
#include "zApp/migrate/zwindow.h"

#include <algorithm>

namespace {

// Class bit of group boxes: their children are placed in the group box's
// parent coordinates.
constexpr int GroupBoxClassBit = 22;

bool isSet(const zPoint &p)
{
    return p.x != zUnsetCoord && p.y != zUnsetCoord;
}

// Fixes the dimensions a grow mode keeps to the extent given at construction.
void applyGrowMode(int growMode, const zSize &fixed, zSize &s)
{
    if (growMode == zGrowToFitSizer::FixedHeight || growMode == zGrowToFitSizer::FixedBoth)
        s.height = fixed.height;
    if (growMode == zGrowToFitSizer::FixedWidth || growMode == zGrowToFitSizer::FixedBoth)
        s.width = fixed.width;
}

} // namespace

// ---------------------------------------------------------------- zSizerHints

void zSizerHints::reset()
{
    pos = zPoint(0, 0);
    minSize = zSize(0, 0);
    prefSize = zSize(0, 0);
    maxSize = zSize(-1, -1);
    gravity = zSizer::Absolute;
}

void zSizerHints::setSizes(const zSize &size)
{
    minSize = prefSize = maxSize = size;
}

void zSizerHints::merge(const zSizerHints &other)
{
    auto limit = [](int a, int b) { return a != 0 && b != 0 ? std::max(a, b) : 0; };
    minSize = zSize(std::max(minSize.width, other.minSize.width), std::max(minSize.height, other.minSize.height));
    prefSize = zSize(std::max(prefSize.width, other.prefSize.width), std::max(prefSize.height, other.prefSize.height));
    maxSize = zSize(limit(maxSize.width, other.maxSize.width), limit(maxSize.height, other.maxSize.height));
}

// --------------------------------------------------------------------- zSizer

zSizer::zSizer(zSizer *parent)
{
    if (parent)
        parent->addChild(this);
}

zSizer::zSizer(const zPoint &pos, const zSize &sz, zSizer *parent) : position(pos), size(sz)
{
    if (parent)
        parent->addChild(this);
}

zSizer::zSizer(int x, int y, int w, int h, zSizer *parent) : position(x, y), size(w, h)
{
    if (parent)
        parent->addChild(this);
}

zSizer::zSizer(const zRect &r, zSizer *parent) : position(r.origin()), size(r.size())
{
    if (parent)
        parent->addChild(this);
}

zSizer::~zSizer()
{
    if (children) {
        while (zSizer *child = children->removeFirst()) {
            child->parent = nullptr;
            zRefDrop(child);
        }
        delete children;
        children = nullptr;
    }
    childCount = 0;
    detach();
    zRefAssign(layout, static_cast<zLayout *>(nullptr));
}

void zSizer::notifyParentSize(zEvent *) {}

void zSizer::update(const zRect *r)
{
    if (r) {
        position = r->origin();
        size = r->size();
        place(*r, 2);
        return;
    }
    if (window)
        size = window->getFrameRect().size();
    // An unset corner or extent gives no rectangle to lay out in.
    if (isSet(position) && size.isSet())
        place(zRect(position, size), 1);
}

void zSizer::getSizeHints(zSizerHints &out)
{
    out.reset();
    if (childCount) {
        activeLayout()->calcSizeHints(out, children, int(childCount));
        if (gravity != Absolute)
            return;
    }
    out.setSizes(size);
    out.pos = position;
    out.gravity = gravity;
}

void zSizer::place(const zRect &r, int mode)
{
    placeInParent(r, mode);
}

void zSizer::placeInParent(const zRect &r, int mode)
{
    if (r.left == zUnsetCoord || r.top == zUnsetCoord || r.width() == zUnsetCoord || r.height() == zUnsetCoord)
        return;
    position = r.origin();
    size = r.size();
    zRect area = r;
    if (hasWindow) {
        if (window) {
            zRect client = r;
            window->frameToClient(client);
            area = zRect(zPoint(0, 0), client.size());
        } else {
            area = zRect(zPoint(0, 0), size);
        }
    }
    layoutChildren(area);
    if (window && ((mode == 0 && gravity != Absolute) || mode == 2))
        window->setGeometry(r);
}

zSizer *zSizer::asKind(int kind)
{
    return kind == KindSizer ? this : nullptr;
}

zLayout *zSizer::activeLayout() const
{
    return layout ? layout : zNormalLayout::shared();
}

void zSizer::layoutChildren(zRect &area)
{
    if (childCount && children)
        activeLayout()->layout(area, children, int(childCount));
}

void zSizer::setWindow(zWindow *w)
{
    window = w;
    hasWindow = w != nullptr;
}

void zSizer::setLayout(zLayout *l)
{
    zRefAssign(layout, l);
}

void zSizer::addChild(zSizer *child)
{
    if (!child)
        return;
    // A window may name another sizer to receive its children.
    zSizer *target = this;
    while (target->window && target->window->childSizer() && target->window->childSizer() != target)
        target = target->window->childSizer();
    ++target->childCount;
    if (!target->children)
        target->children = new zTDList<zSizer>;
    target->children->append(child);
    child->parent = target;
    zRefAcquire(child);
}

void zSizer::removeChild(zSizer *child)
{
    if (!child || !children)
        return;
    zTDListIter<zSizer> it(*children);
    while (zSizer *s = it.next()) {
        if (s == child) {
            --childCount;
            it.remove();
            --child->refCount; // the caller decides about the child's life
            return;
        }
    }
}

void zSizer::detach()
{
    if (parent)
        parent->removeChild(this);
    parent = nullptr;
}

bool zSizer::replaceChild(zSizer *old, zSizer *replacement)
{
    if (window) {
        zSizer *redirect = window->childSizer();
        if (redirect && redirect != this && redirect->replaceChild(old, replacement))
            return true;
    }
    if (!replacement || !children)
        return false;
    zTDListIter<zSizer> it(*children);
    while (zSizer *s = it.next()) {
        if (s != old)
            continue;
        old->parent = nullptr;
        replacement->parent = this;
        zRefAcquire(replacement);
        --old->refCount; // released by the caller
        it.insertBefore(new zTDListNode<zSizer>(replacement));
        it.remove();
        return true;
    }
    return false;
}

void zSizer::replaceWith(zSizer *replacement)
{
    if (!replacement || replacement == this)
        return;
    if (!replacement->layout)
        replacement->setLayout(layout);

    zSizer *newParent = parent;
    if (!newParent && window) {
        if (zWindow *pw = zWindow::parentWindow(window))
            newParent = pw->sizer();
    }
    if (newParent && !newParent->replaceChild(this, replacement))
        newParent->addChild(replacement);

    if (children) {
        while (zSizer *child = children->first()) {
            removeChild(child);
            child->parent = nullptr;
            replacement->addChild(child);
        }
        children->clear();
    }

    replacement->window = window;
    replacement->hasWindow = hasWindow;
    if (window && window->sizer() == this) {
        // Held up during the assignment: the release below decides.
        ++refCount;
        window->setSizer(replacement);
        --refCount;
    }

    if (replacement->asKind(KindExpand)) {
        replacement->position = position;
        replacement->size = size;
        replacement->setLayout(layout);
    } else if (parent) {
        parent->update();
    }
    if (replacement->size.isSet())
        replacement->update();
    release();
}

bool zSizer::hasRect() const
{
    const int v[4] = {position.x, position.y, size.width, size.height};
    const bool allZero = std::all_of(std::begin(v), std::end(v), [](int c) { return c == 0; });
    const bool allUnset = std::all_of(std::begin(v), std::end(v), [](int c) { return c == zUnsetCoord; });
    return !allZero && !allUnset;
}

// ----------------------------------------------------------------- zGravSizer

zGravSizer::zGravSizer(int g, const zSize &extent, zSizer *parent) : zSizer(parent), fixedSize(extent)
{
    gravity = g;
    size = extent;
}

zGravSizer::zGravSizer(int g, int extent, zSizer *parent) : zSizer(parent)
{
    gravity = g;
    switch (g) {
    case Left:
    case Right:
        fixedSize.width = size.width = extent;
        break;
    case Top:
    case Bottom:
        fixedSize.height = size.height = extent;
        break;
    default:
        fixedSize = zSize(extent, extent);
        size = fixedSize;
        break;
    }
}

void zGravSizer::getSizeHints(zSizerHints &out)
{
    out.reset();
    out.setSizes(fixedSize);
    out.pos = position;
    out.gravity = gravity;
}

zSizer *zGravSizer::asKind(int kind)
{
    return kind == KindGrav ? this : zSizer::asKind(kind);
}

// -------------------------------------------------------------- zPercentSizer

zPercentSizer::zPercentSizer(int g, zSizer *parent) : zGravSizer(g, 0, parent) {}

zPercentSizer::zPercentSizer(int g, float heightPct, float widthPct, zSizer *parent)
    : zGravSizer(g, 0, parent), heightPercent(heightPct), widthPercent(widthPct)
{
}

void zPercentSizer::getSizeHints(zSizerHints &out)
{
    out.reset();
    out.pos = position;
    out.gravity = gravity;
    const zSize ref = parent ? parent->getSize() : zSize(0, 0);
    const int height = heightPercent != 0 ? int(float(ref.height) * heightPercent / 100.0f) : ref.height;
    const int width = widthPercent != 0 ? int(float(ref.width) * widthPercent / 100.0f) : ref.width;
    out.setSizes(zSize(width, height));
}

zSizer *zPercentSizer::asKind(int kind)
{
    return kind == KindPercent ? this : zGravSizer::asKind(kind);
}

// ------------------------------------------------------------ zGrowToFitSizer

zGrowToFitSizer::zGrowToFitSizer(int g, int mode, int extent, zSizer *parent)
    : zGravSizer(g, 0, parent), growMode(mode)
{
    position = zPoint(zUnsetCoord, zUnsetCoord);
    size = zSize(zUnsetCoord, zUnsetCoord);
    fixedSize = mode == FixedHeight ? zSize(0, extent) : zSize(extent, 0);
}

void zGrowToFitSizer::getSizeHints(zSizerHints &out)
{
    out.reset();
    out.gravity = gravity;
    const bool fromWindow = window && window->getSizeHints(out);
    if (fromWindow) {
        applyGrowMode(growMode, fixedSize, out.minSize);
        applyGrowMode(growMode, fixedSize, out.prefSize);
        applyGrowMode(growMode, fixedSize, out.maxSize);
    }
    if (childCount) {
        zSizerHints content;
        content.gravity = gravity;
        activeLayout()->calcSizeHints(content, children, int(childCount));
        applyGrowMode(growMode, fixedSize, content.prefSize);
        applyGrowMode(growMode, fixedSize, content.maxSize);
        if (fromWindow)
            out.merge(content);
        else
            out = content;
    } else if (!fromWindow) {
        out.setSizes(zSize(0, 0));
        applyGrowMode(growMode, fixedSize, out.prefSize);
        applyGrowMode(growMode, fixedSize, out.maxSize);
        out.pos = position;
    }
    // Without a limit of its own, the preferred size is the limit.
    if (out.maxSize.width == 0)
        out.maxSize.width = out.prefSize.width;
    if (out.maxSize.height == 0)
        out.maxSize.height = out.prefSize.height;

    zRect margins;
    if (window && window->getMargins(margins)) {
        const int h = margins.left + margins.right;
        const int v = margins.top + margins.bottom;
        for (zSize *s : {&out.prefSize, &out.minSize, &out.maxSize}) {
            if (s->width != 0)
                s->width += h;
            if (s->height != 0)
                s->height += v;
        }
    }
    if (gravity == Middle || growMode == FixedBoth)
        out.prefSize = out.maxSize = zSize(0, 0);
    out.gravity = gravity;
}

void zGrowToFitSizer::place(const zRect &r, int mode)
{
    position = r.origin();
    size = r.size();
    zRect area = r;
    if (window) {
        if (!window->hasClassBit(GroupBoxClassBit))
            area = zRect(zPoint(0, 0), r.size());
        zRect margins;
        if (window->getMargins(margins))
            area = zRect(area.left + margins.left, area.top + margins.top, area.right - margins.right,
                         area.bottom - margins.bottom);
    }
    layoutChildren(area);
    if (window && mode == 0)
        window->setGeometry(r);
}

zSizer *zGrowToFitSizer::asKind(int kind)
{
    return kind == KindGrowToFit ? this : zGravSizer::asKind(kind);
}

// ----------------------------------------------------------------- zGridSizer

zGridSizer::zGridSizer(const zPoint &c, zSizer *parent) : zGrowToFitSizer(Absolute, GrowBoth, 0, parent), cell(c) {}

zGridSizer::zGridSizer(const zPoint &c, const zSize &s, zSizer *parent)
    : zGrowToFitSizer(Absolute, GrowBoth, 0, parent), cell(c), span(s)
{
}

zSizer *zGridSizer::asKind(int kind)
{
    return kind == KindGrid ? this : zGrowToFitSizer::asKind(kind);
}

// --------------------------------------------------------------- zExpandSizer

zExpandSizer::zExpandSizer(int a, zSizer *parent) : zSizer(parent), anchors(a)
{
    gravity = Left;
}

void zExpandSizer::getSizeHints(zSizerHints &out)
{
    // The caller's record keeps its other fields.
    out.setSizes(size);
    out.pos = position;
}

zSizer *zExpandSizer::asKind(int kind)
{
    return kind == KindExpand ? this : zSizer::asKind(kind);
}

namespace {

struct AxisRatios {
    int fixed = 0;
    float gapRatio = 0;
    float extentRatio = 0;
};

// One axis of the ratios: the leading gap, the extent and the trailing gap
// may scale; what does not scale is the fixed part of the reference extent.
AxisRatios axisRatios(bool leadScales, bool extentScales, bool trailScales, int pos, int extent, int ref)
{
    AxisRatios out;
    const int n = int(leadScales) + int(extentScales) + int(trailScales);
    double b = 0;
    if (leadScales)
        b += pos;
    if (extentScales)
        b += extent;
    if (trailScales)
        b += double(ref) - pos - extent;
    out.fixed = int(ref - b);
    if (b != 0) {
        out.gapRatio = leadScales ? float(pos / b) : 0.0f;
        out.extentRatio = extentScales ? float(extent / b) : 0.0f;
    } else {
        const float share = n ? 1.0f / float(n) : 0.0f;
        out.gapRatio = leadScales ? share : 0.0f;
        out.extentRatio = extentScales ? share : 0.0f;
    }
    return out;
}

} // namespace

void zExpandSizer::computeRatios(int refWidth, int refHeight)
{
    if (position == refPos && size == refSize && !ratiosDirty)
        return;
    ratiosDirty = 0;
    const AxisRatios h = axisRatios(anchors & LeftGap, anchors & Width, anchors & RightGap, position.x,
                                    size.width, refWidth);
    fixedWidth = h.fixed;
    leftRatio = h.gapRatio;
    widthRatio = h.extentRatio;
    const AxisRatios v = axisRatios(anchors & TopGap, anchors & Height, anchors & BottomGap, position.y,
                                    size.height, refHeight);
    fixedHeight = v.fixed;
    topRatio = v.gapRatio;
    heightRatio = v.extentRatio;
}
