#include "zApp/migrate/zcontrol.h"
#include "zApp/migrate/zsizer.h"
#include "zApp/migrate/zstyle.h"
#include "zApp/migrate/zwindow.h"
#include "zApp/migrate/zwindow_p.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace zStyle;

namespace {

// Records which handler saw which message.
class RecordingWindow : public zControl
{
public:
    explicit RecordingWindow(QObject *parent = nullptr, unsigned style = 0)
        : zControl(parent, new zSizer(0, 0, 100, 80), style, QString(), 7)
    {
    }

    int mouseButtonDown(zMouseClickEvt *e) override { return record("down", e); }
    int mouseButtonUp(zMouseClickEvt *e) override { return record("up", e); }
    int mouseMove(zEvent *e) override { return record("move", e); }
    int onKey(zEvent *e) override { return record("key", e); }
    int onMouseWheel(zEvent *e) override { return record("wheel", e); }
    int onClose(zEvent *e) override { return record("close", e) ? refuseClose : 0; }
    int onCommand(zEvent *e) override { return record("command", e); }
    int defaultHandler(zEvent *e) override
    {
        defaults.append(e->message);
        return 0;
    }

    int record(const char *what, zEvent *e)
    {
        handled.append(QString::fromLatin1(what));
        messages.append(e->message);
        keyChars.append(e->keyChar());
        lastEvent = *e;
        lastEvent.qEvent = nullptr;
        return handlerResult;
    }

    QStringList handled;
    QList<int> messages;
    QList<int> keyChars;
    QList<int> defaults;
    zEvent lastEvent;
    int handlerResult = 1;
    int refuseClose = 1;
};

struct Receiver {
    QList<QString> calls;
    int result = 1;
};

template <int Tag>
int note(void *receiver, zEvent *e)
{
    Receiver *r = static_cast<Receiver *>(receiver);
    r->calls.append(QStringLiteral("%1:%2:%3").arg(Tag).arg(e->message).arg(e->notifyCode()));
    return r->result;
}

class DenyAll : public zWindow::zEvFilter
{
public:
    bool filterEvent(zWindow *, zEvent *) override
    {
        ++seen;
        return true;
    }
    int seen = 0;
};

} // namespace

TEST(zWindow, StyleBitsOfControls)
{
    struct Case {
        unsigned style;
        unsigned expected;
    } cases[] = {
        {0, WS_TABSTOP | WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN},
        {WS_BORDER, WS_BORDER | WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN},
        {WS_POPUP, WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN},
    };
    for (const Case &c : cases) {
        zControl control(nullptr, new zSizer, c.style, QStringLiteral("x"), 3);
        EXPECT_EQ(control.getStyle(), c.expected) << std::hex << c.style;
        EXPECT_EQ(control.className(), QStringLiteral("CtrlWindowCL"));
        EXPECT_EQ(control.getId(), 3);
        EXPECT_TRUE(control.hasClassBit(zEvH::ClassChildWin));
        EXPECT_TRUE(control.hasClassBit(zEvH::ClassWindow));
    }
}

