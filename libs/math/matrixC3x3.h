#pragma once
// 3x3 matrix of doubles, row-major. The principal-axis code keeps one axis per
// row; there is no translation part.

#include "math/vectorC3d.h"

template <typename T>
class matrixC3x3T
{
public:
    // All zeros: the state of a result that has not been computed.
    matrixC3x3T() { clear(); }
    matrixC3x3T(T m00, T m01, T m02, T m10, T m11, T m12, T m20, T m21, T m22)
        : m_v{m00, m01, m02, m10, m11, m12, m20, m21, m22}
    {
    }
    // Rows r0, r1, r2.
    matrixC3x3T(const vectorC3dT<T> &r0, const vectorC3dT<T> &r1, const vectorC3dT<T> &r2)
    {
        setRow(0, r0);
        setRow(1, r1);
        setRow(2, r2);
    }

    static matrixC3x3T identity() { return matrixC3x3T(1, 0, 0, 0, 1, 0, 0, 0, 1); }

    void clear()
    {
        for (T &v : m_v)
            v = T(0);
    }

    T operator()(int r, int c) const { return m_v[3 * r + c]; }
    T &operator()(int r, int c) { return m_v[3 * r + c]; }
    const T *data() const { return m_v; }
    T *data() { return m_v; }

    vectorC3dT<T> row(int r) const { return vectorC3dT<T>(m_v[3 * r], m_v[3 * r + 1], m_v[3 * r + 2]); }
    void setRow(int r, const vectorC3dT<T> &v)
    {
        m_v[3 * r] = v.x;
        m_v[3 * r + 1] = v.y;
        m_v[3 * r + 2] = v.z;
    }
    vectorC3dT<T> column(int c) const { return vectorC3dT<T>(m_v[c], m_v[3 + c], m_v[6 + c]); }
    void swapRows(int a, int b)
    {
        const vectorC3dT<T> t = row(a);
        setRow(a, row(b));
        setRow(b, t);
    }

    matrixC3x3T transposed() const
    {
        return matrixC3x3T(m_v[0], m_v[3], m_v[6], m_v[1], m_v[4], m_v[7], m_v[2], m_v[5], m_v[8]);
    }

    // M·v.
    vectorC3dT<T> operator*(const vectorC3dT<T> &v) const
    {
        return vectorC3dT<T>(row(0).dot(v), row(1).dot(v), row(2).dot(v));
    }
    // Mᵀ·v: component j is the sum over i of M(i, j)·v[i].
    vectorC3dT<T> transposedTimes(const vectorC3dT<T> &v) const
    {
        return vectorC3dT<T>(column(0).dot(v), column(1).dot(v), column(2).dot(v));
    }

    bool operator==(const matrixC3x3T &o) const
    {
        for (int i = 0; i < 9; ++i)
            if (m_v[i] != o.m_v[i])
                return false;
        return true;
    }
    bool operator!=(const matrixC3x3T &o) const { return !(*this == o); }

    // Row reduction with a tolerance: Gaussian elimination that pivots on the
    // entry of largest magnitude within the current row (exchanging columns).
    // A pivot of magnitude at most the tolerance counts as zero.
    //
    // The determinant: the product of the pivots with the sign of the column
    // exchanges when the rank is 3, otherwise 0.
    T determinant(T tolerance) const;
    // Unit-free basis of the null space (each free variable set to 1 in turn,
    // the others 0); returns the number of basis vectors written (0 to 3).
    int nullSpace(T tolerance, vectorC3dT<T> basis[3]) const;

private:
    T m_v[9];
};

using matrixC3x3 = matrixC3x3T<double>;

extern template class matrixC3x3T<double>;
