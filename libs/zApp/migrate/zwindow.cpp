#include "zApp/migrate/zwindow.h"

#include "TavoCore/mzcom/mzComLog.h"
#include "zApp/migrate/zdisplay.h"
#include "zApp/migrate/zfont.h"
#include "zApp/migrate/zsizer.h"
#include "zApp/migrate/zstyle.h"
#include "zApp/migrate/zwidget.h"
#include "zApp/migrate/zwindow_p.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QLayout>
#include <QMainWindow>
#include <QMimeData>
#include <QPalette>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QUrl>
#include <QWidget>

MZCOM_LOG_CATEGORY(s_log, "tessaro.libs.TavoGui.zApp.window");

namespace {

// The framework's relayout request, posted to the topmost window.
constexpr QEvent::Type RelayoutEvent = QEvent::Type(201);

QString runtimeClassName(const QObject *o)
{
    return QString::fromLatin1(o->metaObject()->className());
}

void trace(const char *format, const QObject *window)
{
    MZCOM_LOG(s_log, mzComLogTrace, QString::fromLatin1(format).arg(runtimeClassName(window)));
}

void deleteNodes(zTDList<zNotifyNode> *&list)
{
    if (!list)
        return;
    while (zNotifyNode *node = list->removeFirst())
        delete node;
    delete list;
    list = nullptr;
}

bool walkNotifyList(zTDList<zNotifyNode> *list, zEvent *event)
{
    if (!list)
        return false;
    // The iterator keeps the list's nodes alive, so a handler may remove
    // nodes or delete the window (and its lists) during the walk.
    zTDListIter<zNotifyNode> it(*list);
    while (zNotifyNode *node = it.next()) {
        if (node->matches(*event) && node->call(event))
            return true;
    }
    return false;
}

// Removes and deletes the first node that accepts the probe and holds
// exactly this receiver and handler.
void removeFirstNode(zTDList<zNotifyNode> *list, const zEvent &probe, void *receiver, zNotifyHandler handler)
{
    if (!list)
        return;
    zTDListIter<zNotifyNode> it(*list);
    while (zNotifyNode *node = it.next()) {
        if (node->matches(probe) && node->isFor(receiver, handler)) {
            it.remove();
            delete node;
            return;
        }
    }
}

unsigned notifyMaskBit(int message)
{
    switch (message) {
    case zEvent::WM_ACTIVATE:
        return 0x40;
    case zEvent::WM_SETFOCUS:
        return 0x200;
    case zEvent::WM_CLOSE:
        return 0x80;
    case zEvent::WM_KEYDOWN:
    case zEvent::WM_KEYUP:
        return 0x400;
    case zEvent::WM_MOUSEMOVE:
        return 0x20;
    case zEvent::WM_LBUTTONDOWN:
        return 0x100;
    case zEvent::WM_LBUTTONUP:
        return 0x10;
    case zEvent::ZM_MOUSEENTER:
    case zEvent::ZM_MOUSELEAVE:
        return 0x800;
    default:
        return 0;
    }
}

} // namespace

// ----------------------------------------------------------------------- zEvH

zEvH::zEvH() : QObject(nullptr)
{
    setClassBit(ClassEvH);
}

zEvH::~zEvH() = default;

int zEvH::defaultHandler(zEvent *)
{
    return 0;
}

// -------------------------------------------------------------------- zWindow

zWindow::zEvFilter::~zEvFilter() = default;

zWindow::zWindow(QObject *parent, zSizer *sizer, unsigned style)
{
    init(parent, sizer, style);
}

zWindow::zWindow(QObject *parent, zSizer *sizer, unsigned style, int id)
{
    init(parent, sizer, style);
    d->id = id;
}

zWindow::zWindow(QObject *parent)
{
    setClassBit(ClassWindow);
    d = new zWindowPrivate(this);
    d->parentWidget = qobject_cast<QWidget *>(parent);
    zSizer *own = new zSizer;
    zRefAssign(d->sizer, own);
    d->style |= zStyle::WS_CLIPSIBLINGS | zStyle::WS_CLIPCHILDREN;
    zWindow *p = findWindow(parent);
    own->setWindow(this);
    if (p && !own->parentSizer() && p->sizer())
        p->sizer()->addChild(own);
    QObject::setParent(p);
}

void zWindow::init(QObject *parent, zSizer *sizer, unsigned style)
{
    setClassBit(ClassWindow);
    d = new zWindowPrivate(this);
    d->parentWidget = qobject_cast<QWidget *>(parent);
    d->style = style | zStyle::WS_CLIPSIBLINGS | zStyle::WS_CLIPCHILDREN;
    zRefAssign(d->sizer, sizer);
    zWindow *p = findWindow(parent);
    if (d->sizer)
        d->sizer->setWindow(this);
    QObject::setParent(p);
}

