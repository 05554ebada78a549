#pragma once
// Tolerance-aware point hash shared by the vertex hash of a mesh part and the
// point pools of the triangle collector.
//
// Space is cut into cubic cells of 16 tolerances; a node sits in the bucket of
// its cell (cell coordinates mixed into a hash). A lookup visits only the
// cells that the tolerance box around the point touches - one in the usual
// case, at most eight - so every stored point within the tolerance is found,
// wherever it lies relative to the cell borders. The bucket table grows with
// the node count, which keeps chains short for meshes of any size.
//
// Nodes are linked intrusively; Traits supplies the link and the position:
//   using Scalar = float or double;
//   static const Scalar *position(const Node *);   // x, y, z
//   static Node *&next(Node *);

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

template <class Node, class Traits>
class FEMeshSpatialHashT
{
public:
    using Scalar = typename Traits::Scalar;

    explicit FEMeshSpatialHashT(double tolerance) { setCellSize(tolerance); }
    FEMeshSpatialHashT(const FEMeshSpatialHashT &) = delete;
    FEMeshSpatialHashT &operator=(const FEMeshSpatialHashT &) = delete;

    double tolerance() const { return m_tolerance; }
    // A new tolerance changes the cell size, so the stored nodes move to
    // their new buckets.
    void setTolerance(double tolerance)
    {
        if (tolerance == m_tolerance)
            return;
        setCellSize(tolerance);
        rehash(m_buckets.size());
    }

    std::size_t count() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }

    // The stored node nearest to p among those within the tolerance of p in
    // every coordinate (box test in Scalar precision), or null.
    Node *find(const Scalar *p) const
    {
        if (m_count == 0)
            return nullptr;
        const Scalar tol = Scalar(m_tolerance);
        CellRange range;
        cellRange(p, tol, range);

        std::size_t seen[8];
        int seenCount = 0;
        Node *best = nullptr;
        double bestDistance = 0;
        for (std::int64_t cx = range.lo[0]; cx <= range.hi[0]; ++cx) {
            for (std::int64_t cy = range.lo[1]; cy <= range.hi[1]; ++cy) {
                for (std::int64_t cz = range.lo[2]; cz <= range.hi[2]; ++cz) {
                    const std::size_t b = bucketOfCell(cx, cy, cz);
                    bool again = false;
                    for (int i = 0; i < seenCount; ++i)
                        again = again || seen[i] == b;
                    if (again)
                        continue;
                    seen[seenCount++] = b;
                    for (Node *n = m_buckets[b]; n; n = Traits::next(n)) {
                        const Scalar *q = Traits::position(n);
                        if (!withinBox(p, q, tol))
                            continue;
                        const double d = distanceSquared(p, q);
                        if (!best || d < bestDistance) {
                            best = n;
                            bestDistance = d;
                        }
                    }
                }
            }
        }
        return best;
    }

    // Adds a node whose position is set. Does not look for an equal one.
    void insert(Node *node)
    {
        if (m_count + 1 > m_buckets.size())
            rehash(m_buckets.empty() ? InitialBuckets : m_buckets.size() * 2);
        link(node);
        ++m_count;
    }

    // Takes a node out before its position changes; insert() puts it back.
    void remove(Node *node)
    {
        if (m_buckets.empty())
            return;
        for (Node **link = &m_buckets[bucketOfNode(node)]; *link; link = &Traits::next(*link)) {
            if (*link == node) {
                *link = Traits::next(node);
                Traits::next(node) = nullptr;
                --m_count;
                resetCursor();
                return;
            }
        }
    }

    // Puts every node into the bucket of its present position; for use after
    // the positions were changed in place.
    void rehash() { rehash(m_buckets.size()); }

    template <class F>
    void forEach(F f) const
    {
        for (Node *head : m_buckets) {
            for (Node *n = head; n;) {
                Node *following = Traits::next(n);
                f(n);
                n = following;
            }
        }
    }

    // Unlinks every node for which pred holds and hands it to dispose.
    template <class Pred, class Dispose>
    std::size_t removeIf(Pred pred, Dispose dispose)
    {
        std::size_t removed = 0;
        for (Node *&head : m_buckets) {
            Node **link = &head;
            while (Node *n = *link) {
                if (pred(n)) {
                    *link = Traits::next(n);
                    Traits::next(n) = nullptr;
                    dispose(n);
                    ++removed;
                } else {
                    link = &Traits::next(n);
                }
            }
        }
        m_count -= removed;
        resetCursor();
        return removed;
    }

    // Hands every node to dispose and leaves the hash empty.
    template <class Dispose>
    void clear(Dispose dispose)
    {
        for (Node *&head : m_buckets) {
            for (Node *n = head; n;) {
                Node *following = Traits::next(n);
                dispose(n);
                n = following;
            }
            head = nullptr;
        }
        m_buckets.clear();
        m_buckets.shrink_to_fit();
        m_count = 0;
        resetCursor();
    }

    // Iteration with a cursor kept in the hash: bucket by bucket, along each
    // chain. Nodes must not be added or removed during an iteration.
    Node *first()
    {
        m_cursorBucket = 0;
        m_cursor = nullptr;
        return advanceToBucket();
    }
    Node *next()
    {
        if (!m_cursor)
            return nullptr;
        m_cursor = Traits::next(m_cursor);
        if (m_cursor)
            return m_cursor;
        ++m_cursorBucket;
        return advanceToBucket();
    }

