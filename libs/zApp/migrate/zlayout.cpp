#include "zApp/migrate/zlayout.h"

#include "zApp/migrate/zsizer.h"
#include "zApp/migrate/zwindow.h"

#include <QHash>
#include <QSet>

#include <algorithm>

// -------------------------------------------------------------- zNormalLayout

namespace {

// Holds the shared layout's own reference until the library unloads.
struct SharedNormalLayout {
    SharedNormalLayout() : layout(zRefAcquire(new zNormalLayout)) {}
    ~SharedNormalLayout() { zRefDrop(layout); }
    zNormalLayout *layout;
};

// Stacking along one axis: extents add up, the cross extent is the larger.
// A maximum without limit (0) on the cross axis stays unlimited; a maximum
// not yet set (negative) along the axis takes the child's.
void stack(int &along, int &across, int childAlong, int childAcross)
{
    along += childAlong;
    across = std::max(across, childAcross);
}

void stackMax(int &along, int &across, int childAlong, int childAcross)
{
    along = along < 0 ? childAlong : along + childAlong;
    across = across != 0 && childAcross != 0 ? std::max(across, childAcross) : 0;
}

bool isSet(int coord)
{
    return coord != zUnsetCoord;
}

bool isSet(const zPoint &p, const zSize &s)
{
    return isSet(p.x) && isSet(p.y) && isSet(s.width) && isSet(s.height);
}

} // namespace

zNormalLayout *zNormalLayout::shared()
{
    static SharedNormalLayout instance;
    return instance.layout;
}

bool zNormalLayout::skipsSizer(zSizer *) const
{
    return false;
}

void zNormalLayout::calcSizeHints(zSizerHints &out, zTDList<zSizer> *sizers, int)
{
    if (!sizers) {
        out.setSizes(zSize(0, 0));
        return;
    }
    // CENTER and MIDDLE children share the free area: they merge, and their
    // sum is added once at the end.
    zSizerHints side;
    side.setSizes(zSize(0, 0));
    side.gravity = 0;
    int absW = 0;
    int absH = 0;

    zTDListIter<zSizer> it(*sizers);
    while (zSizer *child = it.next()) {
        if (skipsSizer(child))
            continue;
        zSizerHints h;
        child->getSizeHints(h);
        if (h.prefSize.width == 0)
            h.prefSize.width = h.minSize.width;
        if (h.prefSize.height == 0)
            h.prefSize.height = h.minSize.height;

        switch (child->getGravity()) {
        case zSizer::Top:
        case zSizer::Bottom:
            stack(out.prefSize.height, out.prefSize.width, h.prefSize.height, h.prefSize.width);
            stack(out.minSize.height, out.minSize.width, h.minSize.height, h.minSize.width);
            stackMax(out.maxSize.height, out.maxSize.width, h.maxSize.height, h.maxSize.width);
            break;
        case zSizer::Left:
        case zSizer::Right:
            stack(out.prefSize.width, out.prefSize.height, h.prefSize.width, h.prefSize.height);
            stack(out.minSize.width, out.minSize.height, h.minSize.width, h.minSize.height);
            stackMax(out.maxSize.width, out.maxSize.height, h.maxSize.width, h.maxSize.height);
            break;
        case zSizer::Center:
            side.merge(h);
            break;
        case zSizer::Middle:
            side.merge(h);
            // A filling child without a limit leaves the whole unlimited.
            if (h.maxSize.width == 0)
                out.maxSize.width = side.maxSize.width = 0;
            if (h.maxSize.height == 0)
                out.maxSize.height = side.maxSize.height = 0;
            break;
        case zSizer::Absolute:
            // A child without position or size reaches nowhere.
            if (isSet(h.pos.x) && isSet(h.prefSize.width))
                absW = std::max(absW, h.pos.x + h.prefSize.width);
            if (isSet(h.pos.y) && isSet(h.prefSize.height))
                absH = std::max(absH, h.pos.y + h.prefSize.height);
            break;
        default:
            break;
        }
    }

    out.prefSize += side.prefSize;
    out.minSize += side.minSize;
    out.maxSize += side.maxSize;
    if (out.prefSize.width < absW) {
        out.prefSize.width = absW;
        if (out.maxSize.width < absW)
            out.maxSize.width = absW;
    }
    if (out.prefSize.height < absH) {
        out.prefSize.height = absH;
        if (out.maxSize.height < absH)
            out.maxSize.height = absH;
    }
}

