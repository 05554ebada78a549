#include "TavoGeomCore/meshlib/IterativeClosestPointAlgo.h"

#include "TavoGeomCore/meshlib/FEMeshVertexHashC.h"
#include "math/JacobiMethod.h"
#include "math/MatrixIF.h"
#include "math/kdTree.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <unordered_map>
#include <vector>

// The placed target vertices in the hash's iteration order, with a k-d tree
// over them. The tree finds the smallest distance; among the vertices at
// exactly that distance the first in iteration order wins, as a plain scan
// would decide.
class IcpTargetIndexC
{
public:
    explicit IcpTargetIndexC(std::vector<vectorC3d> points) : m_points(std::move(points))
    {
        // Vertices come bucket by bucket, which is close to sorted; inserting
        // them in a shuffled (but fixed) order keeps the tree shallow.
        std::vector<int> order(m_points.size());
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), std::mt19937(0x1c9u));
        m_indexOf.reserve(order.size());
        for (int i : order) {
            if (const kdTreeNode *node = kdTreeInsert(m_tree, m_tree.root, m_points[std::size_t(i)], 0))
                m_indexOf.emplace(node, i);
            else
                m_overflow.push_back(i);
        }
    }
    ~IcpTargetIndexC() { kdTreeDeleteSubtree(m_tree.root); }
    IcpTargetIndexC(const IcpTargetIndexC &) = delete;
    IcpTargetIndexC &operator=(const IcpTargetIndexC &) = delete;

    // Index of the nearest point, -1 when there are none.
    int nearest(const vectorC3d &q, double &distance) const
    {
        double best = std::numeric_limits<double>::infinity();
        int index = -1;
        if (kdTreeFindNearest(m_tree, q, best, best))
            index = firstAtDistance(q, best);
        for (int i : m_overflow) {
            const double d = m_points[std::size_t(i)].distance(q);
            if (index < 0 || d < best || (d == best && i < index)) {
                best = d;
                index = i;
            }
        }
        if (index < 0 && !m_points.empty()) {
            // Only a query that is not a number gets here: every distance
            // compares false. Answer with the first vertex.
            index = 0;
            best = m_points.front().distance(q);
        }
        if (index >= 0)
            distance = best;
        return index;
    }

    const vectorC3d &point(int i) const { return m_points[std::size_t(i)]; }

private:
    // The smallest iteration index among the stored points at exactly the
    // distance d from q. Left subtrees hold smaller coordinates on the node's
    // axis, right ones equal or larger.
    int firstAtDistance(const vectorC3d &q, double d) const
    {
        int best = std::numeric_limits<int>::max();
        struct Pending {
            const kdTreeNode *node;
            int depth;
        };
        std::vector<Pending> stack{{m_tree.root, 0}};
        while (!stack.empty()) {
            const Pending p = stack.back();
            stack.pop_back();
            if (p.node->point.distance(q) == d)
                best = std::min(best, m_indexOf.at(p.node));
            const int axis = p.depth % 3;
            const double diff = kdTreeCoordinate(q, axis) - kdTreeCoordinate(p.node->point, axis);
            if (p.node->left && diff <= d)
                stack.push_back({p.node->left, p.depth + 1});
            if (p.node->right && -diff <= d)
                stack.push_back({p.node->right, p.depth + 1});
        }
        return best == std::numeric_limits<int>::max() ? -1 : best;
    }

    std::vector<vectorC3d> m_points;
    kdTree m_tree;
    std::unordered_map<const kdTreeNode *, int> m_indexOf;
    // Points the tree refused (a descent deeper than its limit).
    std::vector<int> m_overflow;
};

namespace {

bool differs(const vectorC3d &a, const vectorC3d &b)
{
    return a.x != b.x || a.y != b.y || a.z != b.z;
}

// |cos| of the angle between two vectors below 0.8; a zero length does not
// qualify.
bool wellApart(const vectorC3d &u, const vectorC3d &v)
{
    const double lengths = u.length() * v.length();
    if (lengths == 0.0)
        return false;
    return std::fabs(u.dot(v) / lengths) < 0.8;
}

} // namespace

