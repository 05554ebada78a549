#pragma once
// The framework's event record. Every Qt event of a window's widget becomes
// a zEvent numbered like a Win32 window message; handlers read mouse, key and
// size information through its accessors and never see Qt events directly.

#include "zApp/migrate/zgeometry.h"

#include <QEvent>

class QObject;
class zWindow;

class zEvent
{
public:
    // Message numbers: Win32 values and three of the framework's own.
    enum : int {
        WM_MOVE = 3,
        WM_SIZE = 5,
        WM_ACTIVATE = 6,
        WM_SETFOCUS = 7,
        WM_KILLFOCUS = 8,
        WM_ENABLE = 10,
        WM_PAINT = 15,
        WM_CLOSE = 16,
        WM_KEYDOWN = 256,
        WM_KEYUP = 257,
        WM_CHAR = 258,
        WM_COMMAND = 273,
        WM_SYSCOMMAND = 274,
        WM_HSCROLL = 276,
        WM_VSCROLL = 277,
        WM_INITMENU = 278,
        WM_MENUSELECT = 287,
        WM_MOUSEMOVE = 512,
        WM_LBUTTONDOWN = 513,
        WM_LBUTTONUP = 514,
        WM_LBUTTONDBLCLK = 515,
        WM_RBUTTONDOWN = 516,
        WM_RBUTTONUP = 517,
        WM_RBUTTONDBLCLK = 518,
        WM_MBUTTONDOWN = 519,
        WM_MBUTTONUP = 520,
        WM_MBUTTONDBLCLK = 521,
        WM_MOUSEWHEEL = 522,
        WM_MDIACTIVATE = 546,
        ZM_DESTROYED = 2559,
        ZM_MOUSEENTER = 4122,
        ZM_MOUSELEAVE = 4123,
    };

    // Notification codes of WM_COMMAND (high 16 bits of wParam).
    enum : int {
        NotifyClicked = 0,
        NotifySelChange = 1,
        NotifyDblClick = 2,
        NotifySetFocus = 0x100,
        NotifyKillFocus = 0x200,
        NotifyChange = 0x300,
    };

    // General form; also the empty command (WM_COMMAND, no window).
    explicit zEvent(int message = WM_COMMAND, zWindow *window = nullptr, QEvent *qEvent = nullptr);
    // The record of a Qt event of the window's widget, numbered by the event
    // type: paint, close, enter, leave, mouse, wheel, key, focus, resize and
    // move events. Other types give the general record with message 0.
    zEvent(zWindow *window, QEvent *qEvent);

    static zEvent enableEvent(zWindow *window, int flag);
    static zEvent sizeEvent(zWindow *window, const zSize &size);
    static zEvent moveEvent(zWindow *window, const zPoint &position);
    // WM_COMMAND raised by a control: id in the low, code in the high word.
    static zEvent command(zWindow *window, int id, int code);
    // WM_COMMAND from an object; its "menuId" property, when above 0, is the id.
    static zEvent commandFrom(QObject *sender);
    // WM_COMMAND without a window.
    static zEvent commandId(int id, int code);
    // WM_COMMAND of a menu item, for the control that owns the menu.
    static zEvent menuCommand(zWindow *owner, int commandId);
    // WM_MENUSELECT for the control that owns the menu: item 0 means the
    // menu closed; for other items lParam identifies the menu by its owner.
    static zEvent menuSelect(zWindow *owner, int item, int flags);

    static int packPair(int low, int high) { return int((quint32(high) << 16) | (quint32(low) & 0xFFFF)); }

    // Mouse
    zPoint mouseEventPos() const;
    zPoint wheelPos() const;
    int wheelDelta() const;
    // 1 left, 2 right, 3 middle, -1 any other button.
    int buttonIndex() const;
    bool isButton(int index) const;
    bool isDoubleClick() const;
    bool isButtonHeld(int index) const;
    int firstHeldButton() const;
    bool isShiftDown() const;
    bool isControlDown() const;

    // Keys
    int keyCode() const;
    // First UTF-16 unit of the text of a key press; 0 for releases, presses
    // without text and other events.
    int keyChar() const;
    bool isAltKey() const;
    bool isControlKey() const;
    bool isShiftKey() const;

    // Parameters
    zSize size() const;
    zPoint position() const;
    bool gotFocus() const { return message == WM_SETFOCUS; }
    int commandId() const { return wParam & 0xFFFF; }
    int notifyCode() const { return int((quint32(wParam) >> 16) & 0xFFFF); }
    bool isMenuCommand() const { return lParam == 0 && notifyCode() == 0; }
    bool isPlainCommand() const { return message == WM_COMMAND && !qEvent; }

    QEvent *qEvent = nullptr;
    zWindow *window = nullptr;
    int lParam = 0;
    int wParam = 0;
    int message = 0;
    QObject *sender = nullptr;
};

// The mouse-button handlers receive the same record under this name.
typedef zEvent zMouseClickEvt;

// Asks a hooked widget which window wraps it; sent synchronously, never
// posted.
class zFindWindowEvt : public QEvent
{
public:
    enum { Type = 1001 };
    zFindWindowEvt() : QEvent(QEvent::Type(Type)) {}
    ~zFindWindowEvt() override;

    zWindow *answer = nullptr;
};
