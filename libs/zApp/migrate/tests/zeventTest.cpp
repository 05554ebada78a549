#include "zApp/migrate/zsizer.h"
#include "zApp/migrate/zwindow.h"
#include "zApp/migrate/zwindow_p.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QUrl>
#include <QWheelEvent>
#include <QWidget>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

// Sees every built record before dispatch and answers with a fixed result.
class TranslatingWindow : public zWindow
{
public:
    TranslatingWindow() : zWindow(nullptr, new zSizer, 0) { attachWidget(new QWidget); }

    int dispatchEvent(zEvent *e) override
    {
        records.append(*e);
        types.append(e->qEvent ? int(e->qEvent->type()) : -1);
        return answer;
    }
    bool dropFiles(const QStringList &paths) override
    {
        dropped = paths;
        return acceptDrop;
    }
    void invalidateSizeHints() override
    {
        ++invalidations;
        zWindow::invalidateSizeHints();
    }
    bool qEventProc(QEvent *event) override
    {
        if (int(event->type()) == 201)
            ++relayouts;
        return zWindow::qEventProc(event);
    }

    QList<zEvent> records;
    QList<int> types;
    QStringList dropped;
    int answer = 1;
    bool acceptDrop = true;
    int invalidations = 0;
    int relayouts = 0;
};

const QPointF kPos(5, 6);

} // namespace

