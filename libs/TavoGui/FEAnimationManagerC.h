#pragma once
// Keeps the running animations of one pane and steps them together. The pane
// calls advance() periodically with its millisecond clock and repaints only
// when it answers true, so an idle pane is not repainted. Finished timed
// animations are dropped by the manager itself; continuous ones are removed
// by id or by clear().
//
// Every operation but setEnabled() runs under the manager's recursive lock;
// the apply operations of the animations run inside advance() under it.

#include "TavoGui/FEAnimationC.h"

class FEAnimationManagerCPrivate;

class FEAnimationManagerC
{
public:
    FEAnimationManagerC();
    // Drops every animation first.
    ~FEAnimationManagerC();

    // Takes any animation as it is (continuous animations are added this
    // way). The new id, or -1 when the animation is null or was taken by a
    // manager before.
    int addAnimation(const PRefPtr<FEAnimationBaseC> &animation);
    // Takes a timed animation and sets its timing; while the manager is
    // disabled the duration becomes 0, so the animation jumps to its end at
    // its first step. The new id, or -1 as above (no timing is set then).
    int addAnimation(const PRefPtr<FEAnimationC> &animation, uint32_t duration, uint32_t delay, bool reverse,
                     bool smooth);
    // Drops the animation with that id; a negative or unknown id does nothing.
    void removeAnimation(int id);
    // Drops every animation; ids are not reused afterwards.
    void clear();
    // Steps every animation to time now and drops the finished ones (after
    // they applied their end value); true when any of them applied a value.
    bool advance(uint32_t now);

    // Affects animations added from now on, not the running ones.
    void setEnabled(bool enabled);
    bool isEnabled() const;
    // The number of animations held.
    int count() const;

private:
    Q_DISABLE_COPY(FEAnimationManagerC)
    int take(FEAnimationBaseC *animation);

    FEAnimationManagerCPrivate *d;
};
