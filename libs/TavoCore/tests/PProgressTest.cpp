#include "TavoCore/qt/PProgress.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace {

// Records what it hears as short texts; answers with `handles`.
class RecordingObserver : public PProgressObserverBase
{
public:
    explicit RecordingObserver(bool handles = true) : handles(handles) {}

    bool setText(const QString &text, PProgress *) override
    {
        events << QStringLiteral("text:") + text;
        return handles;
    }
    bool isCanceled(bool &canceled, PProgress *) override
    {
        events << QStringLiteral("cancel?");
        if (cancelAnswer.load())
            canceled = true;
        return handles;
    }
    bool setValue(double percent, PProgress *) override
    {
        events << QStringLiteral("value:%1").arg(percent);
        percents.push_back(percent);
        return handles;
    }
    bool started(PProgress *progress) override
    {
        events << QStringLiteral("start");
        parentAtStart.push_back(progress->parent());
        return handles;
    }
    bool finished(PProgress *progress) override
    {
        events << QStringLiteral("finish");
        parentAtFinish.push_back(progress->parent());
        return handles;
    }

    bool handles;
    std::atomic<bool> cancelAnswer{false};
    QStringList events;
    std::vector<double> percents;
    std::vector<PProgress *> parentAtStart;
    std::vector<PProgress *> parentAtFinish;
};

// An observer written against the short forms only.
class ShortFormObserver : public PProgressObserverBase
{
public:
    using PProgressObserverBase::setText;
    using PProgressObserverBase::setValue;
    bool setText(const QString &text) override
    {
        texts << text;
        return true;
    }
    bool setValue(double percent) override
    {
        last = percent;
        return true;
    }
    QStringList texts;
    double last = -1;
};

} // namespace

TEST(PProgressTest, NestedProgressFillsOneStepOfItsParent)
{
    RecordingObserver observer;
    observer.registerObserver(PProgressObserverBase::ThisThread);

    PProgress outer(0, 10, 1, false);
    outer.setValue(3);
    EXPECT_DOUBLE_EQ(observer.percents.back(), 30);
    {
        PProgress inner(0, 100, 10, false);
        EXPECT_EQ(inner.parent(), &outer);
        EXPECT_EQ(outer.parent(), nullptr);
        inner.setValue(50);
        EXPECT_DOUBLE_EQ(observer.percents.back(), 35);
        inner.step();
        EXPECT_DOUBLE_EQ(observer.percents.back(), 36);
    }
    // Finishing the inner progress reports the end of its window, and it
    // still saw its parent while being finished.
    EXPECT_DOUBLE_EQ(observer.percents.back(), 40);
    ASSERT_EQ(observer.parentAtFinish.size(), 1u);
    EXPECT_EQ(observer.parentAtFinish.back(), &outer);
    EXPECT_EQ(observer.parentAtStart.back(), &outer);

    // A section is the window of the next nested progress.
    outer.setSection(5, 8);
    EXPECT_DOUBLE_EQ(observer.percents.back(), 50);
    {
        PProgress inner(0, 4, 1, false);
        inner.setValue(2);
        EXPECT_DOUBLE_EQ(observer.percents.back(), 65);
    }
    EXPECT_DOUBLE_EQ(observer.percents.back(), 80);
}

TEST(PProgressTest, RangeBoundsAndClamping)
{
    struct Case {
        const char *what;
        double min, max, step;
        std::vector<double> values; // setValue calls; NaN means step()
        double lower, upper, value, percent;
    };
    const double S = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"maximum not above minimum", 5, 5, 1, {5.5}, 5, 6, 5.5, 50},
        {"negative minimum", -10, 10, 1, {-5}, 0, 10, -5, -50},
        {"value above the upper bound", 0, 10, 1, {25}, 0, 10, 10, 100},
        {"value below the lower bound", 2, 10, 1, {1}, 2, 10, 1, -12.5},
        {"step stops at the upper bound", 0, 10, 4, {S, S, S}, 0, 10, 10, 100},
        {"empty range reports nothing of its own", -3, 0, 1, {-1}, 0, 0, -1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RecordingObserver observer;
        observer.registerObserver(PProgressObserverBase::ThisThread);
        PProgress p(c.min, c.max, c.step, false);
        for (double v : c.values) {
            if (std::isnan(v))
                p.step();
            else
                p.setValue(v);
        }
        EXPECT_DOUBLE_EQ(p.minimum(), c.lower);
        EXPECT_DOUBLE_EQ(p.maximum(), c.upper);
        EXPECT_DOUBLE_EQ(p.value(), c.value);
        ASSERT_FALSE(observer.percents.empty());
        EXPECT_DOUBLE_EQ(observer.percents.back(), c.percent);
        EXPECT_EQ(p.mode(), PProgress::Range);
    }
}

