#include "zApp/migrate/zdisplay.h"

#include "zApp/migrate/zdisplay_p.h"
#include "zApp/migrate/zfont.h"
#include "zApp/migrate/zwindow.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QPalette>
#include <QWidget>

#include <cmath>

// --------------------------------------------------------------------- zSlist

zSlist::~zSlist()
{
    while (m_tail)
        pop();
}

int zSlist::push(void *item)
{
    Node *node = new (std::nothrow) Node{nullptr, item};
    if (!node)
        return 0;
    if (m_tail) {
        node->next = m_tail->next;
        m_tail->next = node;
    } else {
        node->next = node;
        m_tail = node;
    }
    ++m_count;
    return 1;
}

void *zSlist::pop()
{
    if (!m_tail)
        return nullptr;
    Node *head = m_tail->next;
    if (head == m_tail)
        m_tail = nullptr;
    else
        m_tail->next = head->next;
    void *item = head->item;
    delete head;
    --m_count;
    return item;
}

void *zSlist::top() const
{
    return m_tail ? m_tail->next->item : nullptr;
}

// ----------------------------------------------------------- zDisplayPrivate

zDisplayPrivate::~zDisplayPrivate() = default;

// ------------------------------------------------------------------- zDisplay

zDisplay::zDisplay(zDisplayPrivate *d) : d_ptr(d)
{
    d->setOwner(this);
    pushBrush(new QBrush(Qt::white, Qt::SolidPattern));
    pushPen(new QPen(QBrush(Qt::black, Qt::SolidPattern), 0, Qt::SolidLine));
    // The application font stays at the bottom of the stack; until another
    // font is pushed the painter keeps the device's own font.
    pushFont(new zFont(QApplication::font()));
    d->currentFont = nullptr;
}

zDisplay::~zDisplay()
{
    zDisplayPrivate *d = d_ptr;
    if (d->painting())
        d->painter.end();
    while (QBrush *b = d->brushes.pop())
        delete b;
    while (QPen *p = d->pens.pop())
        delete p;
    while (zFont *f = d->fonts.pop())
        f->release();
    delete d;
}

bool zDisplay::begin()
{
    zDisplayPrivate *d = d_ptr;
    if (!d->device)
        return false;
    if (d->device->devType() == QInternal::Widget) {
        QWidget *w = static_cast<QWidget *>(d->device);
        d->widget = w;
        d->style = w->style();
    }
    return d->painter.begin(d->device);
}

bool zDisplay::end()
{
    return d_ptr->painting() ? d_ptr->painter.end() : false;
}

bool zDisplay::isValid() const
{
    return d_ptr->device != nullptr;
}

void zDisplay::getVisibleRect(zRect &out) const
{
    out = zRect();
}

void zDisplay::invalidate(const zRect *) {}

zSize zDisplay::getTextExtent(const QString &text, int length)
{
    zDisplayPrivate *d = d_ptr;
    const QString part = length > 0 ? text.left(length) : text;
    QFont f = d->painting() ? d->painter.font() : (d->currentFont ? d->currentFont->qFont() : QApplication::font());
    QFontMetrics fm(f);
    return zSize(fm.boundingRect(part).width(), fm.lineSpacing());
}

namespace {

// Pushes a drawing state on its stack and makes it current; the painter
// takes it at once while it paints.
template <class T, class Stack, class Apply>
void pushState(zDisplayPrivate *d, bool valid, Stack &stack, T *&current, T *item, Apply apply)
{
    stack.push(item);
    current = item;
    if (valid && d->painting() && item)
        apply(d->painter, *item);
}

template <class T, class Stack, class Apply>
T *popState(zDisplayPrivate *d, bool valid, Stack &stack, T *&current, Apply apply)
{
    T *popped = stack.pop();
    current = stack.top();
    if (valid && d->painting() && current)
        apply(d->painter, *current);
    return popped;
}

void applyBrush(QPainter &p, const QBrush &b)
{
    p.setBrush(b);
}

void applyPen(QPainter &p, const QPen &pen)
{
    p.setPen(pen);
}

void applyFont(QPainter &p, const zFont &f)
{
    p.setFont(f.qFont());
}

} // namespace