zWindow::~zWindow()
{
    // The owned object (a detached placeholder) goes first.
    delete d->ownedObject;
    d->ownedObject = nullptr;

    while (!d->displayStack.isEmpty())
        delete d->displayStack.takeLast();
    d->display = nullptr;

    // Registered parties learn that the window goes.
    zEvent destroyed(zEvent::ZM_DESTROYED, this);
    runNotify(&destroyed, this);

    QObject::setParent(nullptr);
    const QObjectList kids = children();
    for (QObject *child : kids)
        delete child;

    if (zSizer *s = d->sizer) {
        s->detach();
        s->setWindow(nullptr);
        d->sizer = nullptr;
        zRefDrop(s);
    }

    deleteNodes(d->notifyList);
    deleteNodes(d->ctrlNotifyList);

    delete d;
    d = nullptr;
}

zWindow *zWindow::findWindow(QObject *object)
{
    if (!object)
        return nullptr;
    if (zWindow *w = qobject_cast<zWindow *>(object))
        return w;
    // Only widgets filtered by a window's private part answer.
    zFindWindowEvt ev;
    if (QCoreApplication::sendEvent(object, &ev))
        return ev.answer;
    return nullptr;
}

zWindow *zWindow::parentWindow(const QObject *object)
{
    return object ? qobject_cast<zWindow *>(object->parent()) : nullptr;
}

// ------------------------------------------------------------------- handlers

void zWindow::setCursor(const QCursor &cursor)
{
    d->cursor = cursor;
    if (d->widget)
        d->widget->setCursor(cursor);
}

int zWindow::onMove(zEvent *)
{
    return 0;
}

zRect zWindow::getClientRect()
{
    if (!d->widget)
        return zRect();
    return zRect(0, 0, d->widget->width(), d->widget->height());
}

zRect zWindow::getFrameRect()
{
    QWidget *outer = outerWidget();
    return outer ? zRect(outer->frameGeometry()) : zRect();
}

zRect zWindow::getScreenRect()
{
    QWidget *outer = outerWidget();
    if (!outer)
        return zRect();
    QRect r = outer->frameGeometry();
    if (QWidget *parent = outer->parentWidget())
        r.moveTopLeft(parent->mapToGlobal(r.topLeft()));
    return zRect(r);
}

namespace {

struct Decoration {
    int dw = 0, dh = 0, ox = 0, oy = 0;
};

bool decoration(zWindowPrivate *d, Decoration &out)
{
    QWidget *inner = d->scrollArea ? static_cast<QWidget *>(d->scrollArea.data()) : d->widget.data();
    QWidget *outer = d->outerWidget();
    if (!inner || !outer)
        return false;
    const QRect frame = outer->frameGeometry();
    out.dw = frame.width() - inner->width();
    out.dh = frame.height() - inner->height();
    // The inner widget's place inside the outer widget, plus the outer
    // widget's own frame border.
    QPoint offset = inner == outer || !outer->isAncestorOf(inner) ? QPoint() : inner->mapTo(outer, QPoint(0, 0));
    offset += outer->geometry().topLeft() - frame.topLeft();
    out.ox = offset.x();
    out.oy = offset.y();
    return true;
}

} // namespace

void zWindow::clientToFrame(zRect &rect)
{
    Decoration dec;
    if (!decoration(d, dec))
        return;
    const zPoint origin(rect.left + dec.ox, rect.top + dec.oy);
    rect = zRect(origin, zSize(rect.width() + dec.dw, rect.height() + dec.dh));
}

void zWindow::frameToClient(zRect &rect)
{
    Decoration dec;
    if (!decoration(d, dec))
        return;
    const zPoint origin(rect.left - dec.ox, rect.top - dec.oy);
    rect = zRect(origin, zSize(rect.width() - dec.dw, rect.height() - dec.dh));
}

bool zWindow::getContentSize(zSize &)
{
    return false;
}

int zWindow::onActivate(zEvent *)
{
    return 0;
}

int zWindow::onSize(zEvent *event)
{
    if (d->sizer)
        d->sizer->setSize(event->size());
    return 0;
}

int zWindow::onClose(zEvent *)
{
    return 0;
}

int zWindow::onCommand(zEvent *)
{
    return 0;
}

int zWindow::onScroll(zEvent *)
{
    return 0;
}

int zWindow::mouseMove(zEvent *)
{
    return 0;
}

int zWindow::mouseButtonUp(zMouseClickEvt *)
{
    return 0;
}

int zWindow::mouseButtonDown(zMouseClickEvt *)
{
    return 0;
}

int zWindow::onFocus(zEvent *)
{
    return 0;
}

int zWindow::onKey(zEvent *)
{
    return 0;
}

int zWindow::onMouseWheel(zEvent *)
{
    return 0;
}

int zWindow::loadData()
{
    return 1;
}

