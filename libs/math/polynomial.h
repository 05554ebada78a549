#pragma once
// Real roots of quadratic and cubic equations.

// c2·x² + c1·x + c0 = 0.
struct quadraticCoeffsC
{
    double c0;
    double c1;
    double c2;
};

// c3·x³ + c2·x² + c1·x + c0 = 0, c3 not 0.
struct cubicCoeffsC
{
    double c0;
    double c1;
    double c2;
    double c3;
};

// a·x² + b·x + c = 0 with exact zero tests; the number of roots (0 to 2).
// Degenerate equations fall back to the linear case; 0 = 0 reports the root 0.
int solveQuadratic(double a, double b, double c, double &r1, double &r2);

// The same with |x| < 1e-9 counting as zero; a double root fills both slots
// and counts once.
int solveQuadraticTol(const quadraticCoeffsC &coefficients, double roots[2]);

// Cardano's method with the trigonometric form for three real roots; the
// number of real roots (1 to 3), in no particular order.
int solveCubic(const cubicCoeffsC &coefficients, double roots[3]);
