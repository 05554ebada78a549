#pragma once
// Time-driven animations for the 3D panes. An animation computes its progress
// from the caller's millisecond clock and hands it to the apply operation of
// its subclass; an FEAnimationManagerC steps the running ones.
//
// Times are unsigned 32-bit millisecond ticks; every difference is taken
// modulo 2^32, so a clock that wraps between two steps does no harm.
//
// Animations are reference counted: create one, wrap it in a PRefPtr and hand
// it to a manager, which keeps a reference while the animation runs. A manager
// takes an animation object once only; a new run needs a new object.

#include "TavoCore/qt/reference.h"

#include <cstdint>

class FEAnimationManagerC;
class FEAnimationBaseCPrivate;
class FEAnimationCPrivate;
class FEContinuousAnimationCPrivate;

class FEAnimationBaseC : public PRefObject
{
public:
    FEAnimationBaseC();
    ~FEAnimationBaseC() override;

    virtual bool isFinished() const = 0;
    // Advances to time now and applies; true when a value was applied.
    virtual bool step(uint32_t now) = 0;

    // -1 until a manager takes the animation.
    int id() const;
    // The manager that took the animation, null until then. Stays set when
    // the manager drops it: the object is spent.
    FEAnimationManagerC *manager() const;

private:
    friend class FEAnimationManagerC;
    Q_DISABLE_COPY(FEAnimationBaseC)
    // Claims the animation for a manager; false when some manager took it
    // before.
    bool take(FEAnimationManagerC *manager, int id);

    FEAnimationBaseCPrivate *d;
};

// An animation with an end: the progress runs from 0 to 1 over the duration,
// after the delay, optionally reversed and eased by a logistic curve.
class FEAnimationC : public FEAnimationBaseC
{
public:
    FEAnimationC();
    ~FEAnimationC() override;

    bool isFinished() const override;
    bool step(uint32_t now) override;

    // progress is in [0, 1].
    virtual void apply(float progress) = 0;

    uint32_t duration() const;
    uint32_t delay() const;
    bool isReverse() const;
    bool isSmooth() const;

    // The easing curve: 1 / (1 + e^(-5 (2 fraction - 1))), with the end
    // points passed unchanged.
    static float smoothed(float fraction);

private:
    friend class FEAnimationManagerC;
    Q_DISABLE_COPY(FEAnimationC)
    void setTiming(uint32_t duration, uint32_t delay, bool reverse, bool smooth);

    FEAnimationCPrivate *d;
};

// Writes the progress into a float that it does not own; the float must
// outlive the animation's stay in its manager.
class FEFloatAnimationC : public FEAnimationC
{
public:
    explicit FEFloatAnimationC(float *target);

    void apply(float progress) override;

private:
    float *m_target;
};

// An animation without an end; it runs until it is removed from its manager.
class FEContinuousAnimationC : public FEAnimationBaseC
{
public:
    FEContinuousAnimationC();
    ~FEContinuousAnimationC() override;

    bool isFinished() const override { return false; }
    bool step(uint32_t now) override;

    // Milliseconds since the first step and since the previous one (both 0
    // at the first step); true when something changed.
    virtual bool apply(uint32_t sinceStart, uint32_t sinceLast) = 0;

private:
    Q_DISABLE_COPY(FEContinuousAnimationC)
    FEContinuousAnimationCPrivate *d;
};