int zWindow::dispatch(zEvent *event)
{
    // Filters first, over a copy: a filter may remove itself.
    const QList<zEvFilter *> filters = d->evFilters;
    for (zEvFilter *f : filters) {
        if (f->filterEvent(this, event))
            return 1;
    }

    // A handler may delete the window; nothing touches it afterwards.
    QPointer<zWindow> self(this);
    const unsigned mask = d->notifyMask;
    // Offers the event to the notify list when the mask selects it; true
    // ends dispatch (handled, or the window was deleted meanwhile).
    int early = 0;
    auto notified = [&](unsigned bit) {
        if ((mask & bit) && runNotify(event, this)) {
            early = 1;
            return true;
        }
        return !self;
    };

    int result = 0;
    switch (event->message) {
    case zEvent::WM_MOVE:
        if (d->inStyleUpdate)
            return 0;
        result = onMove(event);
        if (self && d->sizer)
            d->sizer->setPosition(event->position());
        break;
    case zEvent::WM_SIZE:
        if (d->inStyleUpdate)
            return 0;
        result = onSize(event);
        if (self)
            notifySize(event);
        break;
    case zEvent::WM_ACTIVATE:
        if (notified(0x40))
            return early;
        result = onActivate(event);
        break;
    case zEvent::WM_SETFOCUS:
    case zEvent::WM_KILLFOCUS: {
        zEvent cmd = zEvent::command(this, d->id,
                                     event->message == zEvent::WM_SETFOCUS ? zEvent::NotifySetFocus
                                                                           : zEvent::NotifyKillFocus);
        if (runCommandNotify(&cmd, this))
            return 1;
        if (!self || notified(0x200))
            return early;
        result = onFocus(event);
        break;
    }
    case zEvent::WM_PAINT:
        if (d->displayStack.isEmpty())
            break;
        {
            zDisplay *display = getDisplay();
            display->lock();
            result = onDraw(event);
            // The handler may have deleted the window and its displays.
            if (self)
                display->unlock();
        }
        break;
    case zEvent::WM_CLOSE:
        if (notified(0x80))
            return early;
        result = onClose(event);
        break;
    case zEvent::WM_KEYDOWN:
    case zEvent::WM_KEYUP:
    case zEvent::WM_CHAR:
        if (notified(0x400))
            return early;
        if (event->keyChar() != 0)
            result = onKey(event);
        break;
    case zEvent::WM_COMMAND:
    case zEvent::WM_SYSCOMMAND:
        if (runCommandNotify(event, this))
            return 1;
        if (!self)
            return 0;
        result = onCommand(event);
        break;
    case zEvent::WM_HSCROLL:
    case zEvent::WM_VSCROLL:
        if (runNotify(event, this))
            return 1;
        if (!self)
            return 0;
        result = onScroll(event);
        break;
    case zEvent::WM_INITMENU:
    case zEvent::WM_MENUSELECT:
        result = (mask & 0x08) && runNotify(event, this) ? 1 : 0;
        break;
    case zEvent::WM_MOUSEMOVE:
        if (notified(0x20))
            return early;
        result = mouseMove(event);
        break;
    case zEvent::WM_LBUTTONDOWN:
    case zEvent::WM_LBUTTONDBLCLK:
    case zEvent::WM_RBUTTONDOWN:
    case zEvent::WM_RBUTTONDBLCLK:
    case zEvent::WM_MBUTTONDOWN:
    case zEvent::WM_MBUTTONDBLCLK:
        if (notified(0x100))
            return early;
        result = mouseButtonDown(event);
        break;
    case zEvent::WM_LBUTTONUP:
    case zEvent::WM_RBUTTONUP:
    case zEvent::WM_MBUTTONUP:
        if (notified(0x10))
            return early;
        result = mouseButtonUp(event);
        break;
    case zEvent::WM_MOUSEWHEEL:
        result = onMouseWheel(event);
        break;
    case zEvent::WM_MDIACTIVATE:
        break;
    default:
        result = runNotify(event, this) ? 1 : 0;
        break;
    }

    if (result)
        return result;
    return self ? defaultHandler(event) : 0;
}

// --------------------------------------------------------------- style bits

void zWindow::addStyle(unsigned bits)
{
    d->style |= bits;
}

void zWindow::removeStyle(unsigned bits)
{
    d->style &= ~bits;
}

unsigned zWindow::getStyle() const
{
    return d->style;
}

void zWindow::addExtFlags(unsigned bits)
{
    d->extFlags |= bits;
}

void zWindow::removeExtFlags(unsigned bits)
{
    d->extFlags &= ~bits;
}

unsigned zWindow::getExtFlags() const
{
    return d->extFlags;
}

void zWindow::updateStyle()
{
    applyStyle();
}