private:
    static constexpr std::size_t InitialBuckets = 256;
    static constexpr double CellsPerTolerance = 16.0;
    // Cell coordinates beyond this (and of NaN or infinite values) share one
    // overflow cell per axis; floats that large are far coarser than any
    // tolerance, so points equal within it are equal outright.
    static constexpr double CellLimit = 4.0e18;
    static constexpr std::int64_t OverflowCell = std::numeric_limits<std::int64_t>::min();

    struct CellRange {
        std::int64_t lo[3];
        std::int64_t hi[3];
    };

    void setCellSize(double tolerance)
    {
        m_tolerance = tolerance;
        double cell = tolerance > 0 ? tolerance * CellsPerTolerance : 1.0 / 1024.0;
        if (!(cell >= 1e-9)) // also NaN
            cell = 1e-9;
        if (!std::isfinite(cell))
            cell = 1e300;
        m_inverseCell = 1.0 / cell;
    }

    std::int64_t cellIndex(double v) const
    {
        const double q = std::floor(v * m_inverseCell);
        if (!(std::fabs(q) < CellLimit))
            return OverflowCell;
        return static_cast<std::int64_t>(q);
    }

    void cellRange(const Scalar *p, Scalar tol, CellRange &range) const
    {
        for (int a = 0; a < 3; ++a) {
            const std::int64_t lo = cellIndex(double(Scalar(p[a] - tol)));
            const std::int64_t hi = cellIndex(double(Scalar(p[a] + tol)));
            if (lo == OverflowCell || hi == OverflowCell || hi < lo || hi - lo > 1) {
                range.lo[a] = range.hi[a] = cellIndex(double(p[a]));
            } else {
                range.lo[a] = lo;
                range.hi[a] = hi;
            }
        }
    }

    // Written so that a coordinate that is not a number never matches.
    static bool withinBox(const Scalar *p, const Scalar *q, Scalar tol)
    {
        for (int a = 0; a < 3; ++a) {
            if (!(q[a] <= Scalar(p[a] + tol) && Scalar(p[a] - tol) <= q[a]))
                return false;
        }
        return true;
    }

    static double distanceSquared(const Scalar *p, const Scalar *q)
    {
        const double dx = double(p[0]) - double(q[0]);
        const double dy = double(p[1]) - double(q[1]);
        const double dz = double(p[2]) - double(q[2]);
        return dx * dx + dy * dy + dz * dz;
    }

    std::size_t bucketOfCell(std::int64_t x, std::int64_t y, std::int64_t z) const
    {
        std::uint64_t h = std::uint64_t(x) * 0x9E3779B97F4A7C15ull;
        h ^= std::uint64_t(y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
        h ^= std::uint64_t(z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        return static_cast<std::size_t>(h) & (m_buckets.size() - 1);
    }

    std::size_t bucketOfNode(const Node *node) const
    {
        const Scalar *p = Traits::position(node);
        return bucketOfCell(cellIndex(double(p[0])), cellIndex(double(p[1])), cellIndex(double(p[2])));
    }

    void link(Node *node)
    {
        Node *&head = m_buckets[bucketOfNode(node)];
        Traits::next(node) = head;
        head = node;
    }

    void rehash(std::size_t bucketCount)
    {
        if (bucketCount == 0)
            return;
        std::vector<Node *> old;
        old.swap(m_buckets);
        m_buckets.assign(bucketCount, nullptr);
        for (Node *head : old) {
            for (Node *n = head; n;) {
                Node *following = Traits::next(n);
                link(n);
                n = following;
            }
        }
        resetCursor();
    }

    Node *advanceToBucket()
    {
        while (m_cursorBucket < m_buckets.size() && !m_buckets[m_cursorBucket])
            ++m_cursorBucket;
        m_cursor = m_cursorBucket < m_buckets.size() ? m_buckets[m_cursorBucket] : nullptr;
        return m_cursor;
    }

    void resetCursor()
    {
        m_cursor = nullptr;
        m_cursorBucket = m_buckets.size();
    }

    std::vector<Node *> m_buckets;
    std::size_t m_count = 0;
    double m_tolerance = 0;
    double m_inverseCell = 1;
    std::size_t m_cursorBucket = 0;
    Node *m_cursor = nullptr;
};
