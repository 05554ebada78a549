// The fader runs on its real timer; the tests only wait for its end, with a
// generous limit, and count its ticks through an event filter.

#include "TavoGui/PWidgetFader.h"

#include <QEvent>
#include <QList>
#include <QPointer>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int WaitLimitMs = 10000;
constexpr float OpacityStep = 1.0f / 255; // top-level opacity is stored in 8 bits

// Records the widget's opacity as each tick of the fader arrives, that is
// the value the previous tick left.
class TickCounter : public QObject
{
public:
    TickCounter(PWidgetFader *fader, QWidget *widget) : m_widget(widget) { fader->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Timer)
            before.append(m_widget ? float(m_widget->windowOpacity()) : -1.0f);
        return false;
    }

    QList<float> before;

private:
    QPointer<QWidget> m_widget;
};

} // namespace

TEST(PWidgetFaderTest, FadesInEqualStepsToTheExactEnd)
{
    struct Case {
        float from, to;
        bool byTime;
        float stepOrMs;
        int ticks;
    };
    const QList<Case> cases = {
        {0.0f, 1.0f, false, 0.1f, 11},
        {0.9f, 0.0f, true, 450, 12}, // a step of -0.08
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ticks);
        QWidget widget;
        PWidgetFader fader;
        TickCounter counter(&fader, &widget);
        QSignalSpy finished(&fader, &PWidgetFader::finished);
        if (c.byTime)
            fader.setFadeTime(&widget, c.from, c.to, int(c.stepOrMs));
        else
            fader.setFade(&widget, c.from, c.to, c.stepOrMs);
        fader.start();
        fader.start(); // one timer only
        ASSERT_TRUE(finished.wait(WaitLimitMs));
        EXPECT_EQ(finished.count(), 1);
        EXPECT_FALSE(fader.isRunning());
        ASSERT_EQ(counter.before.size(), c.ticks);
        const float step = c.byTime ? (c.to - c.from) / c.stepOrMs * PWidgetFader::interval() : c.stepOrMs;
        EXPECT_NEAR(counter.before.at(1), c.from + step, OpacityStep); // the first tick set from + step
        EXPECT_NEAR(widget.windowOpacity(), c.to, 1e-6);
    }
}

TEST(PWidgetFaderTest, UnpreparedFadesDoNothing)
{
    QWidget widget;
    PWidgetFader fader;
    QSignalSpy finished(&fader, &PWidgetFader::finished);
    fader.stop(); // idle: nothing to end
    fader.setFadeTime(&widget, 0.5f, 0.5f, 450); // a step of 0
    fader.start();
    EXPECT_FALSE(fader.isRunning());
    fader.setFade(&widget, 0.0f, 1.0f, -0.1f); // the wrong sign
    fader.start();
    EXPECT_FALSE(fader.isRunning());
    fader.setFade(nullptr, 0.0f, 1.0f, 0.1f);
    fader.start();
    EXPECT_FALSE(fader.isRunning());
    EXPECT_EQ(finished.count(), 0);
}

TEST(PWidgetFaderTest, StopDestructionAndAVanishingWidgetEndTheFade)
{
    QWidget widget;
    widget.setWindowOpacity(0.9);
    auto fader = std::make_unique<PWidgetFader>();
    QSignalSpy finished(fader.get(), &PWidgetFader::finished);
    fader->setFadeTime(&widget, 0.9f, 0.0f, 60000);
    fader->start();
    EXPECT_TRUE(fader->isRunning());
    fader->stop();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(fader->isRunning());
    fader->stop();
    EXPECT_EQ(finished.count(), 1);

    fader->setFadeTime(&widget, 0.9f, 0.0f, 60000);
    fader->start();
    fader.reset();
    EXPECT_EQ(finished.count(), 2);

    PWidgetFader short_;
    QSignalSpy shortFinished(&short_, &PWidgetFader::finished);
    auto doomed = std::make_unique<QWidget>();
    short_.setFade(doomed.get(), 0.0f, 1.0f, 0.25f);
    short_.start();
    doomed.reset();
    ASSERT_TRUE(shortFinished.wait(WaitLimitMs));
    EXPECT_EQ(shortFinished.count(), 1);
}
