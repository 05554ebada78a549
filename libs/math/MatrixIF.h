#pragma once
// Square matrices of doubles behind one abstract interface, so that the
// eigen solver can work on dense and on packed symmetric storage alike.

#include <cstddef>
#include <vector>

class MatrixIF
{
public:
    virtual ~MatrixIF() = default;

    // Indices outside the matrix read as 0.0 ...
    virtual double get(unsigned row, unsigned column) const = 0;
    // ... and writes to them are ignored.
    virtual void set(unsigned row, unsigned column, double value) = 0;
    // The dimension n.
    virtual unsigned size() const = 0;
    // clear(), then 1.0 on the diagonal.
    virtual void setIdentity();
    // All stored entries 0.
    virtual void clear() = 0;
};

// Dense n x n matrix, row-major.
class MatrixNXN final : public MatrixIF
{
public:
    // Zero-filled.
    explicit MatrixNXN(unsigned n);

    double get(unsigned row, unsigned column) const override;
    void set(unsigned row, unsigned column, double value) override;
    unsigned size() const override { return m_n; }
    void clear() override;

private:
    unsigned m_n;
    std::vector<double> m_values;
};

class SymmetricMatrixIF : public MatrixIF
{
};

// Symmetric n x n matrix that stores only the upper triangle, row by row;
// (a, b) and (b, a) are the same entry, so the matrix is symmetric by
// construction.
class SymmetricMatrixNXN final : public SymmetricMatrixIF
{
public:
    // Zero-filled.
    explicit SymmetricMatrixNXN(unsigned n);

    // Direct access without the range check, for the solvers' inner loops.
    double &entry(unsigned a, unsigned b) { return m_values[index(a, b)]; }

    double get(unsigned row, unsigned column) const override;
    void set(unsigned row, unsigned column, double value) override;
    unsigned size() const override { return m_n; }
    void clear() override;

private:
    std::size_t index(unsigned a, unsigned b) const
    {
        if (b < a) {
            const unsigned t = a;
            a = b;
            b = t;
        }
        // Rows 0 .. a-1 hold n + (n-1) + ... + (n-a+1) entries before row a.
        return std::size_t(a) * (2 * std::size_t(m_n) - a + 1) / 2 + (b - a);
    }

    unsigned m_n;
    std::vector<double> m_values;
};