void zWindow::applyStyle()
{
    using namespace zStyle;
    d->inStyleUpdate = true;
    // A combo box with a list draws its own border and scroll bar; one with
    // a drop-down list always holds strings.
    if (hasClassBit(ClassComboBoxBase)) {
        if (d->style & 0x3)
            d->style &= ~(WS_BORDER | WS_VSCROLL);
        if (d->style & CBS_DROPDOWN)
            d->style |= CBS_HASSTRINGS;
    }
    QWidget *outer = outerWidget();
    if (!d->widget || !outer) {
        d->inStyleUpdate = false;
        return;
    }
    const unsigned style = d->style;

    Qt::WindowFlags flags = outer->windowFlags();
    flags &= Qt::WindowFlags(0xFFFE0F00u);
    if ((style & WS_OVERLAPPEDWINDOW) == WS_OVERLAPPEDWINDOW)
        flags |= Qt::WindowFlags(0xF000);
    if (style & WS_SYSMENU)
        flags |= Qt::WindowSystemMenuHint;
    if (style & WS_CAPTION)
        flags |= Qt::WindowTitleHint;
    if (style & WS_MAXIMIZEBOX)
        flags |= Qt::WindowMaximizeButtonHint;
    if (style & WS_MINIMIZEBOX)
        flags |= Qt::WindowMinimizeButtonHint;
    if (hasClassBit(ClassMDIChildFrame)) {
        flags |= Qt::SubWindow | Qt::WindowFlags(0xF000);
    } else if (!(style & WS_CHILD)) {
        // WS_CAPTION holds WS_DLGFRAME too: only a dialog frame without the
        // border bit makes a dialog, not every captioned window.
        if ((style & WS_CAPTION) == WS_DLGFRAME)
            flags |= Qt::Dialog;
        else if (style & WS_POPUP)
            flags |= Qt::Popup;
        else
            flags |= Qt::Window;
    }
    // Qt keeps a widget without parent a window whatever is asked; and
    // changing the flags hides the widget, so nothing is set unless the
    // result differs.
    if (!outer->parentWidget() && (flags & Qt::WindowType_Mask) == Qt::Widget)
        flags |= Qt::Window;
    if (flags != outer->windowFlags())
        outer->setWindowFlags(flags);

    const bool visible = outer->testAttribute(Qt::WA_WState_Visible);
    if ((style & WS_VISIBLE) && !visible)
        show(1);
    else if (!(style & WS_VISIBLE) && visible)
        show(0);

    if (qobject_cast<QFrame *>(outer)) {
        if (d->extFlags & WS_EX_CLIENTEDGE) {
            outer->setProperty("frameShape", int(QFrame::StyledPanel));
            outer->setProperty("frameShadow", int(QFrame::Sunken));
            outer->setProperty("frame", true);
        } else if (style & WS_BORDER) {
            outer->setProperty("frameShape", int(QFrame::Box));
            outer->setProperty("lineWidth", 1);
            outer->setProperty("frameShadow", int(QFrame::Plain));
            outer->setProperty("frame", true);
        } else {
            outer->setProperty("frame", false);
            outer->setProperty("frameShape", int(QFrame::NoFrame));
            outer->setProperty("lineWidth", 0);
            outer->setProperty("frameShadow", int(QFrame::Plain));
        }
    }

    if (d->scrollArea) {
        const Qt::FocusPolicy policy = (style & WS_TABSTOP) ? Qt::WheelFocus : Qt::NoFocus;
        d->scrollArea->setFocusPolicy(policy);
        d->widget->setFocusPolicy(policy);
    }
    d->inStyleUpdate = false;
}

// -------------------------------------------------------------- show and hide

void zWindow::bringToFront()
{
    QWidget *outer = outerWidget();
    if (!outer)
        return;
    if (!outer->isVisible())
        outer->show();
    if (outer->isMinimized())
        outer->showNormal();
    outer->raise();
    outer->activateWindow();
}

void zWindow::sendToBack()
{
    if (QWidget *outer = outerWidget())
        outer->lower();
}

int zWindow::show(int mode)
{
    if (mode != 0 && objectName().isEmpty())
        setObjectName(runtimeClassName(this));
    if (mode != 0)
        beforeShow();
    return showWindow(mode);
}

bool zWindow::isMinimized() const
{
    if (zWindow *parent = parentWindow(this))
        return parent->isMinimized();
    QWidget *outer = outerWidget();
    return outer && outer->isMinimized();
}

int zWindow::showWindow(int mode)
{
    using namespace zStyle;
    const bool shownBefore = wasShown();
    if (mode == 0) {
        removeStyle(WS_VISIBLE);
    } else {
        addStyle(WS_VISIBLE);
        // The first show of a window without geometry gets a default one.
        if (zSizer *s = d->sizer) {
            zPoint p = s->getPosition();
            zSize sz = s->getSize();
            if (p.x == zUnsetCoord || p.y == zUnsetCoord || sz.width == zUnsetCoord || sz.height == zUnsetCoord) {
                if (p.x == zUnsetCoord)
                    p.x = 50;
                if (p.y == zUnsetCoord)
                    p.y = 50;
                if (sz.width == zUnsetCoord)
                    sz.width = 500;
                if (sz.height == zUnsetCoord)
                    sz.height = 500;
                setGeometry(p.x, p.y, sz.width, sz.height);
            }
        }
        d->stateFlags |= 0x4;
    }
    Q_UNUSED(shownBefore);

    QWidget *outer = outerWidget();
    if (!outer)
        return 0;
    if (mode == 0) {
        outer->hide();
        return 0;
    }
    switch (mode) {
    case 1:
        outer->showNormal();
        break;
    case 2:
        outer->showMinimized();
        break;
    case 3:
        outer->showMaximized();
        break;
    default:
        outer->show();
        break;
    }
    if (QWidget *main = mainWindow())
        main->show();
    if (d->widget)
        d->widget->show();
    if (d->sizer)
        d->sizer->update();
    if (d->widget)
        d->widget->update();
    return 1;
}

