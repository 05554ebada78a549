// The input-devices hub: which registered window gets device input, how the
// 3D mouse's motion reaches it, and what happens without driver or receiver.

#include "InputDevicesTestSupport.h"

#include "TavoOpenGL/inputdevices/PInputDevices.h"
#include "TavoOpenGL/inputdevices/QSpaceMouseThread.h"
#include "TavoOpenGL/zoglpane.h"
#include "zApp/migrate/zevent.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QMutex>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

PInputDevicesGlobal *hub()
{
    return PInputDevicesGlobal::instance();
}

void sendFocusIn(QObject *target)
{
    QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(target, &focus);
}

// ------------------------------------------------------------ fake 3D mouse

// What the fake device reports, poll by poll; after the last one it reports
// no motion and no key.
struct MousePoll {
    vectorC3d move;
    vectorC3d axis{ 0, 0, 1 };
    double angle = 0;
    QList<int> keysDown;
};

struct FakeMouse {
    QMutex mutex;
    QList<MousePoll> polls;
    int next = 0;
    int created = 0;
    bool present = true;
    bool connects = true;
    bool failKeys = false;

    static FakeMouse &get()
    {
        static FakeMouse mouse;
        return mouse;
    }
    void reset(QList<MousePoll> script)
    {
        QMutexLocker guard(&mutex);
        polls = std::move(script);
        next = 0;
        created = 0;
        present = connects = true;
        failKeys = false;
    }
    int pollsDone()
    {
        QMutexLocker guard(&mutex);
        return next;
    }
};

class FakeMouseDevice : public PSpaceMouseDeviceI
{
public:
    bool connect() override { return FakeMouse::get().connects; }
    void disconnect() override {}
    bool keyCount(int *count, int *programmable) override
    {
        *count = 15;
        *programmable = 12;
        return true;
    }
    bool keyName(int key, QString *name) override
    {
        *name = QStringLiteral("K%1").arg(key);
        return true;
    }
    bool keyLabel(int key, QString *label) override
    {
        *label = QString::number(key);
        return true;
    }
    bool isKeyDown(int key, bool *down) override
    {
        FakeMouse &m = FakeMouse::get();
        QMutexLocker guard(&m.mutex);
        *down = m.next < m.polls.size() && m.polls.at(m.next).keysDown.contains(key);
        return !m.failKeys;
    }
    bool translation(vectorC3d *vector) override
    {
        FakeMouse &m = FakeMouse::get();
        QMutexLocker guard(&m.mutex);
        *vector = m.next < m.polls.size() ? m.polls.at(m.next).move : vectorC3d();
        return true;
    }
    // Read last in a poll: the next poll reads the next step.
    bool rotation(vectorC3d *axis, double *angle) override
    {
        FakeMouse &m = FakeMouse::get();
        QMutexLocker guard(&m.mutex);
        const bool scripted = m.next < m.polls.size();
        *axis = scripted ? m.polls.at(m.next).axis : vectorC3d(0, 0, 1);
        *angle = scripted ? m.polls.at(m.next).angle : 0;
        if (scripted)
            ++m.next;
        return true;
    }
};

std::unique_ptr<PSpaceMouseDeviceI> createFakeMouse()
{
    FakeMouse &m = FakeMouse::get();
    QMutexLocker guard(&m.mutex);
    ++m.created;
    if (!m.present)
        return nullptr;
    return std::make_unique<FakeMouseDevice>();
}

std::unique_ptr<PSpaceMouseDeviceI> noDriver()
{
    return nullptr;
}

class SpaceMouseTest : public ::testing::Test
{
protected:
    void SetUp() override { QSpaceMouseThread::setDeviceFactory(&createFakeMouse); }
    void TearDown() override
    {
        hub()->enableDevice(PInputDevicesGlobal::SpaceMouse, false);
        QSpaceMouseThread::setDeviceFactory(nullptr);
    }
};

} // namespace

