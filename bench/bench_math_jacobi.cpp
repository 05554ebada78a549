// The Jacobi eigen solver on the sizes the mesh code feeds it: 3x3 covariance
// matrices and 6x6 systems of the closest-point alignment.
#include "math/JacobiMethod.h"

#include <benchmark/benchmark.h>

namespace {

void fill(SymmetricMatrixNXN &a, unsigned n)
{
    // A dense, well-spread symmetric matrix: every pair needs rotating.
    for (unsigned i = 0; i < n; ++i)
        for (unsigned j = i; j < n; ++j)
            a.set(i, j, i == j ? 10.0 + 3.0 * i : 1.0 / (1.0 + i + j));
}

void BM_JacobiSolve(benchmark::State &state)
{
    const unsigned n = unsigned(state.range(0));
    SymmetricMatrixNXN a(n);
    for (auto _ : state) {
        fill(a, n);
        JacobiMethod jacobi(&a);
        while (!jacobi.iterate()) {
        }
        benchmark::DoNotOptimize(jacobi.eigenvalue(0));
    }
}
BENCHMARK(BM_JacobiSolve)->Arg(3)->Arg(6);

void BM_PrincipalAxesOfPoints(benchmark::State &state)
{
    QList<vectorC3d> points;
    for (int i = 0; i < state.range(0); ++i)
        points.append(vectorC3d(i % 17, (i * 7) % 13 * 0.5, (i * 3) % 11 * 0.25));
    double l, m, s, cx, cy, cz;
    vectorC3d la, ma, sa;
    for (auto _ : state) {
        principalAxesOfPoints(points, l, cx, la, m, cy, ma, s, cz, sa);
        benchmark::DoNotOptimize(l);
    }
}
BENCHMARK(BM_PrincipalAxesOfPoints)->Arg(1000);

} // namespace

BENCHMARK_MAIN();
