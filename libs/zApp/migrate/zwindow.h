#pragma once
// The base classes of the window framework. A zWindow is a QObject that owns
// a Qt widget; every Qt event of that widget becomes a zEvent numbered like a
// Win32 window message and is routed through the window's event filters, its
// notify lists and its virtual handler operations, which window classes
// override. zWindow objects form their own QObject tree: a window's QObject
// parent is the window of the parent it was constructed with.

#include "zApp/migrate/zevent.h"
#include "zApp/migrate/zgeometry.h"
#include "zApp/migrate/znotify.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <bitset>

class QCursor;
class QWidget;
class zDisplay;
class zFont;
class zPrintJob;
class zSizer;
struct zSizerHints;
class zWindowPrivate;

// The event-handler base: class bits and the default handler.
class zEvH : public QObject
{
    Q_OBJECT

public:
    // One bit per framework class, set by each class's constructor, so that a
    // window can be asked for its class without run-time type information.
    enum ClassBit {
        ClassEvH = 1,
        ClassWindow = 2,
        ClassChildWin = 4,
        ClassListBoxUnsorted = 28,
        ClassComboBoxBase = 29,
        ClassMDIChildFrame = 38
    };

    zEvH();
    ~zEvH() override;

    // Called by dispatch for every event no handler took.
    virtual int defaultHandler(zEvent *event);

    bool hasClassBit(int bit) const { return bit >= 0 && bit < 80 && classBits.test(size_t(bit)); }

protected:
    void setClassBit(int bit) { classBits.set(size_t(bit)); }

private:
    std::bitset<80> classBits;
};

class zWindow : public zEvH
{
    Q_OBJECT
    Q_PROPERTY(QString objectName READ objectName WRITE setObjectName)

public:
    // Framework event filters, consulted first by dispatch.
    class zEvFilter
    {
    public:
        virtual ~zEvFilter();
        // True: the event is handled and dispatch stops.
        virtual bool filterEvent(zWindow *window, zEvent *event) = 0;
    };

    zWindow(QObject *parent, zSizer *sizer, unsigned style);
    zWindow(QObject *parent, zSizer *sizer, unsigned style, int id);
    // Creates a sizer of its own, linked under the parent window's sizer.
    explicit zWindow(QObject *parent);
    ~zWindow() override;

    // The window that wraps a Qt object: the object itself when it is a
    // window, else the window whose private part filters it; null otherwise.
    static zWindow *findWindow(QObject *object);
    // The QObject parent when it is a window.
    static zWindow *parentWindow(const QObject *object);

    // --- Handlers and overridable operations (non-zero: handled)
    // Creates the Qt widget chosen by the class name, the low style bits and
    // the class bits, hooks it up and applies the style. Constructors of the
    // concrete classes call it once style, text and sizer are set.
    virtual bool createWidget();
    virtual void setCursor(const QCursor &cursor);
    virtual int onMove(zEvent *event);
    virtual zRect getClientRect();
    virtual zRect getFrameRect();
    virtual zRect getScreenRect();
    // Grow a client rectangle by the window decoration, or shrink a frame
    // rectangle by it.
    virtual void clientToFrame(zRect &rect);
    virtual void frameToClient(zRect &rect);
    // Size of the scrollable content; false when the window has none.
    virtual bool getContentSize(zSize &size);
    virtual int onActivate(zEvent *event);
    virtual int onSize(zEvent *event);
    virtual int onClose(zEvent *event);
    virtual int onCommand(zEvent *event);
    virtual int onScroll(zEvent *event);
    virtual int mouseMove(zEvent *event);
    virtual int mouseButtonUp(zMouseClickEvt *event);
    virtual int mouseButtonDown(zMouseClickEvt *event);
    virtual int onFocus(zEvent *event);
    virtual int onKey(zEvent *event);
    virtual int onMouseWheel(zEvent *event);
    virtual int loadData();
    virtual int dispatch(zEvent *event);
    virtual void addStyle(unsigned bits);
    virtual void removeStyle(unsigned bits);
    virtual void applyStyle();
    virtual unsigned getStyle() const;
    virtual void addExtFlags(unsigned bits);
    virtual void removeExtFlags(unsigned bits);
    virtual void updateStyle();
    virtual unsigned getExtFlags() const;
    virtual void bringToFront();
    virtual void sendToBack();
    virtual int show(int mode);
    virtual bool isMinimized() const;
    virtual int enable();
    virtual int disable();
    virtual int validate();
    virtual int storeData();
    virtual int focusChild(zWindow *child);
    virtual void setFont(zFont *font, bool propagate = true);
    // Schedules a repaint of a rectangle, or of the whole window for null.
    // The flag is the erase request of the old interface; Qt repaints
    // opaquely either way.
    virtual void invalidate(const zRect *rect = nullptr, int flag = 1);
    virtual bool getSizeHints(zSizerHints &out);
    virtual bool getMargins(zRect &out);
    // The parent window's help id; frame windows answer with their own.
    virtual QString getHelpId();
    // Local paths of files dropped on the widget; true accepts the drop.
    virtual bool dropFiles(const QStringList &paths);
    virtual void beforeShow();
    // Printing hooks of the print job.
    virtual int beginPrint(zDisplay *display, zPrintJob *job);
    virtual int endPrint(zDisplay *display, zPrintJob *job);
    virtual int printPage(zDisplay *display, const zRect &page);
    // True while further pages follow.
    virtual int nextPage();
    // Scrolls the content of an area (null: the whole window) by a delta;
    // called by the scrollers.
    virtual void scrollBy(int dx, int dy, const zRect *area);
    virtual void setForegroundColor(const QColor &color);
    virtual QColor getForegroundColor() const;
    // Handler of the paint message, run while the window's display is locked.
    virtual int onDraw(zEvent *event);
    // The formatted-field flag word.
    virtual void setFieldFlags(unsigned flags);
    virtual void addFieldFlags(unsigned bits);
    virtual void removeFieldFlags(unsigned bits);
    // 0 hide, 1 normal, 2 minimised, 3 maximised.
    virtual int showWindow(int mode);
    virtual int setGeometry(int x, int y, int width, int height);
    virtual int notifySize(zEvent *sizeEvent);
    virtual QColor getBackgroundColor() const;
    virtual void setBackgroundColor(const QColor &color);
    // Preferred size in characters (columns, lines).
    virtual zSize getSizeInChars();
    virtual void setSizeInChars(const zSize &size);
    virtual void invalidateSizeHints();
    virtual bool calcSizeHints(zSizerHints &hints, zRect &margins);
    // Turns one Qt event of the wrapped widget into a zEvent and dispatches
    // it; true means the Qt event is consumed.
    virtual bool qEventProc(QEvent *event);
    // Entry point of a built event; a class may override it to see every
    // event first.
    virtual int dispatchEvent(zEvent *event);

