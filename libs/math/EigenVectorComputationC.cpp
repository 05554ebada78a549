#include "math/EigenVectorComputationC.h"

#include "TavoCore/qt/reference.h"
#include "math/gaussJordan.h"

#include <cmath>
#include <utility>

class EigenVectorComputationCPrivate : public PPrivateData<EigenVectorComputationC>
{
public:
    explicit EigenVectorComputationCPrivate(EigenVectorComputationC *owner)
        : PPrivateData<EigenVectorComputationC>(owner)
    {
    }

    matrixC3x3 vectors;
    vectorC3d values;
    bool valid = false;
};

namespace {

// What one method delivers: the unit eigenvectors of the largest and of the
// smallest eigenvalue, and the three eigenvalues ascending.
struct MethodResult
{
    vectorC3d largest;
    vectorC3d smallest;
    vectorC3d values;
};

const double kPi = 3.14159265358979323846;

// Products are taken as Mᵀ·v; for the symmetric input that is M·v.
vectorC3d timesVector(const matrixC3x3 &m, const vectorC3d &v)
{
    return m.transposedTimes(v);
}

bool invert3x3(const matrixC3x3 &m, matrixC3x3 &inverse)
{
    matrixC3x3 work = m;
    return mathDetail::gaussJordanInvert<3>(work.data(), inverse.data(), 1e-12);
}

// The dominant eigenvector, from (1, 1, 1), at most 500 steps.
vectorC3d powerIterate(const matrixC3x3 &m)
{
    vectorC3d v(1, 1, 1);
    for (int i = 0; i < 500; ++i) {
        const vectorC3d w0 = timesVector(m, v);
        const vectorC3d w = w0 / w0.length();
        const double d = (v - w).length();
        v = w;
        if (!(d >= 1e-7)) // a distance that is not a number stops too
            break;
    }
    return v;
}

bool powerIterationMethod(const matrixC3x3 &m, MethodResult &r)
{
    r.largest = powerIterate(m);
    matrixC3x3 inverse;
    if (!invert3x3(m, inverse))
        return false;
    r.smallest = powerIterate(inverse);
    // Magnitudes; the middle one from the (unnormalised) third axis.
    r.values = vectorC3d(timesVector(m, r.smallest).length(),
                         timesVector(m, vectorC3d::cross(r.largest, r.smallest)).length(),
                         timesVector(m, r.largest).length());
    return true;
}

// Smallest and middle diagonal index for the shift, by the order of the
// diagonal; false when the entries are all equal or not comparable.
bool shiftIndices(const matrixC3x3 &m, int &i, int &j)
{
    const double d0 = m(0, 0), d1 = m(1, 1), d2 = m(2, 2);
    const int k = (d0 <= d1 ? 1 : 0) + (d1 <= d2 ? 2 : 0) + (d2 <= d0 ? 4 : 0);
    static const int smallest[8] = {-1, 0, 1, 0, 2, 2, 1, -1};
    static const int middle[8] = {-1, 2, 0, 1, 1, 0, 2, -1};
    i = smallest[k];
    j = middle[k];
    return i >= 0;
}

// Rotation of rows (or columns) a and b by (c, s): a' = c·a + s·b, b' = -s·a + c·b.
void rotateRows(matrixC3x3 &m, int a, int b, double c, double s)
{
    for (int col = 0; col < 3; ++col) {
        const double x = m(a, col), y = m(b, col);
        m(a, col) = c * x + s * y;
        m(b, col) = -s * x + c * y;
    }
}

void rotateColumns(matrixC3x3 &m, int a, int b, double c, double s)
{
    for (int row = 0; row < 3; ++row) {
        const double x = m(row, a), y = m(row, b);
        m(row, a) = c * x + s * y;
        m(row, b) = -s * x + c * y;
    }
}

// The rotation (c, s) = (a, b) / r with r = ±√(a² + b²) signed like signSource;
// false when r is 0.
bool givens(double a, double b, double signSource, double &c, double &s)
{
    const double r = std::copysign(std::sqrt(a * a + b * b), signSource);
    if (r == 0.0)
        return false;
    c = a / r;
    s = b / r;
    return true;
}

double offDiagonalSum(const matrixC3x3 &m)
{
    return std::fabs(m(0, 1)) + std::fabs(m(0, 2)) + std::fabs(m(1, 0)) + std::fabs(m(1, 2))
           + std::fabs(m(2, 0)) + std::fabs(m(2, 1));
}

bool tridiagonalQrMethod(const matrixC3x3 &input, MethodResult &r)
{
    matrixC3x3 m = input;
    // Householder reflection that clears (0, 2) and (2, 0).
    matrixC3x3 q = matrixC3x3::identity();
    {
        const double b = m(0, 1), c = m(0, 2);
        const double s = std::sqrt(b * b + c * c);
        const double alpha = b >= 0.0 ? -s : s;
        if (std::fabs(alpha) < 1e-8) {
            m(0, 1) = m(0, 2) = m(1, 0) = m(2, 0) = 0.0;
        } else {
            const vectorC3d v(0, b - alpha, c);
            const double h = (v.y * v.y + c * c) / 2.0;
            matrixC3x3 hm;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    hm(i, j) = (i == j ? 1.0 : 0.0) - v[i] * v[j] / h;
            matrixC3x3 t;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    t(i, j) = hm.row(i).dot(m.column(j));
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    m(i, j) = t.row(i).dot(hm.column(j));
            q = hm;
        }
    }

    for (int sweep = 0; sweep < 501; ++sweep) {
        if (sweep > 0 && !(offDiagonalSum(m) > 1e-8))
            break;
        for (int i = 0; i < 9; ++i)
            if (m.data()[i] * m.data()[i] < 1e-16)
                m.data()[i] = 0.0;

        // Shift by the eigenvalue of the 2x2 block of the two smallest
        // diagonal entries that lies closer to the smallest.
        double mu = 0.0;
        int i, j;
        if (shiftIndices(m, i, j)) {
            const double t = m(i, i) + m(j, j);
            double disc = t * t - 4.0 * (m(i, i) * m(j, j) - m(i, j) * m(j, i));
            if (disc < 0.0)
                disc = 0.0;
            const double lo = (t - std::sqrt(disc)) / 2.0, hi = (t + std::sqrt(disc)) / 2.0;
            mu = std::fabs(hi - m(i, i)) < std::fabs(lo - m(i, i)) ? hi : lo;
            if (mu >= 0.01) {
                for (int k = 0; k < 3; ++k)
                    m(k, k) -= mu;
            } else {
                mu = 0.0;
            }
        }

        // One QR step: M = Q'R by two Givens rotations, then M = RQ'.
        double c1 = 1.0, s1 = 0.0, c2 = 1.0, s2 = 0.0;
        const bool first = !(std::fabs(m(0, 1)) < 1e-8);
        if (first) {
            if (!givens(m(0, 0), m(0, 1), m(0, 0), c1, s1))
                return false;
            rotateRows(m, 0, 1, c1, s1);
        }
        // The second takes the sign of the off-diagonal entry.
        const bool second = !(std::fabs(m(2, 1)) < 1e-8);
        if (second) {
            if (!givens(m(1, 1), m(2, 1), m(2, 1), c2, s2))
                return false;
            rotateRows(m, 1, 2, c2, s2);
        }
        if (first) {
            rotateColumns(m, 0, 1, c1, s1);
            rotateColumns(q, 0, 1, c1, s1);
        }
        if (second) {
            rotateColumns(m, 1, 2, c2, s2);
            rotateColumns(q, 1, 2, c2, s2);
        }
        for (int k = 0; k < 3; ++k)
            m(k, k) += mu;
    }

    const double a[3] = {std::fabs(m(0, 0)), std::fabs(m(1, 1)), std::fabs(m(2, 2))};
    const int larger01 = a[1] < a[0] ? 0 : 1;
    const int smaller01 = 1 - larger01;
    int largest, smallest, middle;
    if (a[2] >= a[larger01]) {
        largest = 2;
        smallest = smaller01;
        middle = larger01;
    } else if (a[smaller01] > a[2]) {
        largest = larger01;
        smallest = 2;
        middle = smaller01;
    } else {
        largest = larger01;
        smallest = smaller01;
        middle = 2;
    }
    r.values = vectorC3d(a[smallest], a[middle], a[largest]);
    r.largest = q.column(largest);
    r.smallest = q.column(smallest);
    return true;
}

bool closedFormMethod(const matrixC3x3 &m, MethodResult &r)
{
    const double mean = (m(0, 0) + m(1, 1) + m(2, 2)) / 3.0;
    matrixC3x3 k = m;
    for (int i = 0; i < 3; ++i)
        k(i, i) -= mean;
    const double q = k.determinant(1e-12) / 2.0;
    double p = 0.0;
    for (int i = 0; i < 9; ++i)
        p += k.data()[i] * k.data()[i];
    p /= 6.0;

    const double p32 = std::pow(p, 1.5);
    double phi = 0.0;
    if (std::fabs(q) < std::fabs(p32)) {
        phi = std::acos(q / p32) / 3.0;
        if (phi < 0.0)
            phi += kPi / 3.0;
    }
    const double sp = std::sqrt(p);
    const double s3 = std::sqrt(3.0);
    double l[3] = {mean + 2.0 * sp * std::cos(phi), mean - sp * (std::cos(phi) + s3 * std::sin(phi)),
                   mean - sp * (std::cos(phi) - s3 * std::sin(phi))};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2 - i; ++j)
            if (l[j] > l[j + 1])
                std::swap(l[j], l[j + 1]);