void zDisplay::pushBrush(QBrush *brush)
{
    pushState(d_ptr, isValid(), d_ptr->brushes, d_ptr->currentBrush, brush, applyBrush);
}

QBrush *zDisplay::popBrush()
{
    return popState(d_ptr, isValid(), d_ptr->brushes, d_ptr->currentBrush, applyBrush);
}

QBrush *zDisplay::replaceBrush(QBrush *brush)
{
    QBrush *popped = popBrush();
    pushBrush(brush);
    return popped;
}

void zDisplay::pushPen(QPen *pen)
{
    pushState(d_ptr, isValid(), d_ptr->pens, d_ptr->currentPen, pen, applyPen);
}

QPen *zDisplay::popPen()
{
    return popState(d_ptr, isValid(), d_ptr->pens, d_ptr->currentPen, applyPen);
}

void zDisplay::pushFont(zFont *font)
{
    pushState(d_ptr, isValid(), d_ptr->fonts, d_ptr->currentFont, font, applyFont);
}

zFont *zDisplay::popFont()
{
    return popState(d_ptr, isValid(), d_ptr->fonts, d_ptr->currentFont, applyFont);
}

int zDisplay::setClipRect(const zRect *rect)
{
    zDisplayPrivate *d = d_ptr;
    if (!d->painting())
        return 0;
    if (rect) {
        d->painter.setClipRect((*rect + d->origin).toQRect(), Qt::ReplaceClip);
    } else {
        d->painter.setClipRect(QRect(), Qt::ReplaceClip);
        d->painter.setClipping(false);
    }
    return 0;
}

int zDisplay::getClipRect(zRect &out) const
{
    zDisplayPrivate *d = d_ptr;
    const QRect r = d->painting() ? d->painter.clipBoundingRect().toAlignedRect() : QRect();
    if (r.isEmpty()) {
        out = zRect();
        return 0;
    }
    out = zRect(r) - d->origin;
    return 0;
}

void zDisplay::getDeviceRect(zRect &out) const
{
    out = zRect();
}

void zDisplay::lock()
{
    zDisplayPrivate *d = d_ptr;
    if (d->lockCount == 0) {
        begin();
        if (d->painting()) {
            d->painter.setBackground(QBrush(d->backColor, Qt::SolidPattern));
            if (d->currentBrush)
                d->painter.setBrush(*d->currentBrush);
            if (d->currentPen)
                d->painter.setPen(*d->currentPen);
            applyMapping();
            if (d->currentFont)
                d->painter.setFont(d->currentFont->qFont());
        }
    }
    ++d->lockCount;
}

void zDisplay::unlock()
{
    zDisplayPrivate *d = d_ptr;
    if (--d->lockCount < 1) {
        end();
        d->lockCount = 0;
    }
}

int zDisplay::lockCount() const
{
    return d_ptr->lockCount;
}

void zDisplay::applyMapping()
{
    zDisplayPrivate *d = d_ptr;
    if (!d->painting())
        return;
    QPaintDevice *dev = d->painter.device();
    const int w = dev->width();
    const int h = dev->height();
    d->painter.setWindow(QRect(d->origin.x, d->origin.y, w, h));
    d->painter.setViewport(QRect(0, 0, w, h));
}

int zDisplay::setOrigin(int x, int y)
{
    d_ptr->origin = zPoint(x, y);
    applyMapping();
    return 0;
}

zPoint &zDisplay::origin()
{
    return d_ptr->origin;
}

