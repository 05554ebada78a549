#include "TavoGui/FEAnimationManagerC.h"

#include "TavoCore/qt/PRecursiveMutex.h"

#include <QList>

#include <atomic>

class FEAnimationManagerCPrivate : public PPrivateData<FEAnimationManagerC>
{
public:
    using PPrivateData::PPrivateData;

    // Drops the entry at index: removed at once, or only emptied while
    // advance() walks the list (an apply operation that removes animations
    // must not pull entries from under the walk); the walk then compacts.
    void drop(qsizetype index);

    PRecursiveMutex lock;
    int nextId = 0;
    std::atomic<bool> enabled{true};
    bool walking = false;
    // In order of addition; one reference each.
    QList<PRefPtr<FEAnimationBaseC>> animations;
};

void FEAnimationManagerCPrivate::drop(qsizetype index)
{
    if (walking)
        animations[index].reset();
    else
        animations.removeAt(index);
}

FEAnimationManagerC::FEAnimationManagerC() : d(new FEAnimationManagerCPrivate(this)) {}

FEAnimationManagerC::~FEAnimationManagerC()
{
    clear();
    delete d;
}

int FEAnimationManagerC::take(FEAnimationBaseC *animation)
{
    // An animation in this list has its manager set, so the claim below also
    // refuses a second addition to this manager without scanning the list.
    if (!animation || !animation->take(this, d->nextId))
        return -1;
    const int id = d->nextId++;
    d->animations.append(PRefPtr<FEAnimationBaseC>(animation));
    return id;
}

int FEAnimationManagerC::addAnimation(const PRefPtr<FEAnimationBaseC> &animation)
{
    PRecursiveMutexLocker locker(&d->lock);
    return take(animation.data());
}

int FEAnimationManagerC::addAnimation(const PRefPtr<FEAnimationC> &animation, uint32_t duration, uint32_t delay,
                                      bool reverse, bool smooth)
{
    PRecursiveMutexLocker locker(&d->lock);
    const int id = take(animation.data());
    if (id != -1)
        animation->setTiming(d->enabled ? duration : 0, delay, reverse, smooth);
    return id;
}

void FEAnimationManagerC::removeAnimation(int id)
{
    if (id < 0)
        return;
    PRecursiveMutexLocker locker(&d->lock);
    for (qsizetype i = 0; i < d->animations.size(); ++i) {
        const PRefPtr<FEAnimationBaseC> &entry = d->animations.at(i);
        if (entry && entry->id() == id) {
            d->drop(i);
            return;
        }
    }
}

void FEAnimationManagerC::clear()
{
    PRecursiveMutexLocker locker(&d->lock);
    if (d->walking) {
        for (PRefPtr<FEAnimationBaseC> &entry : d->animations)
            entry.reset();
    } else {
        d->animations.clear();
    }
}

bool FEAnimationManagerC::advance(uint32_t now)
{
    PRecursiveMutexLocker locker(&d->lock);
    QList<PRefPtr<FEAnimationBaseC>> &list = d->animations;
    // A nested advance() from an apply operation finds the walk under way
    // and leaves the list to it.
    if (d->walking)
        return false;
    d->walking = true;
    bool changed = false;
    // Steps and compacts in one pass: kept entries move down over dropped
    // ones, so removing costs nothing per entry and nothing is allocated.
    qsizetype kept = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        PRefPtr<FEAnimationBaseC> animation = list.at(i); // held while it steps
        if (animation) {
            if (animation->step(now))
                changed = true;
            if (animation->isFinished())
                list[i].reset();
        }
        // An apply operation may have emptied this entry meanwhile.
        if (!list.at(i))
            continue;
        if (kept != i)
            list[kept] = std::move(list[i]);
        ++kept;
    }
    list.erase(list.begin() + kept, list.end());
    d->walking = false;
    return changed;
}

void FEAnimationManagerC::setEnabled(bool enabled)
{
    d->enabled = enabled;
}

bool FEAnimationManagerC::isEnabled() const
{
    return d->enabled;
}

int FEAnimationManagerC::count() const
{
    PRecursiveMutexLocker locker(&d->lock);
    int n = 0;
    for (const PRefPtr<FEAnimationBaseC> &entry : d->animations)
        n += entry ? 1 : 0;
    return n;
}