bool zWindow::wasShown() const
{
    return d->stateFlags & 0x4;
}

int zWindow::enable()
{
    if (d->widget)
        d->widget->setEnabled(true);
    removeStyle(zStyle::WS_DISABLED);
    applyStyle();
    zEvent ev = zEvent::enableEvent(this, 1);
    return dispatch(&ev);
}

int zWindow::disable()
{
    if (d->widget)
        d->widget->setEnabled(false);
    addStyle(zStyle::WS_DISABLED);
    applyStyle();
    zEvent ev = zEvent::enableEvent(this, 0);
    return dispatch(&ev);
}

bool zWindow::isEnabled() const
{
    return d->widget && d->widget->isEnabled();
}

void zWindow::setDeleteOnClose(bool on)
{
    if (QWidget *outer = outerWidget())
        outer->setAttribute(Qt::WA_DeleteOnClose, on);
}

bool zWindow::deleteOnClose() const
{
    QWidget *outer = outerWidget();
    return outer && outer->testAttribute(Qt::WA_DeleteOnClose);
}

// ------------------------------------------------------ children and data

QList<zWindow *> zWindow::childWindows() const
{
    QList<zWindow *> out;
    for (QObject *o : children()) {
        if (zWindow *w = qobject_cast<zWindow *>(o))
            out.append(w);
    }
    return out;
}

zWindow *zWindow::findChild(int id) const
{
    return findSibling(nullptr, id);
}

zWindow *zWindow::findSibling(const zWindow *except, int id) const
{
    for (QObject *o : children()) {
        zWindow *w = qobject_cast<zWindow *>(o);
        if (w && w != except && w->d->id == id)
            return w;
    }
    return nullptr;
}

int zWindow::validate()
{
    const QList<zWindow *> kids = childWindows();
    for (zWindow *child : kids) {
        QWidget *w = child->widget();
        if (w && w->testAttribute(Qt::WA_Disabled))
            continue;
        if (!child->validate()) {
            if (!child->focusChild(child)) {
                if (zWindow *parent = parentWindow(child))
                    parent->focusChild(child);
            }
            return 0;
        }
    }
    return 1;
}

int zWindow::storeData()
{
    if (!validate())
        return 0;
    const QList<zWindow *> kids = childWindows();
    for (zWindow *child : kids) {
        QWidget *w = child->widget();
        if (w && w->testAttribute(Qt::WA_Disabled))
            continue;
        child->storeData();
    }
    return 1;
}

int zWindow::focusChild(zWindow *child)
{
    if (child == this)
        return 0;
    if (child && child->widget())
        child->widget()->setFocus(Qt::OtherFocusReason);
    return 1;
}

// ----------------------------------------------------- fonts, colours, paint

void zWindow::setFont(zFont *font, bool propagate)
{
    invalidateSizeHints();
    if (font == d->font)
        return;
    zRefAssign(d->font, font);
    if (font && d->widget)
        d->widget->setFont(font->qFont());
    if (!propagate)
        return;
    const QList<zWindow *> kids = childWindows();
    for (zWindow *child : kids)
        child->setFont(font, propagate);
}

zFont *zWindow::font() const
{
    return d->font;
}

void zWindow::invalidate(const zRect *rect, int)
{
    if (!d->widget)
        return;
    if (!rect) {
        d->widget->update();
        return;
    }
    // Grown by one pixel on every side.
    d->widget->update(QRect(QPoint(rect->left - 1, rect->top - 1), QPoint(rect->right, rect->bottom)));
}

void zWindow::setForegroundColor(const QColor &color)
{
    if (d->display)
        d->display->setTextColor(color);
    if (!d->widget)
        return;
    QPalette pal = d->widget->palette();
    pal.setBrush(QPalette::All, QPalette::WindowText, QBrush(color, Qt::SolidPattern));
    d->widget->setPalette(pal);
}

QColor zWindow::getForegroundColor() const
{
    if (d->display)
        return d->display->textColor();
    return d->widget ? d->widget->palette().brush(QPalette::Current, QPalette::WindowText).color() : QColor();
}

QColor zWindow::getBackgroundColor() const
{
    return d->widget ? d->widget->palette().brush(QPalette::Current, QPalette::Window).color() : QColor();
}

