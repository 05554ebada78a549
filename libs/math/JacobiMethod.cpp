#include "math/JacobiMethod.h"

#include <cmath>

namespace {

// Reads and writes of A go through its interface; the packed symmetric matrix,
// the one callers use, is reached directly so the inner loop has no calls.
struct InterfaceAccess
{
    MatrixIF *a;
    double get(unsigned r, unsigned c) const { return a->get(r, c); }
    void set(unsigned r, unsigned c, double v) const { a->set(r, c, v); }
};

struct PackedAccess
{
    SymmetricMatrixNXN *a;
    double get(unsigned r, unsigned c) const { return a->entry(r, c); }
    void set(unsigned r, unsigned c, double v) const { a->entry(r, c) = v; }
};

} // namespace

JacobiMethod::JacobiMethod(MatrixIF *a) : m_a(a), m_v(std::size_t(a->size()) * a->size(), 0.0), m_n(a->size())
{
    for (unsigned i = 0; i < m_n; ++i)
        m_v[std::size_t(i) * m_n + i] = 1.0;
}

bool JacobiMethod::iterate()
{
    ++m_sweeps;
    double s = 0.0;
    for (unsigned i = 0; i + 1 < m_n; ++i)
        for (unsigned j = i + 1; j < m_n; ++j)
            s += std::fabs(m_a->get(i, j));
    m_offDiagonalSum = s;
    if (std::fabs(s) <= 1e-8) {
        m_converged = true;
        return true;
    }
    if (m_sweeps > maxSweeps)
        return true;

    // The first sweeps leave the small entries alone and rotate the large ones.
    const double threshold = m_sweeps <= 4 ? 0.2 * s / (double(m_n) * m_n) : 0.0;
    if (auto *packed = dynamic_cast<SymmetricMatrixNXN *>(m_a))
        sweep(PackedAccess{packed}, threshold);
    else
        sweep(InterfaceAccess{m_a}, threshold);
    return false;
}

template <class Access>
void JacobiMethod::sweep(Access a, double threshold)
{
    for (unsigned i = 0; i + 1 < m_n; ++i) {
        for (unsigned j = i + 1; j < m_n; ++j) {
            const double apq = a.get(i, j);
            const double app = a.get(i, i);
            const double aqq = a.get(j, j);
            if (m_sweeps < 4 && threshold > std::fabs(apq))
                continue;
            const double g = 100.0 * std::fabs(apq);
            if (std::fabs(app) + g == std::fabs(app) && std::fabs(aqq) + g == std::fabs(aqq))
                a.set(i, j, 0.0);
            else
                rotate(a, i, j, app, aqq, apq);
        }
    }
}

template <class Access>
void JacobiMethod::rotate(Access a, unsigned p, unsigned q, double app, double aqq, double apq)
{
    const double theta = (aqq - app) / (2.0 * apq);
    const double t = (theta < 0.0 ? -1.0 : 1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
    const double c = 1.0 / std::sqrt(t * t + 1.0);
    const double s = t * c;
    const double tau = s / (1.0 + c);

    a.set(p, q, 0.0);
    a.set(p, p, app - t * apq);
    a.set(q, q, aqq + t * apq);
    for (unsigned r = 0; r < m_n; ++r) {
        if (r == p || r == q)
            continue;
        const double g = a.get(r, p);
        const double h = a.get(r, q);
        a.set(r, p, g - s * (h + g * tau));
        a.set(r, q, h + s * (g - h * tau));
    }
    double *v = m_v.data();
    for (unsigned r = 0; r < m_n; ++r) {
        double &vp = v[std::size_t(r) * m_n + p];
        double &vq = v[std::size_t(r) * m_n + q];
        const double g = vp;
        const double h = vq;
        vp = g - s * (h + g * tau);
        vq = h + s * (g - h * tau);
    }
}

void JacobiMethod::eigenvector(unsigned k, QList<double> &out) const
{
    if (k >= m_n)
        return;
    for (unsigned r = 0; r < m_n; ++r)
        out.append(m_v[std::size_t(r) * m_n + k]);
}

void principalAxesOfPoints(const QList<vectorC3d> &points,
                           double &largestValue, double &centroidX, vectorC3d &largestAxis,
                           double &middleValue, double &centroidY, vectorC3d &middleAxis,
                           double &smallestValue, double &centroidZ, vectorC3d &smallestAxis)
{
    const qsizetype count = points.size();
    if (count < 3)
        return;

    vectorC3d c;
    for (const vectorC3d &p : points)
        c += p;
    c /= double(count);
    centroidX = c.x;
    centroidY = c.y;
    centroidZ = c.z;

    double xx = 0, xy = 0, xz = 0, yy = 0, yz = 0, zz = 0;
    for (const vectorC3d &p : points) {
        const vectorC3d d = p - c;
        xx += d.x * d.x;
        xy += d.x * d.y;
        xz += d.x * d.z;
        yy += d.y * d.y;
        yz += d.y * d.z;
        zz += d.z * d.z;
    }
    const double f = double(count - 1);
    SymmetricMatrixNXN cov(3);
    cov.set(0, 0, xx / f);
    cov.set(0, 1, xy / f);
    cov.set(0, 2, xz / f);
    cov.set(1, 1, yy / f);
    cov.set(1, 2, yz / f);
    cov.set(2, 2, zz / f);

    JacobiMethod jacobi(&cov);
    while (!jacobi.iterate()) {
    }

    // Ascending by eigenvalue; an equal value goes after those already placed,
    // so equal eigenvalues keep the axis order. Written out rather than with a
    // sorted container because a value that is not a number must not break
    // the ordering.
    double values[3];
    vectorC3d axes[3];
    for (unsigned i = 0; i < 3; ++i) {
        QList<double> v;
        jacobi.eigenvector(i, v);
        const double value = jacobi.eigenvalue(i);
        unsigned pos = i;
        while (pos > 0 && value < values[pos - 1]) {
            values[pos] = values[pos - 1];
            axes[pos] = axes[pos - 1];
            --pos;
        }
        values[pos] = value;
        axes[pos] = vectorC3d(v[0], v[1], v[2]);
    }
    smallestValue = values[0];
    smallestAxis = axes[0];
    middleValue = values[1];
    middleAxis = axes[1];
    largestValue = values[2];
    largestAxis = axes[2];
}
