#include "zApp/migrate/zevent.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QVariant>
#include <QWheelEvent>

namespace {

int mouseClickMessage(const QMouseEvent *e)
{
    int base;
    switch (e->button()) {
    case Qt::LeftButton:
        base = zEvent::WM_LBUTTONDOWN;
        break;
    case Qt::RightButton:
        base = zEvent::WM_RBUTTONDOWN;
        break;
    case Qt::MiddleButton:
        base = zEvent::WM_MBUTTONDOWN;
        break;
    default:
        // Extra buttons have no message of their own.
        return zEvent::WM_LBUTTONDOWN;
    }
    switch (e->type()) {
    case QEvent::MouseButtonRelease:
        return base + 1;
    case QEvent::MouseButtonDblClick:
        return base + 2;
    default:
        return base;
    }
}

const QInputEvent *inputEvent(const QEvent *e)
{
    return e ? dynamic_cast<const QInputEvent *>(e) : nullptr;
}

const QKeyEvent *keyEvent(const QEvent *e)
{
    if (!e || (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease))
        return nullptr;
    return static_cast<const QKeyEvent *>(e);
}

const QMouseEvent *mouseEvent(const QEvent *e)
{
    return e ? dynamic_cast<const QMouseEvent *>(e) : nullptr;
}

int buttonToIndex(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 2;
    case Qt::MiddleButton:
        return 3;
    default:
        return -1;
    }
}

Qt::MouseButton indexToButton(int index)
{
    switch (index) {
    case 1:
        return Qt::LeftButton;
    case 2:
        return Qt::RightButton;
    case 3:
        return Qt::MiddleButton;
    default:
        return Qt::NoButton;
    }
}

} // namespace

zEvent::zEvent(int message, zWindow *window, QEvent *qEvent) : qEvent(qEvent), window(window), message(message) {}

zEvent::zEvent(zWindow *window, QEvent *qEvent) : qEvent(qEvent), window(window)
{
    if (!qEvent)
        return;
    switch (qEvent->type()) {
    case QEvent::Paint:
        message = WM_PAINT;
        break;
    case QEvent::Close:
        message = WM_CLOSE;
        break;
    case QEvent::Enter:
        message = ZM_MOUSEENTER;
        break;
    case QEvent::Leave:
        message = ZM_MOUSELEAVE;
        break;
    case QEvent::MouseMove:
        message = WM_MOUSEMOVE;
        break;
    case QEvent::Wheel:
        message = WM_MOUSEWHEEL;
        break;
    case QEvent::KeyPress:
        message = WM_KEYDOWN;
        break;
    case QEvent::KeyRelease:
        message = WM_KEYUP;
        break;
    case QEvent::FocusIn:
        message = WM_SETFOCUS;
        break;
    case QEvent::FocusOut:
        message = WM_KILLFOCUS;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        message = mouseClickMessage(static_cast<QMouseEvent *>(qEvent));
        break;
    case QEvent::Resize: {
        const QSize s = static_cast<QResizeEvent *>(qEvent)->size();
        message = WM_SIZE;
        lParam = packPair(s.width(), s.height());
        break;
    }
    case QEvent::Move: {
        const QPoint p = static_cast<QMoveEvent *>(qEvent)->pos();
        message = WM_MOVE;
        lParam = packPair(p.x(), p.y());
        break;
    }
    default:
        break;
    }
}

zEvent zEvent::enableEvent(zWindow *window, int flag)
{
    zEvent e(WM_ENABLE, window);
    e.wParam = flag & 0xFF;
    return e;
}

zEvent zEvent::sizeEvent(zWindow *window, const zSize &size)
{
    zEvent e(WM_SIZE, window);
    e.lParam = packPair(size.width, size.height);
    return e;
}

zEvent zEvent::moveEvent(zWindow *window, const zPoint &position)
{
    zEvent e(WM_MOVE, window);
    e.lParam = packPair(position.x, position.y);
    return e;
}

zEvent zEvent::command(zWindow *window, int id, int code)
{
    zEvent e(WM_COMMAND, window);
    e.wParam = packPair(id, code);
    return e;
}

zEvent zEvent::commandFrom(QObject *sender)
{
    zEvent e(WM_COMMAND);
    e.sender = sender;
    if (sender) {
        const QVariant menuId = sender->property("menuId");
        const int id = menuId.toInt();
        if (menuId.isValid() && id > 0)
            e.wParam = id & 0xFFFF;
    }
    return e;
}