void zWindow::setBackgroundColor(const QColor &color)
{
    if (!d->displayStack.isEmpty() && d->displayStack.last()) {
        zDisplay *display = getDisplay();
        display->setBackColor(color);
        delete display->replaceBrush(new QBrush(color, Qt::SolidPattern));
    }
    if (!d->widget)
        return;
    QPalette pal = d->widget->palette();
    d->widget->style()->unpolish(d->widget);
    pal.setBrush(QPalette::All, QPalette::Window, QBrush(color, Qt::SolidPattern));
    d->widget->setPalette(pal);
    d->widget->setAutoFillBackground(color.alpha() == 255);
}

int zWindow::onDraw(zEvent *)
{
    return 0;
}

QString zWindow::getHelpId()
{
    zWindow *parent = parentWindow(this);
    return parent ? parent->getHelpId() : QString();
}

int zWindow::beginPrint(zDisplay *, zPrintJob *)
{
    return 0;
}

int zWindow::endPrint(zDisplay *, zPrintJob *)
{
    return 0;
}

int zWindow::printPage(zDisplay *, const zRect &)
{
    return 0;
}

int zWindow::nextPage()
{
    return 0;
}

void zWindow::scrollBy(int, int, const zRect *) {}

void zWindow::setFieldFlags(unsigned flags)
{
    d->fieldFlags = flags;
}

void zWindow::addFieldFlags(unsigned bits)
{
    d->fieldFlags |= bits;
}

void zWindow::removeFieldFlags(unsigned bits)
{
    d->fieldFlags &= ~bits;
}

unsigned zWindow::fieldFlags() const
{
    return d->fieldFlags;
}

bool zWindow::hasFieldFlags(unsigned bits) const
{
    return d->fieldFlags & bits;
}

zSize zWindow::getSizeInChars()
{
    return d->sizeInChars;
}

void zWindow::setSizeInChars(const zSize &size)
{
    d->sizeInChars = size;
}

bool zWindow::dropFiles(const QStringList &)
{
    return false;
}

void zWindow::beforeShow() {}

zDisplay *zWindow::getDisplay()
{
    if (!d->display)
        pushDisplay(new zWinDisplay(this), true);
    return d->display;
}

void zWindow::pushDisplay(zDisplay *display, bool notify)
{
    d->displayStack.append(display);
    d->display = display;
    if (notify)
        beforeShow();
}

zDisplay *zWindow::popDisplay(bool notify)
{
    if (!d->displayStack.isEmpty())
        d->displayStack.removeLast();
    d->display = d->displayStack.isEmpty() ? nullptr : d->displayStack.last();
    if (notify)
        beforeShow();
    return d->display;
}

// --------------------------------------------------------------- geometry

int zWindow::setGeometry(int x, int y, int width, int height)
{
    QWidget *outer = outerWidget();
    if (!outer)
        return 0;
    outer->setGeometry(QRect(x, y, width, height));
    zSize oldSize;
    if (d->sizer) {
        oldSize = d->sizer->getSize();
        d->sizer->setPosition(zPoint(x, y));
        d->sizer->setSize(zSize(width, height));
    }
    if (oldSize == zSize(width, height) && d->sizer)
        return 0;
    zRect client(zPoint(x, y), zSize(width, height));
    frameToClient(client);
    zEvent ev = zEvent::sizeEvent(this, client.size());
    return notifySize(&ev);
}

int zWindow::notifySize(zEvent *sizeEvent)
{
    if (!d->sizer)
        return 0;
    d->sizer->setSize(sizeEvent->size());
    const QList<zWindow *> kids = childWindows();
    for (zWindow *child : kids) {
        if (zSizer *s = child->sizer())
            s->notifyParentSize(sizeEvent);
    }
    d->sizer->update();
    return 0;
}

bool zWindow::getSizeHints(zSizerHints &out)
{
    if (!d->sizeHintsValid || (d->widget && d->widget->layout()))
        d->sizeHintsValid = calcSizeHints(d->sizeHints, d->margins);
    if (!d->sizeHintsValid)
        return false;
    out = d->sizeHints;
    return true;
}

bool zWindow::getMargins(zRect &out)
{
    if (!d->sizeHintsValid)
        d->sizeHintsValid = calcSizeHints(d->sizeHints, d->margins);
    if (!d->sizeHintsValid)
        return false;
    out = d->margins;
    return true;
}

void zWindow::invalidateSizeHints()
{
    d->sizeHintsValid = false;
}

bool zWindow::calcSizeHints(zSizerHints &hints, zRect &margins)
{
    if (!outerWidget() || !d->widget)
        return false;
    const QMargins m = d->widget->contentsMargins();
    margins = zRect(m.left(), m.top(), m.right(), m.bottom());
    const QSize size = d->widget->minimumSizeHint().expandedTo(d->widget->sizeHint());
    if (size.width() < 0 || size.height() < 0)
        return false;
    hints.reset();
    if (d->sizer)
        hints.pos = d->sizer->getPosition();
    hints.minSize = hints.prefSize = zSize(size);
    hints.maxSize = zSize(0, 0);
    return true;
}

zSizer *zWindow::sizer() const
{
    return d->sizer;
}

void zWindow::setSizer(zSizer *sizer)
{
    zRefAssign(d->sizer, sizer);
}

