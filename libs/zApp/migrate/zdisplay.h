#pragma once
// Drawing surfaces of the window framework: a device-context-like display on
// a QPainter, with brush, pen and font stacks, text and background colours,
// a scroll origin and a current position for line drawing. Drawing happens
// between lock() and unlock(); only the outermost pair begins and ends the
// painter, and every begin re-applies the stored state.

#include "zApp/migrate/zgeometry.h"

#include <QColor>
#include <QString>

class QBrush;
class QPainter;
class QPaintDevice;
class QPen;
class zDisplayPrivate;
class zFont;
class zWindow;

// A singly linked ring of untyped items used as a stack.
class zSlist
{
public:
    zSlist() = default;
    virtual ~zSlist();
    zSlist(const zSlist &) = delete;
    zSlist &operator=(const zSlist &) = delete;

    int push(void *item);
    void *pop();
    void *top() const;
    int count() const { return m_count; }

private:
    struct Node {
        Node *next;
        void *item;
    };
    Node *m_tail = nullptr;
    int m_count = 0;
};

template <class T>
class zSlistT : public zSlist
{
public:
    int push(T *item) { return zSlist::push(item); }
    T *pop() { return static_cast<T *>(zSlist::pop()); }
    T *top() const { return static_cast<T *>(zSlist::top()); }
};

class zBrushStack : public zSlistT<QBrush>
{
};
class zPenStack : public zSlistT<QPen>
{
};
class zFontStack : public zSlistT<zFont>
{
};

class zDisplay
{
public:
    enum Kind { KindPlain = 0, KindWindow = 1, KindBitmap = 2, KindPrinter = 3 };

    virtual bool begin();
    virtual bool end();
    virtual bool isValid() const;
    // The device area in logical coordinates.
    virtual void getVisibleRect(zRect &out) const;
    virtual void invalidate(const zRect *rect);
    virtual ~zDisplay();
    virtual zSize getTextExtent(const QString &text, int length = 0);
    // The display owns what is pushed; a popped brush or pen belongs to the
    // caller again.
    virtual void pushBrush(QBrush *brush);
    virtual QBrush *popBrush();
    virtual void pushPen(QPen *pen);
    virtual QPen *popPen();
    virtual void pushFont(zFont *font);
    virtual zFont *popFont();
    // Rectangles in device coordinates; null switches clipping off.
    virtual int setClipRect(const zRect *rect);
    virtual int getClipRect(zRect &out) const;
    // The device area in device coordinates.
    virtual void getDeviceRect(zRect &out) const;

    void lock();
    void unlock();
    int lockCount() const;
    void applyMapping();
    int setOrigin(int x, int y);
    zPoint &origin();

    QBrush *replaceBrush(QBrush *brush);
    QColor setBackColor(const QColor &color);
    QColor backColor() const;
    QColor setTextColor(const QColor &color);
    QColor textColor() const;
    void setOpaque(int opaque);
    int opaque() const;
    zFont *font() const;
    QPainter *painter() const;
    QPaintDevice *device() const;
    int kind() const;
    int physicalDpiX() const;
    int physicalDpiY() const;
    int widthMM() const;
    int heightMM() const;

    bool moveTo(const zPoint &p);
    bool moveTo(int x, int y) { return moveTo(zPoint(x, y)); }
    // Ends 0.95 units short of the target, the way a device context leaves
    // out the last pixel.
    bool lineTo(const zPoint &p);
    bool lineTo(int x, int y) { return lineTo(zPoint(x, y)); }
    bool polyline(const zPoint *points, int n);
    bool polygon(const zPoint *points, int n);
    bool rectangle(const zRect &r);
    bool rectangle(int left, int top, int right, int bottom) { return rectangle(zRect(left, top, right, bottom)); }
    bool fillRect(const zRect &r, QBrush *brush = nullptr);
    // The point is the top-left corner of the text; a negative length means
    // the whole text.
    bool textOut(const zPoint &p, const QString &text, int length = -1);
    bool textOut(int x, int y, const QString &text, int length = -1) { return textOut(zPoint(x, y), text, length); }
    bool drawTextCentered(const zRect &r, const QString &text, int length = 0);

protected:
    explicit zDisplay(zDisplayPrivate *d);
    zDisplayPrivate *d_ptr;

private:
    zDisplay(const zDisplay &) = delete;
    zDisplay &operator=(const zDisplay &) = delete;
};

// A display that can also be copied from.
class zReadableDisplay : public zDisplay
{
public:
    virtual void copyTo(zDisplay *target, int x, int y, int width, int height, int sourceX, int sourceY);

protected:
    using zDisplay::zDisplay;
};

// The display of a window's widget. Outside the widget's paint event it
// paints on a small stand-by pixmap, so text can still be measured.
class zWinDisplay : public zReadableDisplay
{
public:
    explicit zWinDisplay(zWindow *window);
    ~zWinDisplay() override;

    bool begin() override;
    void getVisibleRect(zRect &out) const override;
    void invalidate(const zRect *rect) override;
    void getDeviceRect(zRect &out) const override;

    // Also used when a control takes over another window's private part.
    void attach(zWindow *window);
    zWindow *window() const;
};