TEST(zWindow, ParentIsTheWindowOfTheParentWidget)
{
    RecordingWindow parent;
    QWidget *host = new QWidget;
    parent.attachWidget(host);
    EXPECT_EQ(zWindow::findWindow(host), &parent);

    zWindow child(host, new zSizer, 0);
    EXPECT_EQ(zWindow::parentWindow(&child), &parent);

    QObject plain;
    zWindow orphan(&plain, new zSizer, 0);
    EXPECT_EQ(orphan.parent(), nullptr);
    EXPECT_EQ(zWindow::findWindow(&plain), nullptr);
    EXPECT_EQ(orphan.getStyle(), WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
}

TEST(zWindow, QtEventsBecomeMessages)
{
    RecordingWindow w;
    QWidget *widget = new QWidget;
    w.attachWidget(widget);
    const QPointF pos(5, 6);

    QMouseEvent press(QEvent::MouseButtonPress, pos, pos, Qt::RightButton, Qt::RightButton, Qt::ShiftModifier);
    EXPECT_TRUE(QApplication::sendEvent(widget, &press)); // consumed by the handler
    EXPECT_EQ(w.messages.last(), zEvent::WM_RBUTTONDOWN);
    EXPECT_EQ(w.lastEvent.lParam, 0);

    QMouseEvent extra(QEvent::MouseButtonRelease, pos, pos, Qt::ExtraButton1, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &extra);
    EXPECT_EQ(w.handled.last(), QStringLiteral("down")); // extra buttons read as 513
    EXPECT_EQ(w.messages.last(), zEvent::WM_LBUTTONDOWN);

    QMouseEvent dbl(QEvent::MouseButtonDblClick, pos, pos, Qt::MiddleButton, Qt::MiddleButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &dbl);
    EXPECT_EQ(w.messages.last(), zEvent::WM_MBUTTONDBLCLK);

    QKeyEvent keyDown(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(widget, &keyDown);
    EXPECT_EQ(w.messages.last(), zEvent::WM_KEYDOWN);
    EXPECT_EQ(w.keyChars.last(), int('a'));

    // Releases and keys without text never reach onKey.
    const int before = w.handled.size();
    QKeyEvent keyUp(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(widget, &keyUp);
    QKeyEvent arrow(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QApplication::sendEvent(widget, &arrow);
    EXPECT_EQ(w.handled.size(), before);
    EXPECT_EQ(w.defaults.mid(w.defaults.size() - 2), (QList<int>{zEvent::WM_KEYUP, zEvent::WM_KEYDOWN}));

    QWheelEvent wheel(pos, pos, QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
    EXPECT_EQ(w.messages.last(), zEvent::WM_MOUSEWHEEL);
}

TEST(zWindow, EventRecordPacking)
{
    QResizeEvent zero(QSize(0, 0), QSize(10, 10));
    EXPECT_EQ(zEvent(nullptr, &zero).lParam, 0);

    zEvent moved = zEvent::moveEvent(nullptr, zPoint(-3, 70000 % 65536));
    EXPECT_EQ(moved.position(), zPoint(-3, qint16(70000 % 65536)));
    EXPECT_EQ(zPoint::fromPacked(0xFFFF0001u), zPoint(1, -1));

    zEvent sized = zEvent::sizeEvent(nullptr, zSize(640, 480));
    EXPECT_EQ(sized.size(), zSize(640, 480));

    zEvent cmd = zEvent::command(nullptr, 0x12345, 0x300);
    EXPECT_EQ(cmd.commandId(), 0x2345);
    EXPECT_EQ(cmd.notifyCode(), 0x300);
    EXPECT_TRUE(cmd.isPlainCommand());
}

TEST(zWindow, FilterHidesEventFromEverything)
{
    RecordingWindow w;
    Receiver r;
    w.addNotify(&r, note<1>, zEvent::WM_LBUTTONDOWN);
    DenyAll deny;
    w.addEvFilter(&deny);
    w.addEvFilter(&deny);
    zEvent ev(zEvent::WM_LBUTTONDOWN, &w);
    EXPECT_EQ(w.dispatch(&ev), 1);
    EXPECT_EQ(deny.seen, 1);
    EXPECT_TRUE(r.calls.isEmpty());
    EXPECT_TRUE(w.handled.isEmpty());
    EXPECT_EQ(w.removeEvFilter(&deny), 2);
    EXPECT_EQ(w.dispatch(&ev), 1);
    EXPECT_EQ(r.calls.size(), 1);
}

TEST(zWindow, NotifyListOrderAndFallThrough)
{
    RecordingWindow w;
    Receiver first, second;
    w.addNotify(&first, note<1>, zEvent::WM_LBUTTONDOWN);
    w.addNotify(&second, note<2>, zEvent::WM_LBUTTONDOWN);
    EXPECT_EQ(w.notifyMask() & 0x100, 0x100u);

    // The node registered last is asked first and wins.
    zEvent ev(zEvent::WM_LBUTTONDBLCLK, &w);
    ev.message = zEvent::WM_LBUTTONDOWN;
    w.dispatch(&ev);
    EXPECT_EQ(second.calls.size(), 1);
    EXPECT_TRUE(first.calls.isEmpty());
    EXPECT_TRUE(w.handled.isEmpty());

    // A handler answering 0 lets the walk and then the window's handler go on.
    second.result = 0;
    first.result = 0;
    w.dispatch(&ev);
    EXPECT_EQ(first.calls.size(), 1);
    EXPECT_EQ(w.handled, QStringList{QStringLiteral("down")});

    w.removeNotify(&second, note<2>, zEvent::WM_LBUTTONDOWN);
    w.removeNotify(&second, note<2>, zEvent::WM_LBUTTONDOWN); // not registered: nothing
    first.result = 1;
    w.dispatch(&ev);
    EXPECT_EQ(second.calls.size(), 2);
    EXPECT_EQ(first.calls.size(), 2);

    // Registering focus-lost alone sets no mask bit.
    RecordingWindow other;
    other.addNotify(&first, note<3>, zEvent::WM_KILLFOCUS);
    EXPECT_EQ(other.notifyMask(), 0u);
}

TEST(zWindow, CommandsReachControlNodesFirst)
{
    RecordingWindow w;
    Receiver ctrl, plain;
    w.addNotify(&plain, note<1>, zEvent::WM_COMMAND);
    w.addClickedNotify(&ctrl, note<2>);
    w.addCtrlNotify(&ctrl, note<3>, zEvent::NotifySelChange);

    zEvent click = zEvent::command(&w, 7, zEvent::NotifyClicked);
    EXPECT_EQ(w.dispatch(&click), 1);
    EXPECT_EQ(ctrl.calls, QList<QString>{QStringLiteral("2:273:0")});
    EXPECT_TRUE(plain.calls.isEmpty());

    // With a code, a command never reaches the plain list.
    ctrl.result = 0;
    zEvent change = zEvent::command(&w, 7, zEvent::NotifyChange);
    w.dispatch(&change);
    EXPECT_TRUE(plain.calls.isEmpty());
    EXPECT_EQ(w.handled.last(), QStringLiteral("command"));

    // A plain command passes the control nodes on to the plain list.
    w.dispatch(&click);
    EXPECT_EQ(plain.calls.size(), 1);

    w.removeClickedNotify(&ctrl, note<2>);
    ctrl.calls.clear();
    w.dispatch(&click);
    EXPECT_TRUE(ctrl.calls.isEmpty());
}

TEST(zWindow, HandlerMayUnregisterAndDeleteTheWindow)
{
    auto *w = new RecordingWindow;
    QPointer<zWindow> guard(w);
    struct Killer {
        RecordingWindow *w;
        int calls = 0;
    } killer{w};
    auto kill = [](void *receiver, zEvent *) -> int {
        Killer *k = static_cast<Killer *>(receiver);
        ++k->calls;
        delete k->w;
        return 0; // not handled: dispatch must still stop
    };
    Receiver later;
    w->addNotify(&later, note<1>, zEvent::WM_MOUSEMOVE);
    w->addNotify(&killer, kill, zEvent::WM_MOUSEMOVE);
    zEvent ev(zEvent::WM_MOUSEMOVE, w);
    EXPECT_EQ(w->dispatch(&ev), 0);
    EXPECT_EQ(killer.calls, 1);
    EXPECT_TRUE(guard.isNull());
    EXPECT_TRUE(later.calls.isEmpty());
}

TEST(zWindow, DestroyNotifyAndChildrenGoFirst)
{
    auto *parent = new RecordingWindow;
    QWidget *host = new QWidget;
    parent->attachWidget(host);
    QPointer<zWindow> child = new zWindow(host, new zSizer, 0);
    Receiver r;
    parent->addDestroyNotify(&r, note<9>);
    QPointer<QWidget> hostGuard(host);
    delete parent;
    EXPECT_EQ(r.calls, QList<QString>{QStringLiteral("9:2559:0")});
    EXPECT_TRUE(child.isNull());
    // The widget goes later, through deferred deletion.
    EXPECT_FALSE(hostGuard.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(hostGuard.isNull());
}

TEST(zWindow, DeletingTheWidgetDeletesTheWindow)
{
    auto *w = new RecordingWindow;
    QPointer<zWindow> guard(w);
    QWidget *widget = new QWidget;
    w->attachWidget(widget);
    delete widget;
    EXPECT_TRUE(guard.isNull());
}

TEST(zWindow, AttachWidgetReplacesAndDeletesTheOldOne)
{
    RecordingWindow w;
    QPointer<QWidget> first = new QWidget;
    w.attachWidget(first);
    QWidget *second = new QWidget;
    w.attachWidget(second);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(w.widget(), second);
    EXPECT_EQ(zWindow::findWindow(second), &w);
    // The sizer's rectangle reaches the new widget.
    EXPECT_EQ(second->geometry(), QRect(0, 0, 100, 80));
    EXPECT_TRUE(second->testAttribute(Qt::WA_MouseTracking));
}

TEST(zWindow, CloseIsRefusedOrDeletesTheWindow)
{
    RecordingWindow keeper;
    QWidget *widget = new QWidget;
    keeper.attachWidget(widget);
    widget->show();
    EXPECT_FALSE(widget->close());
    EXPECT_TRUE(widget->isVisible());

    auto *goner = new RecordingWindow;
    goner->refuseClose = 0;
    QPointer<zWindow> guard(goner);
    QWidget *other = new QWidget;
    goner->attachWidget(other);
    goner->setDeleteOnClose(true);
    other->show();
    other->close();
    EXPECT_TRUE(guard.isNull());
}

TEST(zWindow, WidgetSignalsBecomeCommands)
{
    RecordingWindow parent;
    parent.attachWidget(new QWidget);

    zControl button(parent.widget(), new zSizer, 0, QStringLiteral("OK"), 11);
    QPushButton *pb = new QPushButton(parent.widget());
    button.attachWidget(pb);
    Receiver r;
    button.addClickedNotify(&r, note<1>);
    pb->click();
    EXPECT_EQ(r.calls, QList<QString>{QStringLiteral("1:273:0")});

    zControl edit(parent.widget(), new zSizer, ES_UPPERCASE | ES_LOWERCASE, QString(), 12);
    QLineEdit *le = new QLineEdit(parent.widget());
    edit.attachWidget(le);
    Receiver changes;
    edit.addCtrlNotify(&changes, note<2>, zEvent::NotifyChange);
    QTest::keyClicks(le, QStringLiteral("abc"));
    EXPECT_EQ(le->text(), QStringLiteral("ABC"));
    EXPECT_EQ(edit.getText(), QStringLiteral("ABC"));
    EXPECT_EQ(changes.calls.size(), 3);

    zControl combo(parent.widget(), new zSizer, 0, QString(), 13);
    QComboBox *cb = new QComboBox(parent.widget());
    cb->addItems({QStringLiteral("a"), QStringLiteral("b")});
    combo.attachWidget(cb);
    Receiver sel;
    combo.addCtrlNotify(&sel, note<3>, zEvent::NotifySelChange);
    cb->setCurrentIndex(1);
    EXPECT_EQ(sel.calls, QList<QString>{QStringLiteral("3:273:1")});
}

TEST(zWindow, ControlTextUsesWidgetProperties)
{
    zControl control(nullptr, new zSizer, 0, QString(), 1);
    EXPECT_EQ(control.getText(), QString()); // no widget yet
    control.setText(QStringLiteral("x"));
    QLineEdit *le = new QLineEdit;
    control.attachWidget(le);
    control.setText(QStringLiteral("hello"));
    EXPECT_EQ(le->text(), QStringLiteral("hello"));
}

TEST(zWindow, PostedNotificationArrivesLater)
{
    RecordingWindow w;
    w.attachWidget(new QWidget);
    w.postNotify(0x42);
    EXPECT_TRUE(w.handled.isEmpty());
    QCoreApplication::processEvents();
    ASSERT_EQ(w.handled, QStringList{QStringLiteral("command")});
    EXPECT_EQ(w.lastEvent.commandId(), 7);
    EXPECT_EQ(w.lastEvent.notifyCode(), 0x42);
}

TEST(zWindow, EnableAndDisableDispatchEnableMessages)
{
    RecordingWindow w;
    w.attachWidget(new QWidget);
    Receiver r;
    w.addNotify(&r, note<4>, zEvent::WM_ENABLE);
    w.disable();
    EXPECT_TRUE(w.getStyle() & WS_DISABLED);
    EXPECT_FALSE(w.isEnabled());
    w.enable();
    EXPECT_FALSE(w.getStyle() & WS_DISABLED);
    ASSERT_EQ(r.calls.size(), 2);
}

TEST(zSizer, TreeAndWindowGeometry)
{
    zSizer *root = zRefAcquire(new zSizer(0, 0, 400, 300));
    zSizer *child = new zSizer(10, 20, 30, 40, root);
    EXPECT_EQ(child->parentSizer(), root);
    EXPECT_EQ(root->getChildCount(), 1u);
    EXPECT_EQ(child->refCount, 1);

    RecordingWindow w;
    QWidget *widget = new QWidget;
    w.attachWidget(widget);
    const zRect target(zPoint(5, 6), zSize(70, 50));
    w.sizer()->update(&target);
    EXPECT_EQ(widget->geometry(), QRect(5, 6, 70, 50));

    zSizer unset;
    EXPECT_FALSE(unset.hasRect());
    EXPECT_TRUE(child->hasRect());
    zRefDrop(root); // deletes the child with it (ASan checks)
}

TEST(zWindow, NodesRemovedDuringTheWalkAreSkipped)
{
    RecordingWindow w;
    w.handlerResult = 0;
    struct Remover {
        RecordingWindow *w;
        Receiver *victim;
        int calls = 0;
    };
    Receiver victim;
    victim.result = 0;
    Remover remover{&w, &victim};
    auto removeOther = [](void *receiver, zEvent *) -> int {
        Remover *r = static_cast<Remover *>(receiver);
        ++r->calls;
        r->w->removeNotify(r->victim, note<1>, zEvent::WM_MOUSEMOVE);
        return 0;
    };
    w.addNotify(&victim, note<1>, zEvent::WM_MOUSEMOVE);
    w.addNotify(&remover, removeOther, zEvent::WM_MOUSEMOVE); // asked first
    zEvent ev(zEvent::WM_MOUSEMOVE, &w);
    EXPECT_EQ(w.dispatch(&ev), 0);
    EXPECT_EQ(remover.calls, 1);
    EXPECT_TRUE(victim.calls.isEmpty());
    EXPECT_EQ(w.handled, QStringList{QStringLiteral("move")});

    // A node that removes itself is gone for the next event.
    struct Self {
        RecordingWindow *w;
        int calls = 0;
    } self{&w};
    struct OnceHandler {
        static int call(void *receiver, zEvent *)
        {
            Self *s = static_cast<Self *>(receiver);
            ++s->calls;
            s->w->removeNotify(s, &OnceHandler::call, zEvent::WM_KEYDOWN);
            return 1;
        }
    };
    w.addNotify(&self, &OnceHandler::call, zEvent::WM_KEYDOWN);
    zEvent key(zEvent::WM_KEYDOWN, &w);
    EXPECT_EQ(w.dispatch(&key), 1);
    EXPECT_EQ(w.dispatch(&key), 0); // no character: default handler
    EXPECT_EQ(self.calls, 1);
}

TEST(zWindow, DispatchBranchesWithoutHandlers)
{
    RecordingWindow w;
    w.attachWidget(new QWidget);

    // Moves and sizes during a style update reach nobody, not even the
    // default handler.
    w.windowPrivate()->inStyleUpdate = true;
    zEvent size = zEvent::sizeEvent(&w, zSize(30, 40));
    zEvent move = zEvent::moveEvent(&w, zPoint(3, 4));
    EXPECT_EQ(w.dispatch(&size), 0);
    EXPECT_EQ(w.dispatch(&move), 0);
    EXPECT_TRUE(w.defaults.isEmpty());
    w.windowPrivate()->inStyleUpdate = false;
    w.dispatch(&move);
    EXPECT_EQ(w.sizer()->getPosition(), zPoint(3, 4));

    // Paint without a drawing surface: the default handler only.
    zEvent paint(zEvent::WM_PAINT, &w);
    EXPECT_EQ(w.dispatch(&paint), 0);
    EXPECT_EQ(w.defaults.last(), zEvent::WM_PAINT);

    // Focus changes are first offered as control notifications.
    Receiver focus;
    w.addCtrlNotify(&focus, note<5>, zEvent::NotifyKillFocus);
    zEvent lost(zEvent::WM_KILLFOCUS, &w);
    EXPECT_EQ(w.dispatch(&lost), 1);
    EXPECT_EQ(focus.calls, QList<QString>{QStringLiteral("5:273:512")});

    // The wheel never passes the notify list; MDI activation goes straight
    // to the default handler; unknown messages only to the list.
    Receiver any;
    w.addNotify(&any, note<6>, zEvent::WM_MOUSEWHEEL);
    w.addNotify(&any, note<7>, 1234);
    w.handlerResult = 0;
    zEvent wheel(zEvent::WM_MOUSEWHEEL, &w);
    w.dispatch(&wheel);
    zEvent mdi(zEvent::WM_MDIACTIVATE, &w);
    EXPECT_EQ(w.dispatch(&mdi), 0);
    EXPECT_EQ(w.defaults.last(), zEvent::WM_MDIACTIVATE);
    zEvent custom(1234, &w);
    EXPECT_EQ(w.dispatch(&custom), 1);
    EXPECT_EQ(any.calls, QList<QString>{QStringLiteral("7:1234:0")});
}

TEST(zWindow, ObjectNameAndFocusChild)
{
    RecordingWindow w;
    QWidget *widget = new QWidget;
    w.attachWidget(widget);

    struct StyleCounter : QObject {
        int changes = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::StyleChange)
                ++changes;
            return false;
        }
    } counter;
    widget->installEventFilter(&counter);
    w.setObjectName(QStringLiteral("pane"));
    EXPECT_EQ(widget->objectName(), QStringLiteral("pane"));
    EXPECT_GE(counter.changes, 1);
    const int changes = counter.changes;
    w.setObjectName(QStringLiteral("pane"));
    EXPECT_EQ(counter.changes, changes);

    EXPECT_EQ(w.focusChild(&w), 0);
    zControl child(widget, new zSizer, 0, QString(), 8);
    child.attachWidget(new QLineEdit(widget));
    EXPECT_EQ(w.focusChild(&child), 1);
}

TEST(zWindow, MainWindowWidgetIsUsedNotOwned)
{
    QPointer<QMainWindow> main = new QMainWindow;
    auto *w = new RecordingWindow;
    w->attachWidget(new QWidget);
    w->windowPrivate()->mainWindowWidget = main.data();
    EXPECT_EQ(w->mainWindow(), main.data());
    w->setObjectName(QStringLiteral("frame"));
    EXPECT_EQ(main->objectName(), QStringLiteral("frame"));
    delete w;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(main.isNull());

    // Replacing the widgets does delete it.
    RecordingWindow other;
    other.attachWidget(new QWidget);
    other.windowPrivate()->mainWindowWidget = main.data();
    other.attachWidget(new QWidget);
    EXPECT_EQ(other.mainWindow(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(main.isNull());
}
