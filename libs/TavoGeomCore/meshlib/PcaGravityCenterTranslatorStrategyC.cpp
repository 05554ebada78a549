#include "TavoGeomCore/meshlib/PcaGravityCenterTranslatorStrategyC.h"

#include <cmath>

bool PcaGravityCenterTranslatorStrategyC::computeTranslation(const PRefPtr<PcaInternalTriDataC> &triData,
                                                             vectorC3d &centre)
{
    if (!triData)
        return false;
    vectorC3d sum;
    for (const PRefPtr<PcaInternalTriangleC> &t : triData->triangles())
        sum += (t->p1() + t->p2() + t->p3()) * t->area();
    centre = sum / (3.0 * triData->totalArea());
    return true;
}

bool PcaCovarianceColVecDimensionStrategyC::computeDimensions(const matrixC3x3 &axes,
                                                              const PRefPtr<PcaInternalTriDataC> &triData,
                                                              vectorC3d &dimensions)
{
    if (!triData)
        return false;
    const matrixC3x3 c = triData->covariance();
    // Row k of R·C·Rᵀ is (R·C·Rᵀ)(k, j) = row k of R · C · row j of R.
    for (int k = 0; k < 3; ++k) {
        const vectorC3d rc = c.transposedTimes(axes.row(k));
        const vectorC3d row(rc.dot(axes.row(0)), rc.dot(axes.row(1)), rc.dot(axes.row(2)));
        dimensions[k] = std::sqrt(row.length());
    }
    return true;
}

namespace {

// 6/A times the integral of x·|x| over a triangle whose corners have the
// coordinates m, o and t.
double signedQuadraticMoment(double m, double o, double t)
{
    const double w0 = m * m + o * o + t * t + m * o + m * t + o * t;
    const int negatives = (m < 0) + (o < 0) + (t < 0);
    if (negatives == 0)
        return w0;
    if (negatives == 3)
        return -w0;
    // One corner q alone on its side of the plane, r and s on the other.
    double q, r, s;
    const bool loneNegative = negatives == 1;
    if ((m < 0) == loneNegative) {
        q = m, r = o, s = t;
    } else if ((o < 0) == loneNegative) {
        q = o, r = m, s = t;
    } else {
        q = t, r = m, s = o;
    }
    const double q4 = q * q * q * q;
    const double cut = 2.0 * q4 / ((r - q) * (s - q));
    return loneNegative ? w0 - cut : cut - w0;
}

} // namespace

bool PcaQuadraticMomentsReflectorStrategyC::computeReflection(const PRefPtr<PcaInternalTriDataC> &triData,
                                                              double &fx, double &fy, double &fz)
{
    if (!triData)
        return false;
    double sums[3] = {0.0, 0.0, 0.0};
    for (const PRefPtr<PcaInternalTriangleC> &t : triData->triangles()) {
        const vectorC3d a = t->p1(), b = t->p2(), c = t->p3();
        for (int j = 0; j < 3; ++j)
            sums[j] += t->area() * signedQuadraticMoment(a[j], b[j], c[j]);
    }
    const double total = triData->totalArea();
    fx = sums[0] / total;
    fy = sums[1] / total;
    fz = sums[2] / total;
    return true;
}

bool PcaLinearMomentsScalingFactorStrategyC::computeScalingFactor(const PRefPtr<PcaInternalTriDataC> &triData,
                                                                  double &factor)
{
    if (!triData)
        return false;
    const double total = triData->totalArea();
    if (!(total > 0.0))
        return false;
    double sum = 0.0;
    for (const PRefPtr<PcaInternalTriangleC> &t : triData->triangles()) {
        const double area = t->area();
        // n² sub-triangles, n growing with the triangle's share of the area.
        const double share = std::ceil(6400.0 * area / total);
        if (!(share >= 1.0))
            continue; // no area
        const int n = int(std::min(share, 6400.0));
        const vectorC3d a = t->p1();
        const vectorC3d u = (t->p2() - a) / n;
        const vectorC3d v = (t->p3() - a) / n;
        const vectorC3d w = v - u;
        const double h = area / (double(n) * n);
        // Centroid of the sub-triangle at a; row i, step k reach those of
        // every sub-triangle pointing the same way as the triangle.
        const vectorC3d s0 = a + (u + v) / 3.0;
        for (int i = 0; i + 1 < n; ++i)
            for (int k = 0; k <= i; ++k)
                sum += 2.0 * h * (s0 + u * i + w * k).length();
        for (int k = 0; k < n; ++k)
            sum += h * (s0 + u * (n - 1) + w * k).length();
    }
    if (!(sum > 0.0))
        return false;
    factor = total / sum;
    return true;
}