TEST(InputDevicesHub, InputGoesToTheWindowThatLastHadFocusOrMouse)
{
    auto *first = new FakePane;
    auto *second = new FakePane;
    registerInputTarget(first);
    registerInputTarget(second);
    EXPECT_EQ(hub()->receiver(), second);
    EXPECT_EQ(hub()->targets(), (QList<QObject *>{ second, first }));

    hub()->on_InputStereoscopicBaseChanged(3);
    EXPECT_EQ(second->values(ReceivedView::Base), QList<int>{ 3 });
    EXPECT_TRUE(first->received.isEmpty());

    sendFocusIn(first);
    EXPECT_EQ(hub()->receiver(), first);
    second->setMouseTracking(true); // as 3D panes do; untracked moves are never delivered
    QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), QPointF(2, 2), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(second, &move);
    EXPECT_EQ(hub()->receiver(), second);

    // Registering again only brings the window to the front.
    registerInputTarget(first);
    EXPECT_EQ(hub()->targets(), (QList<QObject *>{ first, second }));

    // A receiver that goes hands input to the first remaining target, whether
    // it unregistered or not.
    delete first;
    EXPECT_EQ(hub()->receiver(), second);
    unregisterInputTarget(second);
    EXPECT_EQ(hub()->receiver(), nullptr);
    // Unwatched after unregistering: focus no longer makes it the receiver.
    sendFocusIn(second);
    EXPECT_EQ(hub()->receiver(), nullptr);
    delete second;
    EXPECT_TRUE(hub()->targets().isEmpty());
}

TEST(InputDevicesHub, FrameworkWindowsBecomeReceiverOnFocus)
{
    FakePane widget;
    TavoOGLPane pane(32, 32);
    registerInputTarget(&pane);
    registerInputTarget(&widget);
    ASSERT_EQ(hub()->receiver(), &widget);

    QFocusEvent focus(QEvent::FocusIn, Qt::OtherFocusReason);
    zEvent event(&pane, &focus);
    EXPECT_FALSE(hub()->filterEvent(&pane, &event)); // never consumed
    EXPECT_EQ(hub()->receiver(), &pane);
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    zEvent other(&pane, &out);
    hub()->filterEvent(&pane, &other);
    EXPECT_EQ(hub()->receiver(), &pane);

    unregisterInputTarget(&pane);
    EXPECT_EQ(hub()->receiver(), &widget);
    unregisterInputTarget(&widget);
}

TEST(InputDevicesHub, CallsFromOtherThreadsArriveQueuedOnTheGuiThread)
{
    FakePane pane;
    registerInputTarget(&pane);
    Matrix4X4C turn;
    turn.rotate(10, 20, 30);
    std::thread device([&] {
        hub()->on_InputRotationChanged(turn, true);
        hub()->on_InputResetButtonClicked();
    });
    device.join();
    EXPECT_TRUE(pane.received.isEmpty()); // queued, not yet delivered
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.received.size() >= 2; }));
    EXPECT_EQ(pane.received.at(0).kind, ReceivedView::Rotation);
    EXPECT_TRUE(pane.received.at(0).matrix.isEqual(turn, 1e-12));
    EXPECT_TRUE(pane.received.at(0).absolute);
    EXPECT_TRUE(pane.received.at(0).onGuiThread);
    EXPECT_EQ(pane.received.at(1).kind, ReceivedView::Reset);
    unregisterInputTarget(&pane);

    // Without a receiver calls are dropped, nothing waits to be delivered.
    hub()->on_InputTranslationChanged(turn);
    FakePane late;
    registerInputTarget(&late);
    QCoreApplication::processEvents();
    EXPECT_TRUE(late.received.isEmpty());
    unregisterInputTarget(&late);
}

TEST_F(SpaceMouseTest, MotionIsDampedAndRotatesAndMovesTheView)
{
    FakePane pane;
    registerInputTarget(&pane);
    // 16 degrees about z and a move of (4, -8, 2), then the cap at rest.
    FakeMouse::get().reset({ MousePoll{ vectorC3d(4, -8, 2), vectorC3d(0, 0, 1), 16, {} } });
    hub()->enableDevice(PInputDevicesGlobal::SpaceMouse, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.received.size() >= 2; }));
    QTest::qWait(200); // a cap at rest sends nothing
    ASSERT_EQ(pane.received.size(), 2);

    Matrix4X4C rotation;
    rotation.rotate(0, 0, -1);
    EXPECT_EQ(pane.received.at(0).kind, ReceivedView::Rotation);
    EXPECT_FALSE(pane.received.at(0).absolute);
    EXPECT_TRUE(pane.received.at(0).matrix.isEqual(rotation, 1e-12));
    EXPECT_EQ(pane.received.at(1).kind, ReceivedView::Translation);
    EXPECT_NEAR(pane.received.at(1).matrix(0, 3), 1.0, 1e-12);
    EXPECT_NEAR(pane.received.at(1).matrix(1, 3), -2.0, 1e-12);
    EXPECT_NEAR(pane.received.at(1).matrix(2, 3), 0.5, 1e-12);
    EXPECT_TRUE(pane.received.at(1).onGuiThread);
    unregisterInputTarget(&pane);
}