    // Eigenvectors from the null spaces; a repeated eigenvalue fills two or
    // three rows at once.
    matrixC3x3 rows;
    int filled = 0;
    while (filled < 3) {
        matrixC3x3 shifted = m;
        for (int i = 0; i < 3; ++i)
            shifted(i, i) -= l[filled];
        vectorC3d basis[3];
        const int n = shifted.nullSpace(1e-4, basis);
        if (n == 0 || filled + n > 3)
            return false;
        for (int b = 0; b < n; ++b)
            rows.setRow(filled + b, basis[b] / basis[b].length());
        filled += n;
    }
    r.values = vectorC3d(l[0], l[1], l[2]);
    r.largest = rows.row(2);
    r.smallest = rows.row(0);
    return true;
}

} // namespace

EigenVectorComputationC::EigenVectorComputationC(const matrixC3x3 &m) : d(new EigenVectorComputationCPrivate(this))
{
    typedef bool (*Method)(const matrixC3x3 &, MethodResult &);
    static const Method methods[3] = {
        powerIterationMethod,
        tridiagonalQrMethod,
        closedFormMethod,
    };

    double best = 1e8;
    for (Method method : methods) {
        MethodResult r;
        if (!method(m, r))
            continue;
        const vectorC3d c = vectorC3d::cross(r.largest, r.smallest);
        const vectorC3d middle = c / c.length();
        const double residual = (timesVector(m, middle) - middle * r.values.y).length()
                                + (timesVector(m, r.smallest) - r.smallest * r.values.x).length()
                                + (timesVector(m, r.largest) - r.largest * r.values.z).length();
        // Strictly better only: on equal residuals the earlier method wins,
        // and a residual that is not a number is never kept.
        if (residual < best) {
            d->vectors = matrixC3x3(r.smallest, middle, r.largest);
            d->values = r.values;
            best = residual;
        }
    }
    d->valid = best < 1e8;
}

EigenVectorComputationC::~EigenVectorComputationC()
{
    delete d;
}

matrixC3x3 EigenVectorComputationC::eigenVectors() const
{
    return d->vectors;
}

vectorC3d EigenVectorComputationC::eigenValues() const
{
    return d->values;
}

bool EigenVectorComputationC::isValid() const
{
    return d->valid;
}