TEST(PProgressTest, ModesOfTheConstructors)
{
    RecordingObserver observer;
    observer.registerObserver(PProgressObserverBase::ThisThread);
    {
        PProgress p(0, 1, 1, true);
        EXPECT_EQ(p.mode(), PProgress::Range | PProgress::Cancelable);
        EXPECT_TRUE(p.isCancelable());
    }
    {
        PProgress p(0, 1, 1, 0x42);
        EXPECT_EQ(p.mode(), 0x42);
    }
    observer.events.clear();
    {
        PProgress p(QStringLiteral("Laden"), true);
        EXPECT_EQ(p.mode(), PProgress::Text | PProgress::Cancelable);
        EXPECT_DOUBLE_EQ(p.maximum(), 100);
        EXPECT_DOUBLE_EQ(p.stepSize(), 1);
    }
    EXPECT_EQ(observer.events, QStringList({ "start", "text:Laden", "value:100", "finish" }));
    PProgress alternate(QStringLiteral("x"), false, PProgress::AlternateText);
    EXPECT_EQ(alternate.mode(), PProgress::AlternateText);
}

TEST(PProgressTest, FinishTellsTheObserversOnce)
{
    RecordingObserver observer;
    observer.registerObserver(PProgressObserverBase::ThisThread);
    {
        PProgress p(0, 4, 1, false);
        p.setValue(1);
    }
    EXPECT_EQ(observer.events, QStringList({ "start", "value:25", "value:100", "finish" }));

    observer.events.clear();
    {
        PProgress p(0, 4, 1, false);
        p.setValue(4);
        p.finish();
        p.finish();
    }
    // At the upper bound already: no second end value.
    EXPECT_EQ(observer.events, QStringList({ "start", "value:100", "finish" }));
}

TEST(PProgressTest, ObserverChainAndScopes)
{
    // Without observers nothing is cancelled and nothing fails.
    {
        PProgress p(0, 10, 1, true);
        p.setText(QStringLiteral("silent"));
        p.step();
        EXPECT_FALSE(p.isCanceled());
    }

    RecordingObserver allThreads;
    allThreads.registerObserver(PProgressObserverBase::AllThreads);
    RecordingObserver passing(false);
    passing.registerObserver(PProgressObserverBase::ThisThread);
    RecordingObserver handling;
    handling.registerObserver(PProgressObserverBase::ThisThread);
    handling.cancelAnswer = true;

    // Newest first: `handling` ends every pass before `passing` hears it.
    {
        PProgress p(0, 10, 1, true);
        EXPECT_TRUE(p.isCanceled());
    }
    EXPECT_EQ(handling.events.size(), 4);
    EXPECT_TRUE(passing.events.isEmpty());
    EXPECT_TRUE(allThreads.events.isEmpty());

    // Registering again moves an observer to the front.
    passing.registerObserver(PProgressObserverBase::ThisThread);
    handling.events.clear();
    {
        PProgress p(0, 10, 1, false);
        p.setText(QStringLiteral("a"));
    }
    EXPECT_EQ(passing.events, QStringList({ "start", "text:a", "value:100", "finish" }));
    EXPECT_EQ(handling.events, passing.events);
    EXPECT_TRUE(allThreads.events.isEmpty());

    // With no thread observer that handles, the all-threads ones hear it.
    handling.unregisterObserver();
    {
        PProgress p(0, 10, 1, false);
        EXPECT_FALSE(p.isCanceled());
    }
    EXPECT_EQ(allThreads.events, QStringList({ "start", "cancel?", "value:100", "finish" }));

    // The short forms receive what the long forms pass on.
    ShortFormObserver shortForm;
    shortForm.registerObserver(PProgressObserverBase::ThisThread);
    PProgress p(0, 8, 1, false);
    p.setValue(2);
    p.setText(QStringLiteral("kurz"));
    EXPECT_DOUBLE_EQ(shortForm.last, 25);
    EXPECT_EQ(shortForm.texts, QStringList({ "kurz" }));
}