QColor zDisplay::setBackColor(const QColor &color)
{
    zDisplayPrivate *d = d_ptr;
    const QColor previous = d->backColor;
    d->backColor = color;
    if (isValid() && d->painting())
        d->painter.setBackground(QBrush(color, Qt::SolidPattern));
    return previous;
}

QColor zDisplay::backColor() const
{
    return d_ptr->backColor;
}

QColor zDisplay::setTextColor(const QColor &color)
{
    const QColor previous = d_ptr->textColor;
    d_ptr->textColor = color;
    return previous;
}

QColor zDisplay::textColor() const
{
    return d_ptr->textColor;
}

void zDisplay::setOpaque(int opaque)
{
    d_ptr->opaque = opaque;
}

int zDisplay::opaque() const
{
    return d_ptr->opaque;
}

zFont *zDisplay::font() const
{
    return d_ptr->currentFont;
}

QPainter *zDisplay::painter() const
{
    return &d_ptr->painter;
}

QPaintDevice *zDisplay::device() const
{
    return d_ptr->device;
}

int zDisplay::kind() const
{
    return d_ptr->kind;
}

int zDisplay::physicalDpiX() const
{
    return d_ptr->device ? d_ptr->device->physicalDpiX() : 0;
}

int zDisplay::physicalDpiY() const
{
    return d_ptr->device ? d_ptr->device->physicalDpiY() : 0;
}

int zDisplay::widthMM() const
{
    return d_ptr->device ? d_ptr->device->widthMM() : 0;
}

int zDisplay::heightMM() const
{
    return d_ptr->device ? d_ptr->device->heightMM() : 0;
}

bool zDisplay::moveTo(const zPoint &p)
{
    d_ptr->position = p;
    return true;
}

bool zDisplay::lineTo(const zPoint &p)
{
    zDisplayPrivate *d = d_ptr;
    const double dx = double(p.x) - d->position.x;
    const double dy = double(p.y) - d->position.y;
    const double len = std::sqrt(dx * dx + dy * dy);
    QPointF end(p.x, p.y);
    if (len >= 1e-10)
        end -= QPointF(0.95 * dx / len, 0.95 * dy / len);
    if (d->painting())
        d->painter.drawLine(QPointF(d->position.x, d->position.y), end);
    d->position = p;
    return true;
}

bool zDisplay::polyline(const zPoint *points, int n)
{
    for (int i = 0; i + 1 < n; ++i) {
        d_ptr->position = points[i];
        lineTo(points[i + 1]);
    }
    return true;
}

bool zDisplay::polygon(const zPoint *points, int n)
{
    zDisplayPrivate *d = d_ptr;
    if (!d->painting() || n <= 0)
        return true;
    QPolygon poly(n);
    for (int i = 0; i < n; ++i)
        poly.setPoint(i, points[i].x, points[i].y);
    d->painter.drawPolygon(poly, d->fillRule ? Qt::WindingFill : Qt::OddEvenFill);
    return true;
}

bool zDisplay::rectangle(const zRect &r)
{
    if (d_ptr->painting())
        d_ptr->painter.drawRect(QRectF(r.left, r.top, r.width() - 0.5, r.height() - 0.5));
    return true;
}

bool zDisplay::fillRect(const zRect &r, QBrush *brush)
{
    zDisplayPrivate *d = d_ptr;
    QBrush *b = brush ? brush : d->currentBrush;
    if (d->painting() && b)
        d->painter.fillRect(r.toQRect(), *b);
    return true;
}

bool zDisplay::textOut(const zPoint &p, const QString &text, int length)
{
    zDisplayPrivate *d = d_ptr;
    if (!d->painting())
        return true;
    const QString part = length < 0 ? text : text.left(length);
    const Qt::BGMode oldMode = d->painter.backgroundMode();
    const QPen oldPen = d->painter.pen();
    d->painter.setBackgroundMode(d->opaque ? Qt::OpaqueMode : Qt::TransparentMode);
    d->painter.setPen(QPen(d->textColor));
    d->painter.drawText(QPointF(p.x, p.y + d->painter.fontMetrics().ascent()), part);
    d->painter.setBackgroundMode(oldMode);
    d->painter.setPen(oldPen);
    return true;
}