void zNormalLayout::layout(zRect &area, zTDList<zSizer> *sizers, int)
{
    if (!sizers)
        return;
    int l = area.left;
    int t = area.top;
    int r = area.right;
    int b = area.bottom;
    int consumedW = 0;
    int consumedH = 0;
    bool filled = false;

    zTDListIter<zSizer> it(*sizers);
    while (zSizer *child = it.next()) {
        if (skipsSizer(child))
            continue;
        zSizerHints h;
        child->getSizeHints(h);
        // Expand sizers keep their own geometry.
        const int gravity = child->asKind(zSizer::KindExpand) ? int(zSizer::Absolute) : h.gravity;
        const int pw = h.prefSize.width;
        const int ph = h.prefSize.height;
        // A zero preferred extent takes the free area's.
        auto right = [&] { return pw ? l + pw : r; };
        auto bottom = [&] { return ph ? t + ph : b; };

        zRect rc;
        switch (gravity) {
        case zSizer::Left:
            rc = zRect(l, t, l + pw, bottom());
            consumedW += pw;
            l += pw;
            break;
        case zSizer::Right:
            r -= pw;
            rc = zRect(r, t, r + pw, bottom());
            consumedW += pw;
            break;
        case zSizer::Top:
            rc = zRect(l, t, right(), t + ph);
            consumedH += ph;
            t += ph;
            break;
        case zSizer::Bottom:
            b -= ph;
            rc = zRect(l, b, right(), b + ph);
            consumedH += ph;
            break;
        case zSizer::Center:
            rc = zRect(l, t, right(), bottom());
            if (rc.right < r)
                rc.offset(zPoint((r - rc.right) / 2, 0));
            if (rc.bottom < b)
                rc.offset(zPoint(0, (b - rc.bottom) / 2));
            filled = true;
            break;
        case zSizer::Middle:
            rc = zRect(l, t, right(), bottom());
            filled = true;
            break;
        case zSizer::Absolute:
            rc = zRect(h.pos.x, h.pos.y, pw == zUnsetCoord ? r : h.pos.x + pw, ph == zUnsetCoord ? b : h.pos.y + ph);
            break;
        default:
            // No rule places an unknown gravity.
            continue;
        }
        child->place(rc, 0);
    }

    // Without a filling child the area comes back as the space used.
    if (!filled) {
        area.right = area.left + consumedW;
        area.bottom = area.top + consumedH;
    }
}

// ---------------------------------------------------------------- zGridLayout

// The working data of one call: hints asked once per child, the track
// extents, and the children grouped by how many tracks they span (entry
// k - 1 holds those spanning k; a child covering several cells stands there
// once per cell).
struct zGridLayout::Cache {
    explicit Cache(zTDList<zSizer> *sizers);

    QHash<zGridSizer *, zSizerHints> hints;
    QVector<int> columnWidths;
    QVector<int> rowHeights;
    QVector<QVector<zGridSizer *>> byColumnSpan;
    QVector<QVector<zGridSizer *>> byRowSpan;
};

zGridLayout::Cache::Cache(zTDList<zSizer> *sizers)
{
    if (!sizers)
        return;
    auto grow = [](auto &v, int size) {
        if (v.size() < size)
            v.resize(size);
    };
    zTDListIter<zSizer> it(*sizers);
    while (zSizer *s = it.next()) {
        auto *g = static_cast<zGridSizer *>(s->asKind(zSizer::KindGrid));
        if (!g)
            continue;
        const zPoint cell = g->getCell();
        const zSize span = g->getSpan();
        // A cell left or above the grid cannot be placed.
        if (cell.x < 0 || cell.y < 0)
            continue;
        if (!hints.contains(g)) {
            zSizerHints h;
            g->getSizeHints(h);
            hints.insert(g, h);
        }
        for (int dr = 0; dr < span.height; ++dr) {
            for (int dc = 0; dc < span.width; ++dc) {
                grow(columnWidths, cell.x + dc + 1);
                grow(rowHeights, cell.y + dr + 1);
                grow(byColumnSpan, span.width);
                byColumnSpan[span.width - 1].append(g);
                grow(byRowSpan, span.height);
                byRowSpan[span.height - 1].append(g);
            }
        }
    }
}

zGridLayout::zGridLayout(int l, int t, int r, int b, int hg, int vg, int f)
    : top(t), left(l), right(r), bottom(b), vgap(vg), hgap(hg), flags(f)
{
}

zGridLayout::zGridLayout(int f) : flags(f) {}

bool zGridLayout::skipsSizer(zSizer *sizer) const
{
    return sizer && sizer->asKind(zSizer::KindGrid);
}

void zGridLayout::redistribute(QVector<int> &entries, int start, int n, int total)
{
    if (n <= 0 || start < 0 || start + n > entries.size())
        return;
    qint64 current = 0;
    for (int k = start; k < start + n; ++k)
        current += entries[k];
    if (current != 0) {
        qint64 assigned = 0;
        for (int k = start; k < start + n; ++k) {
            entries[k] = int(qint64(total) * entries[k] / current);
            assigned += entries[k];
        }
        // The truncation remainder goes one unit at a time from the front.
        for (qint64 rest = total - assigned, k = 0; rest > 0; --rest, k = (k + 1) % n)
            ++entries[start + int(k)];
    } else {
        const int share = total / n;
        for (int k = start; k < start + n; ++k)
            entries[k] += share;
        entries[start + n - 1] += total - n * share;
    }
}