TEST(zEvent, QtEventsMapToMessages)
{
    struct Case {
        const char *name;
        std::function<QEvent *()> make;
        int message;
        int lParam;
        bool consumed; // with a handler that answers non-zero
    };
    const Case cases[] = {
        {"left press", [] { return new QMouseEvent(QEvent::MouseButtonPress, kPos, kPos, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier); }, 513, 0, true},
        {"right release", [] { return new QMouseEvent(QEvent::MouseButtonRelease, kPos, kPos, Qt::RightButton, Qt::NoButton, Qt::NoModifier); }, 517, 0, true},
        {"left double", [] { return new QMouseEvent(QEvent::MouseButtonDblClick, kPos, kPos, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier); }, 515, 0, true},
        {"middle press", [] { return new QMouseEvent(QEvent::MouseButtonPress, kPos, kPos, Qt::MiddleButton, Qt::MiddleButton, Qt::NoModifier); }, 519, 0, true},
        {"extra release", [] { return new QMouseEvent(QEvent::MouseButtonRelease, kPos, kPos, Qt::BackButton, Qt::NoButton, Qt::NoModifier); }, 513, 0, true},
        {"move", [] { return new QMouseEvent(QEvent::MouseMove, kPos, kPos, Qt::NoButton, Qt::NoButton, Qt::NoModifier); }, 512, 0, true},
        {"key up", [] { return new QKeyEvent(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")); }, 257, 0, true},
        {"focus in", [] { return new QFocusEvent(QEvent::FocusIn); }, 7, 0, false},
        {"focus out", [] { return new QFocusEvent(QEvent::FocusOut); }, 8, 0, false},
        {"enter", [] { return new QEnterEvent(kPos, kPos, kPos); }, 4122, 0, true},
        {"leave", [] { return new QEvent(QEvent::Leave); }, 4123, 0, true},
        {"paint", [] { return new QPaintEvent(QRect(0, 0, 4, 4)); }, 15, 0, true},
        {"move to negative", [] { return new QMoveEvent(QPoint(-3, 70), QPoint()); }, 3, (70 << 16) | 0xFFFD, true},
        {"resize", [] { return new QResizeEvent(QSize(640, 480), QSize()); }, 5, (480 << 16) | 640, true},
        {"resize to nothing", [] { return new QResizeEvent(QSize(0, 0), QSize(4, 4)); }, 5, 0, true},
        {"wheel", [] { return new QWheelEvent(kPos, kPos, QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false); }, 522, 0, true},
    };
    for (const Case &c : cases) {
        TranslatingWindow w;
        std::unique_ptr<QEvent> ev(c.make());
        EXPECT_EQ(w.qEventProc(ev.get()), c.consumed) << c.name;
        ASSERT_EQ(w.records.size(), 1) << c.name;
        const zEvent &r = w.records.first();
        EXPECT_EQ(r.message, c.message) << c.name;
        EXPECT_EQ(r.lParam, c.lParam) << c.name;
        EXPECT_EQ(r.wParam, 0) << c.name;
        EXPECT_EQ(r.window, &w) << c.name;
        EXPECT_EQ(w.types.first(), int(ev->type())) << c.name; // the Qt event is wrapped

        // A handler answering 0 leaves every event to Qt.
        w.answer = 0;
        EXPECT_FALSE(w.qEventProc(ev.get())) << c.name;
    }

    // Events outside the table are left alone and build no record.
    TranslatingWindow w;
    QEvent hide(QEvent::Hide);
    EXPECT_FALSE(w.qEventProc(&hide));
    EXPECT_TRUE(w.records.isEmpty());
}

TEST(zEvent, AccessorsReadTheWrappedEvent)
{
    QMouseEvent drag(QEvent::MouseMove, QPointF(7, 9), QPointF(7, 9), Qt::NoButton, Qt::RightButton | Qt::MiddleButton,
                     Qt::ShiftModifier);
    zEvent move(nullptr, &drag);
    EXPECT_EQ(move.mouseEventPos(), zPoint(7, 9));
    EXPECT_EQ(move.firstHeldButton(), 2);
    EXPECT_TRUE(move.isButtonHeld(3));
    EXPECT_FALSE(move.isButtonHeld(1));
    EXPECT_FALSE(move.isButtonHeld(4));
    EXPECT_EQ(move.buttonIndex(), -1);
    EXPECT_TRUE(move.isShiftDown());
    EXPECT_FALSE(move.isControlDown());

    QMouseEvent dbl(QEvent::MouseButtonDblClick, kPos, kPos, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    zEvent click(nullptr, &dbl);
    EXPECT_TRUE(click.isDoubleClick());
    EXPECT_TRUE(click.isButton(2));
    EXPECT_FALSE(click.isButton(1));

    QKeyEvent ctrlArrow(QEvent::KeyPress, Qt::Key_Left, Qt::ControlModifier | Qt::AltModifier);
    zEvent arrow(nullptr, &ctrlArrow);
    EXPECT_EQ(arrow.message, zEvent::WM_KEYDOWN);
    EXPECT_EQ(arrow.keyCode(), int(Qt::Key_Left));
    EXPECT_EQ(arrow.keyChar(), 0); // no text
    EXPECT_TRUE(arrow.isControlKey());
    EXPECT_TRUE(arrow.isAltKey());
    EXPECT_FALSE(arrow.isShiftKey());

    QKeyEvent release(QEvent::KeyRelease, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    EXPECT_EQ(zEvent(nullptr, &release).keyChar(), 0);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    EXPECT_EQ(zEvent(nullptr, &press).keyChar(), int('b'));

    QWheelEvent wheel(QPointF(3, 4), QPointF(3, 4), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    zEvent w(nullptr, &wheel);
    EXPECT_EQ(w.wheelDelta(), -240);
    EXPECT_EQ(w.wheelPos(), zPoint(3, 4));

    // Wrong kinds of wrapped events give neutral answers, never a crash.
    QEvent plain(QEvent::Leave);
    zEvent other(nullptr, &plain);
    EXPECT_FALSE(other.isShiftDown());
    EXPECT_FALSE(other.isControlKey());
    EXPECT_EQ(other.keyChar(), 0);
    EXPECT_EQ(other.wheelDelta(), 0);
    EXPECT_EQ(other.firstHeldButton(), -1);
    zEvent none;
    EXPECT_EQ(none.mouseEventPos(), zPoint());
    EXPECT_TRUE(none.isPlainCommand());
}

TEST(zEvent, SynthesisedRecords)
{
    TranslatingWindow owner;
    struct Case {
        const char *name;
        zEvent e;
        int message;
        int wParam;
        int lParam;
        zWindow *window;
    };
    const Case cases[] = {
        {"enable", zEvent::enableEvent(&owner, 0x101), 10, 0x01, 0, &owner},
        {"command", zEvent::command(&owner, 0x12345, 0x300), 273, 0x03002345, 0, &owner},
        {"command without window", zEvent::commandId(9, 2), 273, 0x20009, 0, nullptr},
        {"menu command", zEvent::menuCommand(&owner, 501), 273, 501, 0, &owner},
        {"menu closed", zEvent::menuSelect(&owner, 0, 0x80), 287, int(0xFFFF0000u), 0, &owner},
        {"menu without item", zEvent::menuSelect(nullptr, -1, 0x10), 287, 0x0010FFFF, 0, nullptr},
        {"size", zEvent::sizeEvent(&owner, zSize(70000, 2)), 5, 0, (2 << 16) | (70000 & 0xFFFF), &owner},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.e.message, c.message) << c.name;
        EXPECT_EQ(c.e.wParam, c.wParam) << c.name;
        EXPECT_EQ(c.e.lParam, c.lParam) << c.name;
        EXPECT_EQ(c.e.window, c.window) << c.name;
        EXPECT_EQ(c.e.qEvent, nullptr) << c.name;
    }

    zEvent item = zEvent::menuSelect(&owner, 42, 0x80);
    EXPECT_EQ(item.wParam, 0x0080002A);
    EXPECT_NE(item.lParam, 0); // identifies the menu's owner

    QObject action;
    action.setProperty("menuId", 77);
    zEvent fromAction = zEvent::commandFrom(&action);
    EXPECT_EQ(fromAction.wParam, 77);
    EXPECT_EQ(fromAction.sender, &action);
    action.setProperty("menuId", -4);
    EXPECT_EQ(zEvent::commandFrom(&action).wParam, 0);

    // Positions read back signed, sizes unsigned.
    EXPECT_EQ(zEvent::moveEvent(nullptr, zPoint(-3, -40000)).position(), zPoint(-3, qint16(-40000)));
    EXPECT_EQ(zEvent::sizeEvent(nullptr, zSize(65535, 1)).size(), zSize(65535, 1));
}

TEST(zEvent, DisabledWidgetLeavesMouseToQt)
{
    TranslatingWindow w;
    w.widget()->setEnabled(false);
    QMouseEvent press(QEvent::MouseButtonPress, kPos, kPos, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.widget(), &press);
    QWheelEvent wheel(kPos, kPos, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w.widget(), &wheel);
    EXPECT_TRUE(w.records.isEmpty());

    // Other events of a disabled widget are still translated.
    QResizeEvent resize(QSize(10, 20), QSize());
    QApplication::sendEvent(w.widget(), &resize);
    ASSERT_EQ(w.records.size(), 1);
    EXPECT_EQ(w.records.first().message, zEvent::WM_SIZE);
}

TEST(zEvent, DroppedFilesArriveAsLocalPaths)
{
    TranslatingWindow w;
    QMimeData urls;
    urls.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.vxm")), QUrl(QStringLiteral("https://example.org/b.stl"))});

    QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction | Qt::LinkAction, &urls, Qt::NoButton, Qt::NoModifier);
    EXPECT_TRUE(w.qEventProc(&enter));
    EXPECT_TRUE(enter.isAccepted());

    QDropEvent drop(QPointF(1, 1), Qt::CopyAction | Qt::MoveAction, &urls, Qt::NoButton, Qt::NoModifier);
    drop.setDropAction(Qt::MoveAction);
    EXPECT_TRUE(w.qEventProc(&drop));
    EXPECT_EQ(w.dropped, (QStringList{QStringLiteral("/tmp/a.vxm"), QString()}));
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);

    w.acceptDrop = false;
    QDropEvent refused(QPointF(1, 1), Qt::CopyAction, &urls, Qt::NoButton, Qt::NoModifier);
    EXPECT_FALSE(w.qEventProc(&refused));

    QMimeData text;
    text.setText(QStringLiteral("no files"));
    QDragEnterEvent textEnter(QPoint(1, 1), Qt::CopyAction, &text, Qt::NoButton, Qt::NoModifier);
    EXPECT_FALSE(w.qEventProc(&textEnter));
    w.dropped.clear();
    QDropEvent textDrop(QPointF(1, 1), Qt::CopyAction, &text, Qt::NoButton, Qt::NoModifier);
    EXPECT_FALSE(w.qEventProc(&textDrop));
    EXPECT_TRUE(w.dropped.isEmpty());
}

TEST(zEvent, ChildChangesRelayoutTheTopmostWindowOnce)
{
    TranslatingWindow top;
    auto *middle = new TranslatingWindow;
    middle->setParent(&top);
    auto *leaf = new TranslatingWindow;
    leaf->setParent(middle);

    QEvent show(QEvent::Show);
    EXPECT_FALSE(leaf->qEventProc(&show));
    QEvent layout(QEvent::LayoutRequest);
    EXPECT_FALSE(leaf->qEventProc(&layout));
    EXPECT_EQ(leaf->invalidations, 2);
    EXPECT_EQ(middle->invalidations, 2);
    EXPECT_EQ(top.invalidations, 2);
    EXPECT_EQ(top.relayouts, 0); // posted, not sent
    QCoreApplication::sendPostedEvents(top.widget(), 201);
    EXPECT_EQ(top.relayouts, 2);
    EXPECT_EQ(middle->relayouts, 0);

    // A window without a window ancestor posts nothing.
    TranslatingWindow alone;
    EXPECT_FALSE(alone.qEventProc(&show));
    QCoreApplication::sendPostedEvents(alone.widget(), 201);
    EXPECT_EQ(alone.relayouts, 0);
}

TEST(zEvent, DeferredDeletionOfTheWidgetDeletesBoth)
{
    auto *w = new TranslatingWindow;
    QPointer<zWindow> window(w);
    QPointer<QWidget> widget(w->widget());
    widget->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(widget.isNull());
}
