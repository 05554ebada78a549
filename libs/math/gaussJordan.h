#pragma once
// Gauss-Jordan inversion of a small dense matrix, shared by the placement
// matrices and the eigenvector code. Entries that the elimination leaves
// within the tolerance of 0 are snapped to exactly 0, so inverted rotations
// come out clean and rounding residue of a singular matrix becomes a zero
// pivot. Pivots are searched in their column: a rotation by 90 degrees has a
// diagonal of rounding residue (cos 90 = 6e-17) that must not be divided by.

#include <cmath>
#include <utility>

namespace mathDetail {

// m and inv are n x n row-major; m is destroyed, inv receives the inverse.
// False when m is singular (a column without a non-zero pivot candidate).
template <int N, typename T>
bool gaussJordanInvert(T *m, T *inv, T tolerance)
{
    auto at = [](T *a, int r, int c) -> T & { return a[N * r + c]; };
    auto snap = [tolerance](T &x) {
        if (-tolerance < x && x < tolerance)
            x = T(0);
    };

    for (int r = 0; r < N; ++r)
        for (int c = 0; c < N; ++c)
            at(inv, r, c) = r == c ? T(1) : T(0);

    for (int j = 0; j < N; ++j) {
        int p = j;
        for (int r = j + 1; r < N; ++r)
            if (std::fabs(at(m, r, j)) > std::fabs(at(m, p, j)))
                p = r;
        if (at(m, p, j) == T(0))
            return false;
        if (p != j) {
            for (int c = 0; c < N; ++c) {
                std::swap(at(m, p, c), at(m, j, c));
                std::swap(at(inv, p, c), at(inv, j, c));
            }
        }
        const T f = T(1) / at(m, j, j);
        for (int c = 0; c < N; ++c) {
            at(m, j, c) *= f;
            snap(at(m, j, c));
            at(inv, j, c) *= f;
            snap(at(inv, j, c));
        }
        at(m, j, j) = T(1);
        for (int k = 0; k < N; ++k) {
            const T g = at(m, k, j);
            if (k == j || g == T(0))
                continue;
            for (int c = 0; c < N; ++c) {
                at(m, k, c) -= g * at(m, j, c);
                snap(at(m, k, c));
                at(inv, k, c) -= g * at(inv, j, c);
                snap(at(inv, k, c));
            }
        }
    }
    return true;
}

} // namespace mathDetail