namespace {

// The extents of one axis' tracks from the minimum sizes of the children,
// smallest spans first so that wide children only add what their tracks
// lack.
template <class Start, class Span, class Min>
void sizeTracks(QVector<int> &tracks, const QVector<QVector<zGridSizer *>> &groups,
                const QHash<zGridSizer *, zSizerHints> &hints, bool same, Start start, Span span, Min min)
{
    if (same) {
        int w = 0;
        for (const auto &group : groups) {
            for (zGridSizer *g : group)
                w = std::max(w, min(hints.value(g)) / span(g));
        }
        std::fill(tracks.begin(), tracks.end(), w);
        return;
    }
    for (const auto &group : groups) {
        for (zGridSizer *g : group) {
            const int first = start(g);
            const int n = span(g);
            int s = 0;
            for (int k = first; k < first + n; ++k)
                s += tracks[k];
            const int need = min(hints.value(g));
            if (s < need)
                zGridLayout::redistribute(tracks, first, n, need);
        }
    }
}

// Offsets of each track from the first, gaps included.
QVector<int> trackOffsets(const QVector<int> &tracks, int gap)
{
    QVector<int> offsets(tracks.size() + 1, 0);
    for (int k = 0; k < tracks.size(); ++k)
        offsets[k + 1] = offsets[k] + tracks[k] + gap;
    return offsets;
}

int trackSum(const QVector<int> &tracks, int gap)
{
    int sum = 0;
    for (int t : tracks)
        sum += t;
    return sum + gap * (int(tracks.size()) - 1);
}

} // namespace

void zGridLayout::computeTracks(Cache &cache) const
{
    sizeTracks(
        cache.columnWidths, cache.byColumnSpan, cache.hints, flags & SameWidth,
        [](zGridSizer *g) { return g->getCell().x; }, [](zGridSizer *g) { return g->getSpan().width; },
        [](const zSizerHints &h) { return h.minSize.width; });
    sizeTracks(
        cache.rowHeights, cache.byRowSpan, cache.hints, flags & SameHeight,
        [](zGridSizer *g) { return g->getCell().y; }, [](zGridSizer *g) { return g->getSpan().height; },
        [](const zSizerHints &h) { return h.minSize.height; });
}

void zGridLayout::calcSizeHints(zSizerHints &out, zTDList<zSizer> *sizers, int)
{
    Cache cache(sizers);
    computeTracks(cache);
    const int w = trackSum(cache.columnWidths, hgap);
    const int h = trackSum(cache.rowHeights, vgap);

    zSizerHints content;
    content.setSizes(zSize(w, h));
    if (flags & ExpandX)
        content.maxSize.width = 0;
    if (flags & ExpandY)
        content.maxSize.height = 0;
    const zSize margins(left + right, top + bottom);
    content.prefSize += margins;
    content.minSize += margins;
    if (content.maxSize.width != 0)
        content.maxSize.width += margins.width;
    if (content.maxSize.height != 0)
        content.maxSize.height += margins.height;

    out.reset();
    out.merge(content);
}

void zGridLayout::layout(zRect &area, zTDList<zSizer> *sizers, int)
{
    Cache cache(sizers);
    const zRect inner(area.left + left, area.top + top, area.right - right, area.bottom - bottom);
    computeTracks(cache);
    const int columns = int(cache.columnWidths.size());
    const int rows = int(cache.rowHeights.size());
    if (flags & ExpandX)
        redistribute(cache.columnWidths, 0, columns, inner.width() - hgap * (columns - 1));
    if (flags & ExpandY)
        redistribute(cache.rowHeights, 0, rows, inner.height() - vgap * (rows - 1));

    const QVector<int> xs = trackOffsets(cache.columnWidths, hgap);
    const QVector<int> ys = trackOffsets(cache.rowHeights, vgap);
    // A child covering several cells stands in the groups once per cell; one
    // placement is enough.
    QSet<zGridSizer *> placed;
    for (const auto &group : cache.byRowSpan) {
        for (zGridSizer *g : group) {
            if (placed.contains(g))
                continue;
            placed.insert(g);
            const zPoint cell = g->getCell();
            const zSize span = g->getSpan();
            const int x = inner.left + xs[cell.x];
            const int y = inner.top + ys[cell.y];
            // The offsets include one gap per track; the last one is not
            // inside the child.
            const int w = xs[cell.x + span.width] - xs[cell.x] - hgap;
            const int h = ys[cell.y + span.height] - ys[cell.y] - vgap;
            g->place(zRect(zPoint(x, y), zSize(w, h)), 0);
        }
    }
}