IterativeClosestPointAlgo::IterativeClosestPointAlgo(FEMeshVertexHashC *sourceHash,
                                                     const matrixC4x4 &sourcePlacement,
                                                     FEMeshVertexHashC *targetHash,
                                                     const matrixC4x4 &targetPlacement)
    : m_sourceHash(sourceHash),
      m_targetHash(targetHash),
      m_empty(!sourceHash || !targetHash || sourceHash->isEmpty() || targetHash->isEmpty()),
      m_sourcePlacement(sourcePlacement),
      m_targetPlacement(targetPlacement)
{
}

IterativeClosestPointAlgo::~IterativeClosestPointAlgo() = default;

matrixC4x4 IterativeClosestPointAlgo::rotationMatrix() const
{
    const double q0 = m_q[0], qx = m_q[1], qy = m_q[2], qz = m_q[3];
    return matrixC4x4(q0 * q0 + qx * qx - qy * qy - qz * qz, 2 * (qx * qy - q0 * qz), 2 * (qx * qz + q0 * qy), 0,
                      2 * (qx * qy + q0 * qz), q0 * q0 - qx * qx + qy * qy - qz * qz, 2 * (qy * qz - q0 * qx), 0,
                      2 * (qx * qz - q0 * qy), 2 * (qy * qz + q0 * qx), q0 * q0 - qx * qx - qy * qy + qz * qz, 0,
                      0, 0, 0, 1);
}

matrixC4x4 IterativeClosestPointAlgo::translationMatrix() const
{
    matrixC4x4 m;
    m.setTranslation(m_t);
    return m;
}

vectorC3d IterativeClosestPointAlgo::nearestTarget(const vectorC3d &point, double &distance)
{
    if (m_empty)
        return vectorC3d();
    if (!m_targets) {
        std::vector<vectorC3d> placed;
        placed.reserve(std::size_t(m_targetHash->count()));
        m_targetHash->forEachVertex(
            [&](const FEMeshVertexC *v) { placed.push_back(m_targetPlacement.transformPoint(v->point())); });
        m_targets = std::make_unique<IcpTargetIndexC>(std::move(placed));
    }
    const int i = m_targets->nearest(point, distance);
    return i >= 0 ? m_targets->point(i) : vectorC3d();
}

void IterativeClosestPointAlgo::findCorrespondences()
{
    m_correspondences.clear();
    if (m_empty)
        return;
    const matrixC4x4 estimate = translationMatrix() * rotationMatrix();
    std::vector<IcpCorrespondenceC> found;
    found.reserve(std::size_t(m_sourceHash->count()));
    m_sourceHash->forEachVertex([&](const FEMeshVertexC *v) {
        IcpCorrespondenceC c;
        c.placedSource = m_sourcePlacement.transformPoint(v->point());
        c.movedSource = estimate.transformPoint(c.placedSource);
        c.distance = std::numeric_limits<double>::quiet_NaN();
        c.nearestTarget = nearestTarget(c.movedSource, c.distance);
        found.push_back(c);
    });

    // Ascending distance; of equal distances the later pair comes first.
    // Distances that are not numbers go last.
    std::vector<int> order(found.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const double da = found[std::size_t(a)].distance;
        const double db = found[std::size_t(b)].distance;
        const bool nanA = std::isnan(da), nanB = std::isnan(db);
        if (nanA != nanB)
            return nanB;
        if (!nanA && da != db)
            return da < db;
        return a > b;
    });
    m_correspondences.reserve(qsizetype(found.size()));
    for (int i : order)
        m_correspondences.append(found[std::size_t(i)]);
}

int IterativeClosestPointAlgo::usedCount() const
{
    const qsizetype n = m_correspondences.size();
    if (n == 0)
        return 0;
    // The indices i < n × fraction. A fraction that would leave no pair at
    // all still uses the best one, so that a step never averages nothing.
    const double limit = double(n) * m_usedFraction;
    if (!(limit > 1.0))
        return 1;
    return int(std::min<double>(double(n), std::ceil(limit)));
}

vectorC3d IterativeClosestPointAlgo::sourceCentroid() const
{
    const int k = usedCount();
    vectorC3d sum;
    for (int i = 0; i < k; ++i)
        sum = sum + m_correspondences.at(i).placedSource;
    return k > 0 ? sum * (1.0 / k) : sum;
}

