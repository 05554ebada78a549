#include "TavoGui/FEAnimationC.h"

#include <atomic>
#include <cmath>

namespace {

// The signed distance from 'from' to 'to' on a clock that wraps at 2^32.
int32_t ticksBetween(uint32_t from, uint32_t to)
{
    return int32_t(to - from);
}

} // namespace

class FEAnimationBaseCPrivate : public PPrivateData<FEAnimationBaseC>
{
public:
    using PPrivateData::PPrivateData;

    int id = -1;
    // Set once, by compare-and-swap: two managers on two threads may try to
    // take the same object.
    std::atomic<FEAnimationManagerC *> manager{nullptr};
};

class FEAnimationCPrivate : public PPrivateData<FEAnimationC>
{
public:
    using PPrivateData::PPrivateData;

    // A separate flag rather than a start time of -1: the tick 0xffffffff is
    // a time like any other.
    bool started = false;
    uint32_t startTime = 0;
    uint32_t duration = 0;
    uint32_t delay = 0;
    bool reverse = false;
    bool smooth = false;
    bool finished = false;
};

class FEContinuousAnimationCPrivate : public PPrivateData<FEContinuousAnimationC>
{
public:
    using PPrivateData::PPrivateData;

    bool started = false;
    uint32_t startTime = 0;
    uint32_t lastTime = 0;
};

// ---------------------------------------------------------------------------

FEAnimationBaseC::FEAnimationBaseC() : d(new FEAnimationBaseCPrivate(this)) {}

FEAnimationBaseC::~FEAnimationBaseC()
{
    delete d;
}

int FEAnimationBaseC::id() const
{
    return d->id;
}

FEAnimationManagerC *FEAnimationBaseC::manager() const
{
    return d->manager.load();
}

bool FEAnimationBaseC::take(FEAnimationManagerC *manager, int id)
{
    FEAnimationManagerC *none = nullptr;
    if (!d->manager.compare_exchange_strong(none, manager))
        return false;
    d->id = id;
    return true;
}

// ---------------------------------------------------------------------------

FEAnimationC::FEAnimationC() : d(new FEAnimationCPrivate(this)) {}

FEAnimationC::~FEAnimationC()
{
    delete d;
}

bool FEAnimationC::isFinished() const
{
    return d->finished;
}

uint32_t FEAnimationC::duration() const
{
    return d->duration;
}

uint32_t FEAnimationC::delay() const
{
    return d->delay;
}

bool FEAnimationC::isReverse() const
{
    return d->reverse;
}

bool FEAnimationC::isSmooth() const
{
    return d->smooth;
}

void FEAnimationC::setTiming(uint32_t duration, uint32_t delay, bool reverse, bool smooth)
{
    d->duration = duration;
    d->delay = delay;
    d->reverse = reverse;
    d->smooth = smooth;
}

float FEAnimationC::smoothed(float fraction)
{
    // The ends stay exact, so that a smooth animation starts and ends on its
    // true end values.
    if (fraction == 0.0f || fraction == 1.0f)
        return fraction;
    constexpr float steepness = 10.0f;
    constexpr float scale = 0.5f;
    const float x = (steepness * 2.0f * fraction - steepness) * scale;
    return 1.0f / (std::exp(-x) + 1.0f);
}

bool FEAnimationC::step(uint32_t now)
{
    if (!d->started) {
        d->started = true;
        d->startTime = now;
    }
    float fraction = 1.0f;
    if (d->duration == 0) {
        d->finished = true;
    } else {
        fraction = float(ticksBetween(d->startTime + d->delay, now)) / float(d->duration);
        if (fraction < 0.0f)
            return false; // still in the delay
        if (fraction >= 1.0f) {
            d->finished = true;
            fraction = 1.0f;
        }
    }
    if (d->reverse)
        fraction = 1.0f - fraction;
    if (d->smooth)
        fraction = smoothed(fraction);
    apply(fraction);
    return true;
}

// ---------------------------------------------------------------------------

FEFloatAnimationC::FEFloatAnimationC(float *target) : m_target(target) {}

void FEFloatAnimationC::apply(float progress)
{
    if (m_target)
        *m_target = progress;
}

// ---------------------------------------------------------------------------

FEContinuousAnimationC::FEContinuousAnimationC() : d(new FEContinuousAnimationCPrivate(this)) {}

FEContinuousAnimationC::~FEContinuousAnimationC()
{
    delete d;
}

bool FEContinuousAnimationC::step(uint32_t now)
{
    if (!d->started) {
        d->started = true;
        d->startTime = d->lastTime = now;
    }
    const bool changed = apply(now - d->startTime, now - d->lastTime);
    d->lastTime = now;
    return changed;
}