// -------------------------------------------------------------- zExpandLayout

zExpandLayout::zExpandLayout(zWindow *window)
{
    if (window) {
        const zRect client = window->getClientRect();
        refWidth = client.width();
        refHeight = client.height();
    }
}

void zExpandLayout::layout(zRect &area, zTDList<zSizer> *sizers, int)
{
    if (refWidth == -1 && refHeight == -1) {
        refWidth = area.width();
        refHeight = area.height();
    }
    if (refLeft == -1 && refTop == -1) {
        refLeft = area.left;
        refTop = area.top;
    }
    const int dW = area.width() - refWidth;
    const int dH = area.height() - refHeight;
    const zPoint offset(area.left - refLeft, area.top - refTop);

    if (sizers) {
        zTDListIter<zSizer> it(*sizers);
        zSizer *previous = nullptr;
        while (zSizer *child = it.next()) {
            if (child == previous)
                continue;
            previous = child;
            zRect rc;
            if (auto *e = static_cast<zExpandSizer *>(child->asKind(zSizer::KindExpand))) {
                // Scale from the rectangle of the previous layout.
                if (e->refSize.width > 0) {
                    e->size = e->refSize;
                    e->position = e->refPos;
                }
                if (!isSet(e->position, e->size))
                    continue; // no designed geometry to scale
                e->computeRatios(refWidth, refHeight);
                float x = float(e->position.x);
                float w = float(e->size.width);
                float y = float(e->position.y);
                float h = float(e->size.height);
                if (dW) {
                    const float scalable = float(area.width() - e->fixedWidth);
                    if (e->anchors & zExpandSizer::LeftGap)
                        x = scalable * e->leftRatio;
                    if (e->anchors & zExpandSizer::Width)
                        w = scalable * e->widthRatio;
                }
                if (dH) {
                    const float scalable = float(area.height() - e->fixedHeight);
                    if (e->anchors & zExpandSizer::TopGap)
                        y = scalable * e->topRatio;
                    if (e->anchors & zExpandSizer::Height)
                        h = scalable * e->heightRatio;
                }
                rc = zRect(int(x), int(y), int(x + std::max(w, 1.0f)), int(y + std::max(h, 1.0f)));
                rc.offset(offset);
                e->refPos = rc.origin();
                e->refSize = rc.size();
            } else {
                // Other children keep their designed place, moved with the
                // area.
                zSizerHints hints;
                child->getSizeHints(hints);
                if (!isSet(hints.pos, hints.prefSize))
                    continue;
                rc = zRect(hints.pos + offset, hints.prefSize);
            }
            child->place(rc, 0);
        }
    }

    refWidth = area.width();
    refHeight = area.height();
    refLeft = area.left;
    refTop = area.top;
}

namespace {

// The smallest extent along one axis that keeps the non-scaling part of an
// expand child: the reference extent less what its scaling parts may lose.
int expandMinimum(bool leadScales, bool extentScales, bool trailScales, int pos, int extent, int ref)
{
    int c = 99999;
    int n = 0;
    if (leadScales) {
        if (pos <= 99999)
            c = pos;
        n = 1;
    }
    if (extentScales) {
        ++n;
        c = std::min(c, extent);
    }
    if (trailScales) {
        ++n;
        c = std::min(c, ref - extent - pos);
    }
    return ref - c * n;
}

} // namespace

void zExpandLayout::calcSizeHints(zSizerHints &out, zTDList<zSizer> *sizers, int)
{
    int minW = 1;
    int minH = 0;
    if (sizers) {
        zTDListIter<zSizer> it(*sizers);
        while (zSizer *child = it.next()) {
            if (auto *e = static_cast<zExpandSizer *>(child->asKind(zSizer::KindExpand))) {
                const int a = e->anchors;
                const zPoint p = e->getPosition();
                const zSize s = e->getSize();
                if (!isSet(p, s))
                    continue;
                minW = expandMinimum(a & zExpandSizer::LeftGap, a & zExpandSizer::Width, a & zExpandSizer::RightGap,
                                     p.x, s.width, refWidth);
                minH = expandMinimum(a & zExpandSizer::TopGap, a & zExpandSizer::Height, a & zExpandSizer::BottomGap,
                                     p.y, s.height, refHeight);
            } else {
                zSizerHints h;
                child->getSizeHints(h);
                if (!isSet(h.pos, h.minSize))
                    continue;
                minW = std::max(minW, h.pos.x + h.minSize.width);
                minH = std::max(minH, h.pos.y + h.minSize.height);
            }
        }
    }
    out.minSize = zSize(minW, minH);
    out.prefSize = out.maxSize = zSize(std::max(minW, refWidth), std::max(minH, refHeight));
    out.pos = zPoint(0, 0);
}