TEST(PProgressTest, TextLockOfAnEnclosingProgress)
{
    RecordingObserver observer;
    observer.registerObserver(PProgressObserverBase::ThisThread);
    PProgress outer(QStringLiteral("outer"));
    outer.setTextLocked(true);
    {
        PProgress inner(QStringLiteral("inner"));
        inner.setText(QStringLiteral("inner again"));
        outer.setText(QStringLiteral("outer again"));
    }
    outer.setTextLocked(false);
    {
        PProgress inner(QStringLiteral("inner free"));
    }
    EXPECT_EQ(observer.events.filter(QStringLiteral("text:")),
              QStringList({ "text:outer", "text:outer again", "text:inner free" }));
}

TEST(PProgressTest, ThreadsHaveTheirOwnStacksAndObservers)
{
    RecordingObserver mainObserver;
    mainObserver.registerObserver(PProgressObserverBase::ThisThread);
    PProgress mainProgress(0, 2, 1, false);
    mainProgress.setValue(1);
    mainObserver.events.clear();

    RecordingObserver workerObserver;
    std::atomic<bool> registered{false};
    std::atomic<int> stepsDone{0};
    PProgress *workerParent = &mainProgress;
    std::thread worker([&] {
        workerObserver.registerObserver(PProgressObserverBase::ThisThread);
        registered = true;
        {
            PProgress outer(0, 1000000, 1, true);
            // The main thread's progress does not enclose this one.
            workerParent = outer.parent();
            while (!outer.isCanceled()) {
                outer.step();
                ++stepsDone;
            }
        }
        workerObserver.unregisterObserver();
    });
    while (stepsDone.load() < 10)
        std::this_thread::yield();
    workerObserver.cancelAnswer = true;
    worker.join();

    EXPECT_TRUE(registered.load());
    EXPECT_EQ(workerParent, nullptr);
    EXPECT_TRUE(mainObserver.events.isEmpty());
    EXPECT_EQ(workerObserver.events.first(), QStringLiteral("start"));
    EXPECT_EQ(workerObserver.events.last(), QStringLiteral("finish"));
    // The worker's percentages never included the main thread's 50 %.
    EXPECT_LT(workerObserver.percents.front(), 1.0);
}

TEST(PProgressTest, WorkingDialogFunctions)
{
    // Nothing open on this thread.
    hideWorkingDialog();
    updateWorkingDialog(50.0);
    updateWorkingDialog(QStringLiteral("nobody"));
    EXPECT_FALSE(isWorkingDialogCancelled());

    RecordingObserver observer;
    observer.registerObserver(PProgressObserverBase::ThisThread);
    showWorkingDialog(QStringLiteral("Kopieren"), PProgress::Range | PProgress::Cancelable);
    showWorkingDialog(QStringLiteral("Datei"), PProgress::Text);
    updateWorkingDialog(50.0);
    updateWorkingDialog(QStringLiteral("Datei 2"));
    EXPECT_FALSE(isWorkingDialogCancelled());
    hideWorkingDialog();
    observer.cancelAnswer = true;
    EXPECT_TRUE(isWorkingDialogCancelled());
    hideWorkingDialog();
    EXPECT_FALSE(isWorkingDialogCancelled());

    EXPECT_EQ(observer.events,
              QStringList({ "start", "text:Kopieren", "start", "text:Datei", "value:0.5", "text:Datei 2",
                            "cancel?", "value:1", "finish", "cancel?", "value:100", "finish" }));
    // A worker thread's list is its own.
    showWorkingDialog(QStringLiteral("main"), PProgress::Text);
    bool workerSees = true;
    std::thread([&] { workerSees = isWorkingDialogCancelled(); hideWorkingDialog(); }).join();
    EXPECT_FALSE(workerSees);
    observer.events.clear();
    hideWorkingDialog();
    EXPECT_EQ(observer.events, QStringList({ "value:100", "finish" }));
}

TEST(PProgressTest, PropertiesAndObserverLifetime)
{
    PProgress p(0, 1, 1, false);
    p.setProperty(QStringLiteral("exporter"), true);
    p.setProperty(QStringLiteral("sourcefile"), QStringLiteral("/tmp/a"));
    EXPECT_TRUE(p.property(QStringLiteral("exporter")).toBool());
    EXPECT_EQ(p.property(QStringLiteral("sourcefile")).toString(), QStringLiteral("/tmp/a"));
    EXPECT_FALSE(p.property(QStringLiteral("destinationfile")).isValid());

    // A destroyed observer is off every list.
    {
        RecordingObserver gone;
        gone.registerObserver(PProgressObserverBase::ThisThread);
        gone.registerObserver(PProgressObserverBase::AllThreads);
    }
    p.setText(QStringLiteral("nobody listens"));
    EXPECT_FALSE(p.isCanceled());
}
