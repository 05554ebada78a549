#include "zApp/migrate/zdlist.h"
#include "zApp/migrate/zevent.h"
#include "zApp/migrate/znotify.h"
#include "zApp/migrate/ztimer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Stand-ins for windows: nodes compare them by address only.
zWindow *const windowA = reinterpret_cast<zWindow *>(0x1000);
zWindow *const windowB = reinterpret_cast<zWindow *>(0x2000);

struct Calls {
    std::vector<int> seen;
};

template <int Tag, int Result>
int record(void *receiver, zEvent *)
{
    static_cast<Calls *>(receiver)->seen.push_back(Tag);
    return Result;
}

zEvent commandEvent(zWindow *window, int id, int code)
{
    zEvent e(zEvent::WM_COMMAND, window);
    e.wParam = zEvent::packPair(id, code);
    return e;
}

// Runs the event loop until the predicate holds or a second has passed.
template <class Pred>
bool spinUntil(Pred pred)
{
    QElapsedTimer clock;
    clock.start();
    while (!pred() && clock.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return pred();
}

void flushDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

TEST(zNotifyNode, MatchesTable)
{
    Calls calls;
    zNotifyNode anyId(record<1, 1>, &calls, zEvent::WM_COMMAND, windowA);
    zNotifyNode oneId(42, record<2, 1>, &calls, zEvent::WM_COMMAND);
    zCtrlNotifyNode ctrl(42, windowB, 1, record<3, 1>, &calls);
    EXPECT_EQ(anyId.idLow, 0);
    EXPECT_EQ(anyId.idHigh, 0xFFFF);
    EXPECT_EQ(ctrl.message, int(zEvent::WM_COMMAND));
    EXPECT_EQ(ctrl.source, nullptr);

    struct Case {
        const char *what;
        zEvent event;
        int anyId, oneId, ctrl;
    };
    zEvent other(zEvent::WM_ENABLE, windowA);
    other.wParam = 42;
    const Case cases[] = {
        {"id 0 from A", commandEvent(windowA, 0, 0), 1, 0, 0},
        {"id 0xFFFF from A, code set", commandEvent(windowA, 0xFFFF, 0x300), 1, 0, 0},
        {"id 42 from A", commandEvent(windowA, 42, 1), 1, 1, 0},
        {"id 42 code 1 from B", commandEvent(windowB, 42, 1), 0, 1, 1},
        {"id 42 code 0 from B", commandEvent(windowB, 42, 0), 0, 1, 0},
        {"id 43 code 1 from B", commandEvent(windowB, 43, 1), 0, 0, 0},
        {"other message", other, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(anyId.matches(c.event), c.anyId);
        EXPECT_EQ(oneId.matches(c.event), c.oneId);
        EXPECT_EQ(ctrl.matches(c.event), c.ctrl);
    }
}

TEST(zNotifyNode, CallUsesTheChosenHandler)
{
    Calls calls;
    zNotifyNode node(7, record<1, 1>, &calls, zEvent::WM_COMMAND);
    EXPECT_EQ(node.useAltHandler, 0);
    EXPECT_EQ(node.altHandler, nullptr);
    zEvent e = commandEvent(nullptr, 7, 0);
    EXPECT_EQ(node.call(&e), 1);
    node.altHandler = record<2, 0>;
    node.useAltHandler = 1;
    EXPECT_EQ(node.call(&e), 0);
    EXPECT_EQ(calls.seen, (std::vector<int>{1, 2}));

    EXPECT_TRUE(node.isFor(&calls, record<1, 1>));
    EXPECT_FALSE(node.isFor(&calls, record<2, 0>));
    EXPECT_FALSE(node.isFor(nullptr, record<1, 1>));
}

namespace {

// A handler that takes its own node off the list while the list is walked.
struct SelfRemover {
    zTDList<zNotifyNode> *list = nullptr;
    zNotifyNode *node = nullptr;
    Calls *calls = nullptr;
    static int handle(void *receiver, zEvent *)
    {
        auto *self = static_cast<SelfRemover *>(receiver);
        self->calls->seen.push_back(9);
        zTDListIter<zNotifyNode> it(*self->list);
        while (zNotifyNode *n = it.next()) {
            if (n == self->node) {
                it.remove();
                delete n;
                break;
            }
        }
        return 0;
    }
};

} // namespace

TEST(zNotifyNode, WalkGoesOnPastUnhandledAndSurvivesSelfRemoval)
{
    Calls calls;
    zTDList<zNotifyNode> list;
    SelfRemover remover;
    remover.list = &list;
    remover.calls = &calls;
    // Registered last, offered first.
    list.addFirst(new zNotifyNode(record<3, 1>, &calls, zEvent::WM_COMMAND, nullptr));
    list.addFirst(new zNotifyNode(record<2, 0>, &calls, zEvent::WM_COMMAND, nullptr));
    remover.node = new zNotifyNode(SelfRemover::handle, &remover, zEvent::WM_COMMAND, nullptr);
    list.addFirst(remover.node);

    auto walk = [&list](zEvent *e) {
        zTDListIter<zNotifyNode> it(list);
        while (zNotifyNode *n = it.next()) {
            if (n->matches(*e) && n->call(e))
                return 1;
        }
        return 0;
    };
    zEvent e = commandEvent(nullptr, 1, 0);
    EXPECT_EQ(walk(&e), 1);
    EXPECT_EQ(walk(&e), 1);
    // The remover ran once and went; the unhandling node passed on twice.
    EXPECT_EQ(calls.seen, (std::vector<int>{9, 2, 3, 2, 3}));

    while (zNotifyNode *n = list.removeFirst())
        delete n;
}

namespace {

struct Target {
    int fired = 0;
    zTimer *deleteAt = nullptr;
    int deleteAfter = 0;
    static void callback(void *t)
    {
        auto *self = static_cast<Target *>(t);
        if (++self->fired == self->deleteAfter) {
            delete self->deleteAt;
            self->deleteAt = nullptr;
        }
    }
};

} // namespace

TEST(zTimer, OneShotAndRepeatingSetUp)
{
    Target t;
    zOneShotTimer once(&t, Target::callback, 250);
    EXPECT_TRUE(once.timer()->isSingleShot());
    EXPECT_EQ(once.timer()->interval(), 250);
    EXPECT_TRUE(once.timer()->isActive());
    EXPECT_STREQ(once.metaObject()->className(), "zOneShotTimer");
    EXPECT_STREQ(once.metaObject()->superClass()->className(), "zTimer");

    zTimer repeating(&t, Target::callback, 40);
    EXPECT_FALSE(repeating.timer()->isSingleShot());
    EXPECT_TRUE(repeating.timer()->isActive());
}

TEST(zTimer, UpdateIsEmittedBeforeTheCallbackAndANullCallbackOnlyEmits)
{
    std::vector<int> order;
    Target t;
    zOneShotTimer with(&t, Target::callback, 100000);
    QObject::connect(&with, &zTimer::update, [&] { order.push_back(t.fired); });
    with.onTimerUpdate();
    EXPECT_EQ(order, (std::vector<int>{0}));
    EXPECT_EQ(t.fired, 1);

    int updates = 0;
    zOneShotTimer without(&t, nullptr, 100000);
    QObject::connect(&without, &zTimer::update, [&] { ++updates; });
    without.onTimerUpdate();
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(t.fired, 1);
}

TEST(zTimer, FiresThroughTheEventLoop)
{
    Target once;
    {
        zOneShotTimer timer(&once, Target::callback, 0);
        ASSERT_TRUE(spinUntil([&] { return once.fired == 1; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(once.fired, 1);
        EXPECT_FALSE(timer.timer()->isActive());
    }

    // A repeating timer that its own callback deletes stops at once.
    Target repeating;
    repeating.deleteAfter = 3;
    repeating.deleteAt = new zTimer(&repeating, Target::callback, 0);
    ASSERT_TRUE(spinUntil([&] { return repeating.fired >= 3; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(repeating.fired, 3);
    EXPECT_EQ(repeating.deleteAt, nullptr);
    flushDeferredDeletes();
}