vectorC3d IterativeClosestPointAlgo::targetCentroid() const
{
    const int k = usedCount();
    vectorC3d sum;
    for (int i = 0; i < k; ++i)
        sum = sum + m_correspondences.at(i).nearestTarget;
    return k > 0 ? sum * (1.0 / k) : sum;
}

bool IterativeClosestPointAlgo::step()
{
    if (m_empty)
        return false;
    findCorrespondences();
    const int k = usedCount();
    const vectorC3d sBar = sourceCentroid();
    const vectorC3d tBar = targetCentroid();

    // Cross-covariance S[a][b] of the centred pairs.
    double s[3][3] = {};
    for (int i = 0; i < k; ++i) {
        const IcpCorrespondenceC &c = m_correspondences.at(i);
        const vectorC3d sp = c.placedSource - sBar;
        const vectorC3d tp = c.nearestTarget - tBar;
        const double sa[3] = {sp.x, sp.y, sp.z};
        const double tb[3] = {tp.x, tp.y, tp.z};
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                s[a][b] += sa[a] * tb[b];
    }
    for (auto &row : s)
        for (double &v : row)
            v /= k;
    enum { X, Y, Z };

    // The unit quaternion of the best rotation is the eigenvector of the
    // largest eigenvalue of N.
    SymmetricMatrixNXN n(4);
    n.set(0, 0, s[X][X] + s[Y][Y] + s[Z][Z]);
    n.set(0, 1, s[Y][Z] - s[Z][Y]);
    n.set(0, 2, s[Z][X] - s[X][Z]);
    n.set(0, 3, s[X][Y] - s[Y][X]);
    n.set(1, 1, s[X][X] - s[Y][Y] - s[Z][Z]);
    n.set(1, 2, s[X][Y] + s[Y][X]);
    n.set(1, 3, s[Z][X] + s[X][Z]);
    n.set(2, 2, s[Y][Y] - s[X][X] - s[Z][Z]);
    n.set(2, 3, s[Y][Z] + s[Z][Y]);
    n.set(3, 3, s[Z][Z] - s[X][X] - s[Y][Y]);
    JacobiMethod jacobi(&n);
    while (!jacobi.iterate()) {
    }

    // The strictly largest eigenvalue; a tie at the top takes index 0.
    int best = 0;
    for (int i = 0; i < 4; ++i) {
        bool largest = true;
        for (int j = 0; j < 4; ++j)
            if (j != i && !(jacobi.eigenvalue(unsigned(i)) > jacobi.eigenvalue(unsigned(j))))
                largest = false;
        if (largest) {
            best = i;
            break;
        }
    }
    QList<double> q;
    jacobi.eigenvector(unsigned(best), q);
    const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (length > 0.0) {
        for (int i = 0; i < 4; ++i)
            m_q[i] = q[i] / length;
    }

    m_t = tBar - rotationMatrix().transformPoint(sBar);
    return true;
}

bool IterativeClosestPointAlgo::findThreePairs(vectorC3d &s1, vectorC3d &s2, vectorC3d &s3, vectorC3d &t1,
                                               vectorC3d &t2, vectorC3d &t3)
{
    if (m_empty)
        return false;
    findCorrespondences();
    const qsizetype n = m_correspondences.size();
    if (n < 3)
        return false;
    s1 = m_correspondences.at(0).movedSource;
    t1 = m_correspondences.at(0).nearestTarget;

    qsizetype i = 1;
    bool second = false;
    for (; i < n && !second; ++i) {
        s2 = m_correspondences.at(i).movedSource;
        t2 = m_correspondences.at(i).nearestTarget;
        second = differs(s2, s1) && differs(t2, t1);
    }
    if (!second)
        return false;
    for (; i < n; ++i) {
        s3 = m_correspondences.at(i).movedSource;
        t3 = m_correspondences.at(i).nearestTarget;
        if (wellApart(s3 - s1, s2 - s1) && wellApart(t3 - t1, t2 - t1))
            return true;
    }
    return false;
}