zSizer *zWindow::childSizer() const
{
    return d->childSizer;
}

void zWindow::setChildSizer(zSizer *sizer)
{
    zRefAssign(d->childSizer, sizer);
}

void zWindow::invalidateSizeHintsUpwards()
{
    invalidateSizeHints();
    zWindow *top = nullptr;
    for (zWindow *p = parentWindow(this); p; p = parentWindow(p)) {
        p->invalidateSizeHints();
        top = p;
    }
    // The topmost window lays out the whole tree once, after the current
    // burst of changes.
    if (top && top->widget())
        QCoreApplication::postEvent(top->widget(), new QEvent(RelayoutEvent));
}

// --------------------------------------------------------------- Qt events

bool zWindow::qEventProc(QEvent *event)
{
    auto dispatched = [this, event](zEvent &ev) {
        if (dispatchEvent(&ev)) {
            event->accept();
            return true;
        }
        return false;
    };

    switch (int(event->type())) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::Paint:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Wheel: {
        zEvent ev(this, event);
        return dispatched(ev);
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        trace("keypress event for for %1", this);
        zEvent ev(this, event);
        return dispatched(ev);
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
        trace("focus in/out for %1", this);
        zEvent ev(this, event);
        dispatchEvent(&ev);
        return false; // focus events are never consumed
    }
    case QEvent::Destroy:
    case QEvent::DeferredDelete:
        // The window goes with its widget. Qt must still see the event: it
        // drops a second deferred deletion of an object, so a consumed one
        // would leave the widget alive for good.
        delete this;
        return false;
    case QEvent::Show:
    case QEvent::ChildAdded:
    case QEvent::ChildRemoved:
    case QEvent::LayoutRequest:
        invalidateSizeHintsUpwards();
        return false;
    case QEvent::Close: {
        zEvent ev(zEvent::WM_CLOSE, this, event);
        if (dispatchEvent(&ev)) {
            event->ignore(); // refused
            return true;
        }
        if (deleteOnClose()) {
            delete this;
            event->ignore();
            return true;
        }
        return false;
    }
    case QEvent::WindowActivate:
        trace("window Event for %1", this);
        return false;
    case QEvent::DragEnter: {
        QDragEnterEvent *drag = static_cast<QDragEnterEvent *>(event);
        if (drag->mimeData() && drag->mimeData()->hasUrls()) {
            drag->setDropAction(drag->proposedAction());
            drag->accept();
            return true;
        }
        return false;
    }
    case QEvent::Drop: {
        QDropEvent *drop = static_cast<QDropEvent *>(event);
        if (!drop->mimeData() || !drop->mimeData()->hasUrls())
            return false;
        QStringList paths;
        const QList<QUrl> urls = drop->mimeData()->urls();
        for (const QUrl &url : urls)
            paths.append(url.toLocalFile());
        if (!dropFiles(paths))
            return false;
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        return true;
    }
    case QEvent::ActivationChange:
        trace("activation change event for %1", this);
        return false;
    case QEvent::ApplicationActivate:
    case QEvent::ApplicationDeactivate:
        trace("app activate for %1", this);
        return false;
    case QEvent::WinEventAct:
        trace("win activate Event for %1", this);
        return false;
    case RelayoutEvent:
        if (d->sizer)
            d->sizer->update();
        return false;
    default:
        return false;
    }
}

int zWindow::dispatchEvent(zEvent *event)
{
    return dispatch(event);
}

// ------------------------------------------------------------------ widgets

QWidget *zWindow::widget() const
{
    return d->widget;
}

QWidget *zWindow::outerWidget() const
{
    return d->outerWidget();
}

QWidget *zWindow::mainWindow() const
{
    if (d->mainWindowWidget)
        return d->mainWindowWidget;
    return qobject_cast<QMainWindow *>(d->widget.data());
}

void zWindow::attachWidget(QWidget *newWidget)
{
    QWidget *outermost = d->outerWidget();

    for (QPointer<QWidget> *slot : {&d->frameWidget, &d->mainWindowWidget}) {
        if (QWidget *w = slot->data()) {
            QObject::disconnect(w, nullptr, d, nullptr);
            w->deleteLater();
        }
    }
    if (zWidget *area = d->scrollArea.data()) {
        d->disconnectWidget(area, true);
        QObject::disconnect(area->horizontalScrollBar(), nullptr, d, nullptr);
        QObject::disconnect(area->verticalScrollBar(), nullptr, d, nullptr);
        area->deleteLater();
        // The new widget takes the scroll area's place in its parent's layout.
        QWidget *parent = newWidget ? newWidget->parentWidget() : nullptr;
        if (parent && parent->layout())
            delete parent->layout()->replaceWidget(area, newWidget);
    }
    if (QWidget *w = d->widget.data()) {
        d->disconnectWidget(w);
        w->deleteLater();
    }

    while (!d->displayStack.isEmpty())
        delete d->displayStack.takeLast();
    d->display = nullptr;

    // The old widget tree goes at once.
    if (outermost && outermost != newWidget)
        delete outermost;

    d->frameWidget.clear();
    d->mainWindowWidget.clear();
    d->scrollArea.clear();
    d->widget = newWidget;
    zWindowPrivate::connectWidget(d, newWidget, this);

    // Only a sizer with a complete rectangle gives the new widget its
    // geometry; an unset one would produce a nonsense rectangle.
    if (zSizer *s = d->sizer) {
        const zPoint p = s->getPosition();
        const zSize sz = s->getSize();
        if (p.x != zUnsetCoord && p.y != zUnsetCoord && sz.isSet())
            setGeometry(p.x, p.y, sz.width, sz.height);
    }
    applyStyle();
}

