// Animations driven by explicit clock values: progress over time, the
// manager's bookkeeping, and clocks that wrap at 2^32.

#include "TavoGui/FEAnimationManagerC.h"

#include <gtest/gtest.h>

#include <QList>

#include <cmath>
#include <functional>
#include <utility>

namespace {

// Records every progress it is given.
class RecordingAnimation : public FEAnimationC
{
public:
    void apply(float progress) override
    {
        applied.append(progress);
        if (onApply)
            onApply();
    }

    QList<float> applied;
    std::function<void()> onApply;
};

// Records the times it is given and answers what it is told.
class RecordingContinuous : public FEContinuousAnimationC
{
public:
    bool apply(uint32_t sinceStart, uint32_t sinceLast) override
    {
        calls.append({sinceStart, sinceLast});
        return answer;
    }

    QList<std::pair<uint32_t, uint32_t>> calls;
    bool answer = true;
};

constexpr float None = -1.0f; // no value applied at this step

struct Step {
    uint32_t offset; // milliseconds after the first step
    float expected;
};

struct ProgressCase {
    const char *name;
    uint32_t start;
    uint32_t duration;
    uint32_t delay;
    bool reverse;
    bool smooth;
    QList<Step> steps; // the animation must be gone after the last one
};

} // namespace

TEST(FEAnimationTest, ProgressOverTime)
{
    const uint32_t nearWrap = 0xffffff00u; // the clock wraps during the run
    const QList<ProgressCase> cases = {
        {"linear", 1000, 750, 0, false, false, {{0, 0.0f}, {375, 0.5f}, {750, 1.0f}}},
        {"linear across the wrap", nearWrap, 750, 0, false, false, {{0, 0.0f}, {375, 0.5f}, {751, 1.0f}}},
        {"past the end", 0, 750, 0, false, false, {{0, 0.0f}, {800, 1.0f}}},
        {"smooth keeps centre and ends", 1000, 750, 0, false, true, {{0, 0.0f}, {375, 0.5f}, {750, 1.0f}}},
        {"smooth curve", 1000, 100, 0, false, true, {{0, 0.0f}, {25, 0.0759f}, {75, 0.9241f}, {100, 1.0f}}},
        {"reverse", 1000, 750, 0, true, false, {{0, 1.0f}, {375, 0.5f}, {750, 0.0f}}},
        {"reverse smooth", 1000, 100, 0, true, true, {{0, 1.0f}, {25, 0.9241f}, {100, 0.0f}}},
        {"delay", 1000, 100, 100, false, false, {{0, None}, {50, None}, {100, 0.0f}, {150, 0.5f}, {200, 1.0f}}},
        {"delay across the wrap", nearWrap, 100, 300, false, false, {{0, None}, {300, 0.0f}, {400, 1.0f}}},
        {"duration 0", 1000, 0, 0, false, false, {{0, 1.0f}}},
        {"duration 0 reversed", 1000, 0, 500, true, true, {{0, 0.0f}}},
    };
    for (const ProgressCase &c : cases) {
        SCOPED_TRACE(c.name);
        FEAnimationManagerC manager;
        PRefPtr<RecordingAnimation> animation(new RecordingAnimation);
        ASSERT_EQ(manager.addAnimation(animation, c.duration, c.delay, c.reverse, c.smooth), 0);
        QList<float> expected;
        for (int i = 0; i < c.steps.size(); ++i) {
            const Step &s = c.steps.at(i);
            SCOPED_TRACE(s.offset);
            const bool applies = s.expected != None;
            EXPECT_EQ(manager.advance(c.start + s.offset), applies);
            const bool last = i == c.steps.size() - 1;
            EXPECT_EQ(animation->isFinished(), last);
            EXPECT_EQ(manager.count(), last ? 0 : 1);
            if (applies)
                expected.append(s.expected);
        }
        ASSERT_EQ(animation->applied.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            EXPECT_NEAR(animation->applied.at(i), expected.at(i), 5e-5f) << "value " << i;
        // The ends are exact, not merely close.
        if (!expected.isEmpty()) {
            EXPECT_EQ(animation->applied.last(), c.reverse ? 0.0f : 1.0f);
        }
        EXPECT_FALSE(manager.advance(c.start + 100000));
    }
}

TEST(FEAnimationTest, SmoothCurveNearTheEnds)
{
    EXPECT_NEAR(FEAnimationC::smoothed(1e-6f), 0.0067f, 1e-4f);
    EXPECT_NEAR(FEAnimationC::smoothed(1.0f - 1e-6f), 0.9933f, 1e-4f);
    EXPECT_EQ(FEAnimationC::smoothed(0.0f), 0.0f);
    EXPECT_EQ(FEAnimationC::smoothed(1.0f), 1.0f);
}

TEST(FEAnimationTest, ContinuousAnimationGetsTimesSinceStartAndLastStep)
{
    FEAnimationManagerC manager;
    PRefPtr<RecordingContinuous> gear(new RecordingContinuous);
    const int id = manager.addAnimation(gear);
    ASSERT_EQ(id, 0);
    const uint32_t t = 4294967250u; // wraps before the third step
    EXPECT_TRUE(manager.advance(t));
    EXPECT_TRUE(manager.advance(t + 40));
    EXPECT_TRUE(manager.advance(t + 80));
    gear->answer = false;
    EXPECT_FALSE(manager.advance(t + 96));
    const QList<std::pair<uint32_t, uint32_t>> expected = {{0, 0}, {40, 40}, {80, 40}, {96, 16}};
    EXPECT_EQ(gear->calls, expected);
    EXPECT_EQ(manager.count(), 1); // never finishes by itself

    manager.removeAnimation(id);
    EXPECT_EQ(manager.count(), 0);
    manager.advance(t + 200);
    EXPECT_EQ(gear->calls.size(), 4);
}

TEST(FEAnimationManagerTest, IdsAndRefusals)
{
    FEAnimationManagerC manager;
    EXPECT_FALSE(manager.advance(0));
    EXPECT_EQ(manager.addAnimation(PRefPtr<FEAnimationBaseC>()), -1);

    PRefPtr<RecordingAnimation> a(new RecordingAnimation);
    PRefPtr<RecordingContinuous> b(new RecordingContinuous);
    EXPECT_EQ(manager.addAnimation(a, 100, 0, false, false), 0);
    EXPECT_EQ(a->id(), 0);
    EXPECT_EQ(a->manager(), &manager);
    EXPECT_EQ(manager.addAnimation(a, 500, 7, true, true), -1);
    EXPECT_EQ(a->duration(), 100u); // the refused call set no timing
    EXPECT_EQ(manager.addAnimation(b), 1);

    FEAnimationManagerC other;
    EXPECT_EQ(other.addAnimation(a), -1);

    manager.removeAnimation(-1);
    manager.removeAnimation(99);
    EXPECT_EQ(manager.count(), 2);

    manager.clear();
    EXPECT_EQ(manager.count(), 0);
    EXPECT_EQ(a->manager(), &manager); // spent: a new run needs a new object
    EXPECT_EQ(manager.addAnimation(a, 100, 0, false, false), -1);
    EXPECT_EQ(manager.addAnimation(PRefPtr<FEAnimationBaseC>(new RecordingContinuous)), 2); // ids are not reused

    // One that finished cannot come back either.
    PRefPtr<RecordingAnimation> c(new RecordingAnimation);
    EXPECT_EQ(manager.addAnimation(c, 0, 0, false, false), 3);
    manager.advance(0);
    EXPECT_TRUE(c->isFinished());
    EXPECT_EQ(manager.addAnimation(c, 0, 0, false, false), -1);
}

TEST(FEAnimationManagerTest, ManagerHoldsTheOnlyReferenceWhileRunning)
{
    FEAnimationManagerC manager;
    bool alive = true;
    struct Watched : RecordingAnimation {
        explicit Watched(bool *flag) : alive(flag) {}
        ~Watched() override { *alive = false; }
        bool *alive;
    };
    manager.addAnimation(PRefPtr<FEAnimationC>(new Watched(&alive)), 100, 0, false, false);
    EXPECT_TRUE(manager.advance(0));
    EXPECT_TRUE(alive);
    EXPECT_TRUE(manager.advance(100));
    EXPECT_FALSE(alive); // dropped and freed after applying its end value
}

TEST(FEAnimationManagerTest, DisabledManagerEndsNewAnimationsAtOnce)
{
    FEAnimationManagerC manager;
    PRefPtr<RecordingAnimation> running(new RecordingAnimation);
    manager.addAnimation(running, 2500, 0, false, false);
    manager.setEnabled(false);
    EXPECT_FALSE(manager.isEnabled());
    PRefPtr<RecordingAnimation> added(new RecordingAnimation);
    manager.addAnimation(added, 2500, 0, false, false);
    manager.setEnabled(true);
    EXPECT_EQ(added->duration(), 0u); // switching back on changes nothing already added

    EXPECT_TRUE(manager.advance(10));
    EXPECT_EQ(added->applied, QList<float>{1.0f});
    EXPECT_TRUE(added->isFinished());
    EXPECT_EQ(running->applied, QList<float>{0.0f});
    EXPECT_EQ(manager.count(), 1);
}

TEST(FEAnimationManagerTest, ApplyThatChangesTheManagerDoesNotBreakTheWalk)
{
    FEAnimationManagerC manager;
    PRefPtr<RecordingAnimation> first(new RecordingAnimation);
    PRefPtr<RecordingAnimation> second(new RecordingAnimation);
    PRefPtr<RecordingAnimation> third(new RecordingAnimation);
    manager.addAnimation(first, 100, 0, false, false);
    const int secondId = manager.addAnimation(second, 100, 0, false, false);
    manager.addAnimation(third, 100, 0, false, false);

    first->onApply = [&] { manager.removeAnimation(secondId); };
    EXPECT_TRUE(manager.advance(0));
    EXPECT_TRUE(second->applied.isEmpty());
    EXPECT_EQ(third->applied.size(), 1);
    EXPECT_EQ(manager.count(), 2);

    first->onApply = [&] { manager.clear(); };
    EXPECT_TRUE(manager.advance(50));
    EXPECT_EQ(manager.count(), 0);
    EXPECT_EQ(third->applied.size(), 1);
}
