#pragma once
// Number comparisons of the geometry code. All tolerances are absolute unless
// the name says otherwise; the two absolute comparisons differ exactly at a
// difference equal to the tolerance.

// 0 for exactly 0, 1 for positive, -1 otherwise.
int signOf(double x);

// 0 when |a - b| < tolerance (strict); else 1 when a > b; else -1.
int compareWithTolerance(double a, double b, double tolerance);

// 0 when |b - a| <= tolerance; else -1 when b > a; else 1.
int compareInclusive(double a, double b, double tolerance);

// Relative to a: the tolerance is min(|a|·1e-5, 0.001), or 1e-8 when a is 0;
// then as compareInclusive.
int compareRelative(double a, double b);