zEvent zEvent::commandId(int id, int code)
{
    zEvent e(WM_COMMAND);
    e.wParam = int(quint32(id) | (quint32(code) << 16));
    return e;
}

zEvent zEvent::menuCommand(zWindow *owner, int commandId)
{
    zEvent e(WM_COMMAND, owner);
    e.wParam = commandId;
    return e;
}

zEvent zEvent::menuSelect(zWindow *owner, int item, int flags)
{
    zEvent e(WM_MENUSELECT, owner);
    if (item == 0) {
        e.wParam = int(0xFFFF0000u);
        return e;
    }
    e.wParam = packPair(item, flags);
    // Win32 puts the menu handle here; the low half of the owner's address
    // tells menus apart the same way.
    e.lParam = int(quint32(reinterpret_cast<quintptr>(owner) & 0xFFFFFFFFu));
    return e;
}

zPoint zEvent::mouseEventPos() const
{
    const QMouseEvent *e = mouseEvent(qEvent);
    return e ? zPoint(e->position().toPoint()) : zPoint();
}

zPoint zEvent::wheelPos() const
{
    const QWheelEvent *e = qEvent && qEvent->type() == QEvent::Wheel ? static_cast<const QWheelEvent *>(qEvent) : nullptr;
    return e ? zPoint(e->position().toPoint()) : zPoint();
}

int zEvent::wheelDelta() const
{
    const QWheelEvent *e = qEvent && qEvent->type() == QEvent::Wheel ? static_cast<const QWheelEvent *>(qEvent) : nullptr;
    if (!e)
        return 0;
    const QPoint d = e->angleDelta();
    return d.y() != 0 ? d.y() : d.x();
}

int zEvent::buttonIndex() const
{
    const QMouseEvent *e = mouseEvent(qEvent);
    return e ? buttonToIndex(e->button()) : -1;
}

bool zEvent::isButton(int index) const
{
    return index >= 1 && index <= 3 && buttonIndex() == index;
}

bool zEvent::isDoubleClick() const
{
    return qEvent
           && (qEvent->type() == QEvent::MouseButtonDblClick || qEvent->type() == QEvent::NonClientAreaMouseButtonDblClick);
}

bool zEvent::isButtonHeld(int index) const
{
    const QMouseEvent *e = mouseEvent(qEvent);
    const Qt::MouseButton b = indexToButton(index);
    return e && b != Qt::NoButton && (e->buttons() & b);
}

int zEvent::firstHeldButton() const
{
    for (int i = 1; i <= 3; ++i) {
        if (isButtonHeld(i))
            return i;
    }
    return -1;
}

bool zEvent::isShiftDown() const
{
    const QInputEvent *e = inputEvent(qEvent);
    return e && (e->modifiers() & Qt::ShiftModifier);
}

bool zEvent::isControlDown() const
{
    const QInputEvent *e = inputEvent(qEvent);
    return e && (e->modifiers() & Qt::ControlModifier);
}

int zEvent::keyCode() const
{
    const QKeyEvent *e = keyEvent(qEvent);
    return e ? e->key() : 0;
}

int zEvent::keyChar() const
{
    const QKeyEvent *e = keyEvent(qEvent);
    if (!e || e->type() != QEvent::KeyPress || e->text().isEmpty())
        return 0;
    return e->text().at(0).unicode();
}

bool zEvent::isAltKey() const
{
    const QKeyEvent *e = keyEvent(qEvent);
    return e && (e->modifiers() & Qt::AltModifier);
}

bool zEvent::isControlKey() const
{
    const QKeyEvent *e = keyEvent(qEvent);
    return e && (e->modifiers() & Qt::ControlModifier);
}

bool zEvent::isShiftKey() const
{
    const QKeyEvent *e = keyEvent(qEvent);
    return e && (e->modifiers() & Qt::ShiftModifier);
}

zSize zEvent::size() const
{
    return zSize(int(quint32(lParam) & 0xFFFF), int((quint32(lParam) >> 16) & 0xFFFF));
}

zPoint zEvent::position() const
{
    return zPoint::fromPacked(quint32(lParam));
}

zFindWindowEvt::~zFindWindowEvt() = default;
