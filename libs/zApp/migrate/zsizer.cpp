#include "zApp/migrate/zsizer.h"

#include "zApp/migrate/zwindow.h"

#include <algorithm>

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
    place(zRect(position, size), 1);
}

void zSizer::getSizeHints(zSizerHints &out)
{
    out.reset();
    out.setSizes(size);
    out.pos = position;
    out.gravity = gravity;
}

void zSizer::place(const zRect &r, int mode)
{
    if (r.left == zUnsetCoord || r.top == zUnsetCoord || r.width() == zUnsetCoord || r.height() == zUnsetCoord)
        return;
    position = r.origin();
    size = r.size();
    if (window && ((mode == 0 && gravity != Absolute) || mode == 2))
        window->setGeometry(r.left, r.top, r.width(), r.height());
}

zSizer *zSizer::asKind(int kind)
{
    return kind == KindSizer ? this : nullptr;
}

void zSizer::setWindow(zWindow *w)
{
    window = w;
    hasWindow = w != nullptr;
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

bool zSizer::hasRect() const
{
    const int v[4] = {position.x, position.y, size.width, size.height};
    const bool allZero = std::all_of(std::begin(v), std::end(v), [](int c) { return c == 0; });
    const bool allUnset = std::all_of(std::begin(v), std::end(v), [](int c) { return c == zUnsetCoord; });
    return !allZero && !allUnset;
}
