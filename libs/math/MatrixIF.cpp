#include "math/MatrixIF.h"

#include <algorithm>

void MatrixIF::setIdentity()
{
    clear();
    const unsigned n = size();
    for (unsigned i = 0; i < n; ++i)
        set(i, i, 1.0);
}

MatrixNXN::MatrixNXN(unsigned n) : m_n(n), m_values(size_t(n) * n, 0.0) {}

double MatrixNXN::get(unsigned row, unsigned column) const
{
    if (row >= m_n || column >= m_n)
        return 0.0;
    return m_values[size_t(row) * m_n + column];
}

void MatrixNXN::set(unsigned row, unsigned column, double value)
{
    if (row >= m_n || column >= m_n)
        return;
    m_values[size_t(row) * m_n + column] = value;
}

void MatrixNXN::clear()
{
    std::fill(m_values.begin(), m_values.end(), 0.0);
}

SymmetricMatrixNXN::SymmetricMatrixNXN(unsigned n) : m_n(n), m_values(size_t(n) * (n + 1) / 2, 0.0) {}

double SymmetricMatrixNXN::get(unsigned row, unsigned column) const
{
    if (row >= m_n || column >= m_n)
        return 0.0;
    return m_values[index(row, column)];
}

void SymmetricMatrixNXN::set(unsigned row, unsigned column, double value)
{
    if (row >= m_n || column >= m_n)
        return;
    m_values[index(row, column)] = value;
}

void SymmetricMatrixNXN::clear()
{
    std::fill(m_values.begin(), m_values.end(), 0.0);
}
