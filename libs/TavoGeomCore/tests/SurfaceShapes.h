#pragma once
// Shapes for the surface and hole recognition tests, built from triangles
// with outward normals: solids of revolution and square blocks with a
// round hole whose profile is given station by station. A placement moves
// every shape so that no test relies on axis-aligned input.

#include "TavoGeomCore/meshlib/FEMeshPartC.h"
#include "math/matrixC4x4.h"

#include <cmath>
#include <vector>

namespace surfacetest {

// A point of a profile: height along the axis (local z) and radius.
struct Station
{
    double z;
    double r;
};

class ShapeBuilder
{
public:
    ShapeBuilder(FEMeshPartC &part, const matrixC4x4 &placement, int segments)
        : m_part(part), m_placement(placement), m_segments(segments)
    {
    }

    int segments() const { return m_segments; }

    // Rings and squares are centred on the axis parallel to z through
    // (x, y, 0).
    void setCentre(double x, double y) { m_centre = vectorC3d(x, y, 0); }

    vectorC3d ring(double z, double r, int k) const
    {
        const double a = 2.0 * M_PI * (k % m_segments) / m_segments;
        return m_centre + vectorC3d(r * std::cos(a), r * std::sin(a), z);
    }

    // The point on the square of half width w in the direction of sample k;
    // with a multiple of 8 segments the corners are samples.
    vectorC3d square(double z, double w, int k) const
    {
        const double a = 2.0 * M_PI * (k % m_segments) / m_segments;
        const double c = std::cos(a);
        const double s = std::sin(a);
        const double m = std::max(std::fabs(c), std::fabs(s));
        return m_centre + vectorC3d(w * c / m, w * s / m, z);
    }

    // A triangle wound so that its normal has a positive part along outward.
    void triangle(const vectorC3d &a, const vectorC3d &b, const vectorC3d &c, const vectorC3d &outward)
    {
        const bool flip = (b - a).cross(c - a).dot(outward) < 0.0;
        const vectorC3d pa = m_placement.transformPoint(a);
        const vectorC3d pb = m_placement.transformPoint(b);
        const vectorC3d pc = m_placement.transformPoint(c);
        if (flip)
            m_part.addTriangle(toPoint(pa), toPoint(pc), toPoint(pb));
        else
            m_part.addTriangle(toPoint(pa), toPoint(pb), toPoint(pc));
    }

    void quad(const vectorC3d &a, const vectorC3d &b, const vectorC3d &c, const vectorC3d &d, const vectorC3d &outward)
    {
        triangle(a, b, c, outward);
        triangle(a, c, d, outward);
    }

    // The band between two rings; inward points the normals at the axis.
    void band(const Station &s0, const Station &s1, bool inward)
    {
        for (int k = 0; k < m_segments; ++k) {
            const vectorC3d a = ring(s0.z, s0.r, k);
            const vectorC3d b = ring(s1.z, s1.r, k);
            const vectorC3d c = ring(s1.z, s1.r, k + 1);
            const vectorC3d d = ring(s0.z, s0.r, k + 1);
            vectorC3d outward = (a + c) * 0.5 - m_centre;
            outward.z = 0.0;
            if (inward)
                outward = -outward;
            // A flat step faces up where the profile narrows, both along a
            // shaft going up and along a hole going down.
            if (s0.z == s1.z)
                outward = vectorC3d(0, 0, s1.r < s0.r ? 1.0 : -1.0);
            quad(a, b, c, d, outward);
        }
    }

    // A disc at height z facing up or down.
    void disc(double z, double r, bool up)
    {
        for (int k = 0; k < m_segments; ++k)
            triangle(m_centre + vectorC3d(0, 0, z), ring(z, r, k), ring(z, r, k + 1), vectorC3d(0, 0, up ? 1.0 : -1.0));
    }

private:
    static Point3D toPoint(const vectorC3d &v) { return Point3D(v.x, v.y, v.z); }

    FEMeshPartC &m_part;
    matrixC4x4 m_placement;
    int m_segments;
    vectorC3d m_centre;
};

// A closed solid of revolution through the stations (rising z), capped by
// discs at both ends.
inline void revolvedSolid(FEMeshPartC &part, const std::vector<Station> &stations, int segments,
                          const matrixC4x4 &placement = matrixC4x4())
{
    ShapeBuilder b(part, placement, segments);
    b.disc(stations.front().z, stations.front().r, false);
    for (size_t i = 0; i + 1 < stations.size(); ++i)
        b.band(stations[i], stations[i + 1], false);
    b.disc(stations.back().z, stations.back().r, true);
}

// A plate of square cells of half width w and the given height in a row
// along x (cell i centred at x = 2 w i), each with a round hole about its
// centre line. A hole's stations run from the top (z = height) down; equal
// heights make a flat step. It goes through when its last station is at
// z = 0 and otherwise ends in a flat floor.
inline void plateWithHoles(FEMeshPartC &part, double w, double height, const std::vector<std::vector<Station>> &holes,
                           int segments, const matrixC4x4 &placement = matrixC4x4())
{
    ShapeBuilder b(part, placement, segments);
    const vectorC3d up(0, 0, 1);
    for (size_t cell = 0; cell < holes.size(); ++cell) {
        const std::vector<Station> &stations = holes[cell];
        const Station &top = stations.front();
        const Station &bottom = stations.back();
        const bool through = bottom.z == 0.0;
        const bool openLeft = cell > 0;
        const bool openRight = cell + 1 < holes.size();
        b.setCentre(2.0 * w * double(cell), 0.0);
        for (int k = 0; k < segments; ++k) {
            b.quad(b.ring(height, top.r, k), b.square(height, w, k), b.square(height, w, k + 1),
                   b.ring(height, top.r, k + 1), up);
            if (through)
                b.quad(b.ring(0, bottom.r, k), b.square(0, w, k), b.square(0, w, k + 1), b.ring(0, bottom.r, k + 1),
                       -up);
            else
                b.triangle(b.ring(0, 0, k), b.square(0, w, k), b.square(0, w, k + 1), -up);
            // Cells meet without a wall between them.
            vectorC3d out = (b.square(0, w, k) + b.square(0, w, k + 1)) * 0.5 - b.ring(0, 0, k);
            if ((openRight && out.x > 0.999 * w) || (openLeft && out.x < -0.999 * w))
                continue;
            b.quad(b.square(0, w, k), b.square(0, w, k + 1), b.square(height, w, k + 1), b.square(height, w, k), out);
        }
        for (size_t i = 0; i + 1 < stations.size(); ++i)
            b.band(stations[i], stations[i + 1], true);
        if (!through)
            b.disc(bottom.z, bottom.r, true);
    }
}

// The block [-w, w] x [-w, w] x [0, height] with one such hole.
inline void blockWithHole(FEMeshPartC &part, double w, double height, const std::vector<Station> &stations,
                          int segments, const matrixC4x4 &placement = matrixC4x4())
{
    plateWithHoles(part, w, height, {stations}, segments, placement);
}

// A placement that turns and moves a shape well away from the axes.
inline matrixC4x4 tiltedPlacement()
{
    matrixC4x4 m;
    m.rotate(31.0, -47.0, 12.0);
    m.translate(5.0, -3.0, 11.0);
    return m;
}

} // namespace surfacetest
