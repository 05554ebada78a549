#pragma once
// Integer geometry values of the window framework. A zRect keeps Win32's
// exclusive right and bottom edges; conversions to Qt's inclusive QRect
// happen at the border to Qt.

#include <QPoint>
#include <QRect>
#include <QSize>

#include <climits>

// Win32's default-position value: a coordinate that is not set.
constexpr int zUnsetCoord = INT_MIN;

class zPoint
{
public:
    constexpr zPoint() = default;
    constexpr zPoint(int x, int y) : x(x), y(y) {}
    constexpr explicit zPoint(int both) : x(both), y(both) {}
    // x from the low, y from the high 16 bits, both sign-extended: the way
    // Win32 packs a position into a message parameter.
    static constexpr zPoint fromPacked(quint32 packed)
    {
        return zPoint(qint16(packed & 0xFFFF), qint16(packed >> 16));
    }
    explicit zPoint(const QPoint &p) : x(p.x()), y(p.y()) {}

    zPoint operator=(int both)
    {
        x = y = both;
        return *this;
    }

    QPoint toQPoint() const { return QPoint(x, y); }

    zPoint operator+(const zPoint &o) const { return zPoint(x + o.x, y + o.y); }
    zPoint operator-(const zPoint &o) const { return zPoint(x - o.x, y - o.y); }
    zPoint operator+=(const zPoint &o)
    {
        x += o.x;
        y += o.y;
        return *this;
    }
    zPoint operator-=(const zPoint &o)
    {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    zPoint operator/(int d) const { return zPoint(x / d, y / d); }
    bool operator==(const zPoint &o) const { return x == o.x && y == o.y; }
    bool operator!=(const zPoint &o) const { return !(*this == o); }

    int x = 0;
    int y = 0;
};

class zSize
{
public:
    constexpr zSize() = default;
    constexpr zSize(int width, int height) : width(width), height(height) {}
    constexpr explicit zSize(int both) : width(both), height(both) {}
    static constexpr zSize fromPacked(quint32 packed)
    {
        return zSize(qint16(packed & 0xFFFF), qint16(packed >> 16));
    }
    explicit zSize(const QSize &s) : width(s.width()), height(s.height()) {}

    zSize operator=(int both)
    {
        width = height = both;
        return *this;
    }

    QSize toQSize() const { return QSize(width, height); }
    bool isSet() const { return width != zUnsetCoord && height != zUnsetCoord; }

    zSize operator+(const zSize &o) const { return zSize(width + o.width, height + o.height); }
    zSize operator-(const zSize &o) const { return zSize(width - o.width, height - o.height); }
    zSize operator+=(const zSize &o)
    {
        width += o.width;
        height += o.height;
        return *this;
    }
    zSize operator-=(const zSize &o)
    {
        width -= o.width;
        height -= o.height;
        return *this;
    }
    zSize operator/(int d) const { return zSize(width / d, height / d); }
    bool operator==(const zSize &o) const { return width == o.width && height == o.height; }
    bool operator!=(const zSize &o) const { return !(*this == o); }

    int width = 0;
    int height = 0;
};

class zRect
{
public:
    constexpr zRect() = default;
    constexpr zRect(int left, int top, int right, int bottom)
        : left(left), top(top), right(right), bottom(bottom)
    {
    }
    constexpr zRect(const zPoint &origin, const zSize &size)
        : left(origin.x), top(origin.y), right(origin.x + size.width), bottom(origin.y + size.height)
    {
    }
    // Qt's edges are inclusive.
    explicit zRect(const QRect &r) : left(r.left()), top(r.top()), right(r.right() + 1), bottom(r.bottom() + 1) {}

    QRect toQRect() const { return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)); }

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    zSize size() const { return zSize(width(), height()); }
    zPoint origin() const { return zPoint(left, top); }
    zPoint center() const { return zPoint((left + right) / 2, (top + bottom) / 2); }

    // Only the degenerate point rectangle is empty; a zero width alone is not.
    bool isEmpty() const { return right == left && bottom == top; }
    // Both edges inclusive, unlike the storage.
    bool contains(const zPoint &p) const { return left <= p.x && p.x <= right && top <= p.y && p.y <= bottom; }
    bool contains(const zRect &r) const
    {
        return contains(zPoint(r.left, r.top)) && contains(zPoint(r.right, r.bottom));
    }
    bool intersects(const zRect &r) const;

    void offset(const zPoint &p)
    {
        left += p.x;
        right += p.x;
        top += p.y;
        bottom += p.y;
    }
    zRect operator+(const zPoint &p) const
    {
        zRect r(*this);
        r.offset(p);
        return r;
    }
    zRect operator-(const zPoint &p) const { return *this + zPoint(-p.x, -p.y); }
    bool operator==(const zRect &o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const zRect &o) const { return !(*this == o); }

    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

class zRange
{
public:
    constexpr zRange() = default;
    constexpr zRange(int a, int b) : low(a < b ? a : b), high(a < b ? b : a) {}

    bool isEmpty() const { return low >= high; }
    bool operator==(const zRange &o) const { return low == o.low && high == o.high; }
    bool operator!=(const zRange &o) const { return !(*this == o); }

    int low = 0;
    int high = 0;
};
