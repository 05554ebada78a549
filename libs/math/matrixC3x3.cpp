#include "math/matrixC3x3.h"

#include <cmath>
#include <utility>

namespace {

// The reduced form of a 3x3 matrix: rows in upper-triangular form over the
// permuted columns, the pivot rows in order of their pivot column.
template <typename T>
struct RowReduction
{
    T a[3][3];
    int perm[3] = {0, 1, 2}; // original column at each position
    int pivotRow[3] = {-1, -1, -1};
    int rank = 0;
    bool negative = false; // odd number of column exchanges

    RowReduction(const matrixC3x3T<T> &m, T tolerance)
    {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                a[r][c] = m(r, c);

        for (int r = 0; r < 3 && rank < 3; ++r) {
            const int k = rank;
            int best = k;
            for (int c = k + 1; c < 3; ++c)
                if (std::fabs(a[r][c]) > std::fabs(a[r][best]))
                    best = c;
            if (best != k) {
                for (int i = 0; i < 3; ++i)
                    std::swap(a[i][k], a[i][best]);
                std::swap(perm[k], perm[best]);
                negative = !negative;
            }
            if (!(std::fabs(a[r][k]) > tolerance)) {
                for (int c = k; c < 3; ++c)
                    a[r][c] = T(0);
                continue;
            }
            for (int i = r + 1; i < 3; ++i) {
                const T f = a[i][k] / a[r][k];
                if (f == T(0))
                    continue;
                for (int c = k; c < 3; ++c)
                    a[i][c] -= f * a[r][c];
            }
            pivotRow[k] = r;
            ++rank;
        }
    }
};

} // namespace

template <typename T>
T matrixC3x3T<T>::determinant(T tolerance) const
{
    const RowReduction<T> red(*this, tolerance);
    if (red.rank < 3)
        return T(0);
    T d = T(1);
    for (int k = 0; k < 3; ++k)
        d *= red.a[red.pivotRow[k]][k];
    return red.negative ? -d : d;
}

template <typename T>
int matrixC3x3T<T>::nullSpace(T tolerance, vectorC3dT<T> basis[3]) const
{
    const RowReduction<T> red(*this, tolerance);
    int count = 0;
    for (int f = red.rank; f < 3; ++f) {
        T x[3] = {T(0), T(0), T(0)};
        x[f] = T(1);
        for (int k = red.rank - 1; k >= 0; --k) {
            const T *row = red.a[red.pivotRow[k]];
            T s = T(0);
            for (int c = k + 1; c < 3; ++c)
                s += row[c] * x[c];
            x[k] = -s / row[k];
        }
        vectorC3dT<T> v;
        for (int c = 0; c < 3; ++c)
            v[red.perm[c]] = x[c];
        basis[count++] = v;
    }
    return count;
}

template class matrixC3x3T<double>;