    // --- Widgets
    QWidget *widget() const;
    // The first of the frame widget, the scroll area and the widget.
    QWidget *outerWidget() const;
    QWidget *mainWindow() const;
    // Replaces the window's Qt widgets by an existing widget and hooks it up;
    // the old widgets are disconnected and deleted.
    void attachWidget(QWidget *newWidget);
    void setObjectName(const QString &name);
    zWindowPrivate *windowPrivate() const { return d; }

    // --- Drawing surfaces
    zDisplay *getDisplay();
    void pushDisplay(zDisplay *display, bool notify);
    zDisplay *popDisplay(bool notify);
    zFont *font() const;

    // --- Geometry
    zSizer *sizer() const;
    zSizer *childSizer() const;
    // Counted; the sizer's window is left to the caller.
    void setSizer(zSizer *sizer);
    void setChildSizer(zSizer *sizer);
    int setGeometry(const zRect &rect) { return setGeometry(rect.left, rect.top, rect.width(), rect.height()); }

    // --- Identity and state
    int getId() const;
    void setId(int id);
    QString className() const;
    void setClassName(const QString &name);
    int kind() const;
    void setKind(int kind);
    unsigned fieldFlags() const;
    bool hasFieldFlags(unsigned bits) const;
    bool isEnabled() const;
    bool wasShown() const;
    void setDeleteOnClose(bool on);
    bool deleteOnClose() const;

    // --- Child windows
    QList<zWindow *> childWindows() const;
    using QObject::findChild;
    zWindow *findChild(int id) const;
    zWindow *findSibling(const zWindow *except, int id) const;

    // --- Notify lists and filters
    unsigned notifyMask() const;
    void addNotifyMask(unsigned bits);
    void addNotify(void *receiver, zNotifyHandler handler, int message);
    void removeNotify(void *receiver, zNotifyHandler handler, int message);
    void addDestroyNotify(void *receiver, zNotifyHandler handler);
    void removeDestroyNotify(void *receiver, zNotifyHandler handler);
    void addButtonUpNotify(void *receiver, zNotifyHandler handler);
    void addCommandNotify(void *receiver, zNotifyHandler handler);
    void addCtrlNotify(void *receiver, zNotifyHandler handler, int code);
    void removeCtrlNotify(void *receiver, zNotifyHandler handler, int code);
    static bool runNotify(zEvent *event, zWindow *window);
    static bool runCommandNotify(zEvent *event, zWindow *window);
    void addEvFilter(zEvFilter *filter);
    int removeEvFilter(zEvFilter *filter);
    // Dispatches a control notification with this window's id from the event
    // loop, after the current event.
    void postNotify(int code);

protected:
    // Exchanges the private parts of two windows, with their sizers and
    // window displays re-targeted to the new owners.
    static void exchangePrivate(zWindow *a, zWindow *b);

private:
    void init(QObject *parent, zSizer *sizer, unsigned style);
    void invalidateSizeHintsUpwards();

    zWindowPrivate *d;
    friend class zWindowPrivate;
};