bool zDisplay::drawTextCentered(const zRect &r, const QString &text, int length)
{
    const zSize extent = getTextExtent(text, length);
    int x = (r.width() - extent.width) / 2 + r.left;
    int y = (r.height() - extent.height) / 2 + r.top;
    if (x == 0)
        x = 1;
    if (y == 0)
        y = 1;
    return textOut(x, y, text, length > 0 ? length : -1);
}

// ------------------------------------------------------------ zReadableDisplay

void zReadableDisplay::copyTo(zDisplay *, int, int, int, int, int, int) {}

// ----------------------------------------------------------------- zWinDisplay

zWinDisplay::zWinDisplay(zWindow *window) : zReadableDisplay(new zWinDisplayPrivate)
{
    d_ptr->scratch = QPixmap(10, 10);
    attach(window);
}

zWinDisplay::~zWinDisplay() = default;

zWindow *zWinDisplay::window() const
{
    return static_cast<zWinDisplayPrivate *>(d_ptr)->window;
}

void zWinDisplay::attach(zWindow *window)
{
    zWinDisplayPrivate *d = static_cast<zWinDisplayPrivate *>(d_ptr);
    d->window = window;
    d->device = window ? window->widget() : nullptr;
    d->kind = KindWindow;
    // The window background colour of the system palette.
    delete replaceBrush(new QBrush(QGuiApplication::palette().color(QPalette::Base), Qt::SolidPattern));
    zFont *windowFont = window ? window->font() : nullptr;
    if (!windowFont && window) {
        if (zWindow *parent = zWindow::parentWindow(window))
            windowFont = parent->font();
    }
    if (windowFont) {
        pushFont(new zFont(windowFont->qFont()));
    } else {
        QFont helv(QStringLiteral("Helv"));
        helv.setPointSize(8);
        helv.setWeight(QFont::Normal);
        pushFont(new zFont(helv));
    }
}

bool zWinDisplay::begin()
{
    zWinDisplayPrivate *d = static_cast<zWinDisplayPrivate *>(d_ptr);
    if (!d->device && d->window)
        d->device = d->window->widget();
    QWidget *w = d->device && d->device->devType() == QInternal::Widget ? static_cast<QWidget *>(d->device) : nullptr;
    // Outside the paint event nothing reaches the screen; the stand-by
    // pixmap keeps text measurement working.
    if (!w || !w->testAttribute(Qt::WA_WState_InPaintEvent))
        return d->painter.begin(&d->scratch);
    d->widget = w;
    d->style = w->style();
    return d->painter.begin(w);
}

void zWinDisplay::getVisibleRect(zRect &out) const
{
    zWinDisplayPrivate *d = static_cast<zWinDisplayPrivate *>(d_ptr);
    QWidget *w = d->window ? d->window->widget() : nullptr;
    if (!w) {
        out = zRect(d->origin, zSize(0, 0));
        return;
    }
    out = zRect(d->origin, zSize(w->width(), w->height()));
}

void zWinDisplay::invalidate(const zRect *rect)
{
    QPaintDevice *dev = d_ptr->device;
    if (!dev || dev->devType() != QInternal::Widget)
        return;
    QWidget *w = static_cast<QWidget *>(dev);
    if (rect)
        w->update(zRect(rect->left - 2, rect->top - 2, rect->right + 2, rect->bottom + 2).toQRect());
    else
        w->update();
}

void zWinDisplay::getDeviceRect(zRect &out) const
{
    QPaintDevice *dev = d_ptr->device;
    if (dev && dev->devType() == QInternal::Widget) {
        QWidget *w = static_cast<QWidget *>(dev);
        out = zRect(0, 0, w->width(), w->height());
    }
}