void zWindow::setObjectName(const QString &name)
{
    if (objectName() == name)
        return;
    QObject::setObjectName(name);
    if (QWidget *outer = outerWidget())
        outer->setObjectName(name);
    if (QWidget *main = mainWindow())
        main->setObjectName(name);
    if (QWidget *w = d->widget.data()) {
        w->setObjectName(name);
        // Style sheets keyed on object names take effect at once.
        w->style()->unpolish(w);
        w->style()->polish(w);
        QEvent styleChange(QEvent::StyleChange);
        QCoreApplication::sendEvent(w, &styleChange);
        w->update();
        w->updateGeometry();
    }
}

// ------------------------------------------------------------ identity

int zWindow::getId() const
{
    return d->id;
}

void zWindow::setId(int id)
{
    d->id = id;
}

QString zWindow::className() const
{
    return d->className;
}

void zWindow::setClassName(const QString &name)
{
    d->className = name;
}

int zWindow::kind() const
{
    return d->kind;
}

void zWindow::setKind(int kind)
{
    d->kind = kind;
}

// ------------------------------------------------------ notify lists

unsigned zWindow::notifyMask() const
{
    return d->notifyMask;
}

void zWindow::addNotifyMask(unsigned bits)
{
    d->notifyMask |= bits;
}

void zWindow::addNotify(void *receiver, zNotifyHandler handler, int message)
{
    if (!d->notifyList)
        d->notifyList = new zTDList<zNotifyNode>;
    d->notifyList->addFirst(new zNotifyNode(handler, receiver, message, this));
    d->notifyMask |= notifyMaskBit(message);
}

void zWindow::removeNotify(void *receiver, zNotifyHandler handler, int message)
{
    removeFirstNode(d->notifyList, zEvent(message, this), receiver, handler);
}

void zWindow::addDestroyNotify(void *receiver, zNotifyHandler handler)
{
    addNotify(receiver, handler, zEvent::ZM_DESTROYED);
}

void zWindow::removeDestroyNotify(void *receiver, zNotifyHandler handler)
{
    removeNotify(receiver, handler, zEvent::ZM_DESTROYED);
}

void zWindow::addButtonUpNotify(void *receiver, zNotifyHandler handler)
{
    addNotify(receiver, handler, zEvent::WM_LBUTTONUP);
    addNotify(receiver, handler, zEvent::WM_RBUTTONUP);
}

void zWindow::addCommandNotify(void *receiver, zNotifyHandler handler)
{
    if (!d->notifyList)
        d->notifyList = new zTDList<zNotifyNode>;
    d->notifyList->addFirst(new zNotifyNode(d->id, handler, receiver, zEvent::WM_COMMAND));
}

void zWindow::addCtrlNotify(void *receiver, zNotifyHandler handler, int code)
{
    if (!d->ctrlNotifyList)
        d->ctrlNotifyList = new zTDList<zNotifyNode>;
    d->ctrlNotifyList->addFirst(new zCtrlNotifyNode(d->id, this, code, handler, receiver));
}

void zWindow::removeCtrlNotify(void *receiver, zNotifyHandler handler, int code)
{
    removeFirstNode(d->ctrlNotifyList, zEvent::command(this, d->id, code), receiver, handler);
}

bool zWindow::runNotify(zEvent *event, zWindow *window)
{
    return window && walkNotifyList(window->d->notifyList, event);
}

bool zWindow::runCommandNotify(zEvent *event, zWindow *window)
{
    if (!window)
        return false;
    QPointer<zWindow> guard(window);
    if (walkNotifyList(window->d->ctrlNotifyList, event))
        return true;
    // Notifications with a code reach only the control nodes.
    if (event->message == zEvent::WM_COMMAND && event->notifyCode() != 0)
        return false;
    return guard && runNotify(event, window);
}

void zWindow::addEvFilter(zEvFilter *filter)
{
    d->evFilters.prepend(filter);
}

int zWindow::removeEvFilter(zEvFilter *filter)
{
    return int(d->evFilters.removeAll(filter));
}

void zWindow::postNotify(int code)
{
    QMetaObject::invokeMethod(d, "postNotifyMessage", Qt::QueuedConnection, Q_ARG(int, d->id), Q_ARG(int, code));
}
