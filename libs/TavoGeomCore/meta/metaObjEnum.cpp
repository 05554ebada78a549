#include "TavoGeomCore/meta/metaObjEnum.h"

#include "TavoCore/qt/reference.h"

#include <unordered_set>

class metaObjEnumCPrivate : public PPrivateData<metaObjEnumC>
{
public:
    explicit metaObjEnumCPrivate(metaObjEnumC *owner) : PPrivateData<metaObjEnumC>(owner) {}

    void start(metaTreePtrT n);
    void markFrom(metaTreePtrT m);
    void resyncTest();

    // Serials of the children visited in this walk.
    std::unordered_set<int32_t> visited;
    metaTreePtrT parent = nullptr;
    metaTreePtrT current = nullptr;
    int generation = 0;
    bool noResync = false;
};

void metaObjEnumCPrivate::start(metaTreePtrT n)
{
    visited.clear();
    if (!n)
        return;
    current = n;
    parent = n->parent;
    generation = metaTreeGeneration();
    markFrom(n);
}

void metaObjEnumCPrivate::markFrom(metaTreePtrT m)
{
    // Marking from nothing (a parent left without children) ends the walk
    // rather than keeping a child that may be gone.
    metaTreePtrT found = nullptr;
    for (metaTreePtrT n = m; n; n = n->next) {
        if (!visited.count(n->serial)) {
            found = n;
            break;
        }
    }
    if (found)
        visited.insert(found->serial);
    current = found;
}

void metaObjEnumCPrivate::resyncTest()
{
    if (noResync || !parent || metaTreeGeneration() == generation)
        return;
    for (metaTreePtrT c = parent->firstChild; c; c = c->next)
        if (c == current)
            return; // still a child: the test repeats at the next call
    generation = metaTreeGeneration();
    markFrom(parent->firstChild);
}

metaObjEnumC::metaObjEnumC() : d(new metaObjEnumCPrivate(this)) {}

metaObjEnumC::metaObjEnumC(metaTreePtrT first, bool noResync) : d(new metaObjEnumCPrivate(this))
{
    d->noResync = noResync;
    d->start(first);
}

metaObjEnumC::metaObjEnumC(const metaObjEnumC &other) : metaObjEnumC(other, other.d->noResync) {}

metaObjEnumC::metaObjEnumC(const metaObjEnumC &other, bool noResync)
    : d(new metaObjEnumCPrivate(this))
{
    d->noResync = noResync;
    d->start(other.d->current);
}

metaObjEnumC::~metaObjEnumC()
{
    delete d;
}

metaObjEnumC &metaObjEnumC::operator=(const metaObjEnumC &other)
{
    if (this != &other) {
        d->noResync = other.d->noResync;
        d->start(other.d->current);
    } else {
        d->start(d->current);
    }
    return *this;
}

void metaObjEnumC::reset()
{
    if (d->parent)
        d->start(d->parent->firstChild);
    else
        d->start(d->current ? metaTreeStore::firstSibling(d->current) : nullptr);
}

int metaObjEnumC::next()
{
    if (!d->noResync && d->parent && metaTreeGeneration() != d->generation) {
        d->generation = metaTreeGeneration();
        d->markFrom(d->parent->firstChild);
        return d->current ? 1 : 0;
    }
    if (!d->current || !d->current->next)
        return 0;
    d->markFrom(d->current->next);
    return 1;
}

metaTreePtrT metaObjEnumC::current()
{
    d->resyncTest();
    return d->current;
}

int metaObjEnumC::isValid()
{
    d->resyncTest();
    return d->current ? 1 : 0;
}

int metaObjEnumC::isKey(const mzComStringC &key)
{
    d->resyncTest();
    return metaTreeStore::nameEquals(d->current, key.qString()) ? 1 : 0;
}