TEST_F(SpaceMouseTest, AHeldResetKeyResetsOnce)
{
    FakePane pane;
    registerInputTarget(&pane);
    const MousePoll held{ vectorC3d(), vectorC3d(0, 0, 1), 0, { 4 } };
    const MousePoll released;
    const MousePoll otherKey{ vectorC3d(), vectorC3d(0, 0, 1), 0, { 15, 2 } };
    FakeMouse::get().reset({ held, held, held, held, released, held, otherKey, otherKey });
    hub()->enableDevice(PInputDevicesGlobal::SpaceMouse, true);
    ASSERT_TRUE(QTest::qWaitFor([] { return FakeMouse::get().pollsDone() == 8; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.count(ReceivedView::Reset) >= 3; }));
    QTest::qWait(100);
    EXPECT_EQ(pane.received.size(), 3);
    unregisterInputTarget(&pane);
}

TEST_F(SpaceMouseTest, SwitchingOnTwiceStartsOneThreadAndOffStopsIt)
{
    FakeMouse::get().reset({});
    hub()->enableDevice(PInputDevicesGlobal::SpaceMouse, false); // not running: nothing
    EXPECT_FALSE(hub()->isDeviceRunning(PInputDevicesGlobal::SpaceMouse));
    enableInputDevice(PInputDevicesGlobal::SpaceMouse, true);
    enableInputDevice(PInputDevicesGlobal::SpaceMouse, true);
    ASSERT_TRUE(QTest::qWaitFor([] { return FakeMouse::get().created >= 1; }));
    QTest::qWait(100);
    EXPECT_EQ(FakeMouse::get().created, 1);
    EXPECT_TRUE(hub()->isDeviceRunning(PInputDevicesGlobal::SpaceMouse));
    enableInputDevice(2, false); // other kinds are not switched here
    EXPECT_TRUE(hub()->isDeviceRunning(PInputDevicesGlobal::SpaceMouse));

    QElapsedTimer clock;
    clock.start();
    enableInputDevice(PInputDevicesGlobal::SpaceMouse, false);
    EXPECT_FALSE(hub()->isDeviceRunning(PInputDevicesGlobal::SpaceMouse));
    EXPECT_LT(clock.elapsed(), 500);
}

TEST_F(SpaceMouseTest, WithoutDriverOrDeviceTheThreadEndsAtOnce)
{
    FakePane pane;
    registerInputTarget(&pane);
    struct Case {
        const char *what;
        PSpaceMouseDeviceFactory factory;
        bool present;
        bool connects;
        bool failKeys;
    };
    const Case cases[] = {
        { "no driver", &noDriver, true, true, false },
        { "no device object", &createFakeMouse, false, true, false },
        { "no device to connect to", &createFakeMouse, true, false, false },
        { "a failing key poll", &createFakeMouse, true, true, true },
        // No 3D mouse driver is installed on the test machines.
        { "the system's driver", nullptr, true, true, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeMouse &m = FakeMouse::get();
        m.reset({ MousePoll{ vectorC3d(1, 1, 1), vectorC3d(1, 0, 0), 16, { 4 } } });
        m.present = c.present;
        m.connects = c.connects;
        m.failKeys = c.failKeys;
        QSpaceMouseThread::setDeviceFactory(c.factory);
        hub()->enableDevice(PInputDevicesGlobal::SpaceMouse, true);
        EXPECT_TRUE(QTest::qWaitFor([] { return !hub()->isDeviceRunning(PInputDevicesGlobal::SpaceMouse); }, 3000));
        QCoreApplication::processEvents();
        EXPECT_TRUE(pane.received.isEmpty());
    }
    unregisterInputTarget(&pane);
}
