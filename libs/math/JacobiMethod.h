#pragma once
// The cyclic Jacobi eigenvalue method for symmetric matrices, and the
// principal axes of a point set built on it.

#include "math/AlgorithmIF.h"
#include "math/MatrixIF.h"
#include "math/vectorC3d.h"

#include <QList>

#include <vector>

class JacobiMethod : public AlgorithmIF
{
public:
    // Works on a, which must stay alive and is overwritten: at convergence its
    // diagonal holds the eigenvalues.
    explicit JacobiMethod(MatrixIF *a);

    // One sweep. True when the off-diagonal entries already sum to at most
    // 1e-8, false after a sweep that rotated. Input that never converges (not
    // a number) gives up after maxSweeps and reports true; converged() tells.
    bool iterate() override;

    double eigenvalue(unsigned i) const { return m_a->get(i, i); }
    // Appends the eigenvector of diagonal entry k (column k of the rotations).
    void eigenvector(unsigned k, QList<double> &out) const;

    int sweepCount() const { return m_sweeps; }
    double offDiagonalSum() const { return m_offDiagonalSum; }
    bool converged() const { return m_converged; }

    static const int maxSweeps = 100;

private:
    template <class Access>
    void sweep(Access a, double threshold);
    template <class Access>
    void rotate(Access a, unsigned p, unsigned q, double app, double aqq, double apq);

    MatrixIF *m_a;
    // The accumulated rotations, n x n row-major; column k is eigenvector k.
    std::vector<double> m_v;
    unsigned m_n;
    int m_sweeps = 0;
    double m_offDiagonalSum = 0.0;
    bool m_converged = false;
};

// Centroid and principal axes of a point set: the eigenpairs of the sample
// covariance, sorted by eigenvalue (equal values keep the axis order, x
// first). With fewer than 3 points nothing is written.
void principalAxesOfPoints(const QList<vectorC3d> &points,
                           double &largestValue, double &centroidX, vectorC3d &largestAxis,
                           double &middleValue, double &centroidY, vectorC3d &middleAxis,
                           double &smallestValue, double &centroidZ, vectorC3d &smallestAxis);
