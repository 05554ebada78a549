#pragma once
// Eigenvectors and eigenvalues of a real symmetric 3x3 matrix (in practice a
// second-moment matrix whose eigenvectors are principal axes). Three
// independent methods run - power iteration, tridiagonal QR and the closed
// form of the characteristic cubic - and the result whose eigen-equations
// hold best is kept. The computation happens in the constructor.

#include "math/matrixC3x3.h"

#include <QtGlobal>

class EigenVectorComputationCPrivate;

class EigenVectorComputationC
{
public:
    explicit EigenVectorComputationC(const matrixC3x3 &m);
    ~EigenVectorComputationC();

    // Unit eigenvectors as rows: row 0 for the smallest eigenvalue, row 1 for
    // the middle one, row 2 for the largest; a right-handed frame. All zeros
    // when no method succeeded.
    matrixC3x3 eigenVectors() const;
    // The eigenvalues of rows 0, 1 and 2, ascending.
    vectorC3d eigenValues() const;
    bool isValid() const;

private:
    Q_DISABLE_COPY(EigenVectorComputationC)
    EigenVectorComputationCPrivate *d;
};
