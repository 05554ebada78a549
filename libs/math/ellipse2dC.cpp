#include "math/ellipse2dC.h"

#include "math/polynomial.h"

#include <cmath>

namespace {

const double kPi = 3.14159265358979323846;

bool isZero(double x)
{
    return -1e-9 < x && x < 1e-9;
}

typedef double Matrix3[3][3];

void toMatrix(const conic2dC &q, Matrix3 m)
{
    m[0][0] = q.A;
    m[0][1] = m[1][0] = q.B;
    m[1][1] = q.C;
    m[0][2] = m[2][0] = q.D;
    m[1][2] = m[2][1] = q.E;
    m[2][2] = q.F;
}

double cofactor(const Matrix3 m, int r, int c)
{
    const int r0 = (r + 1) % 3, r1 = (r + 2) % 3, c0 = (c + 1) % 3, c1 = (c + 2) % 3;
    return m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0];
}

double determinant(const Matrix3 m)
{
    return m[0][0] * cofactor(m, 0, 0) + m[0][1] * cofactor(m, 0, 1) + m[0][2] * cofactor(m, 0, 2);
}

// Σ cof(a)_ij · b_ij: the coefficient of λ in det(a + λ·b).
double mixedDeterminant(const Matrix3 a, const Matrix3 b)
{
    double s = 0.0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            s += cofactor(a, r, c) * b[r][c];
    return s;
}

struct Line
{
    vectorC2d p, q;
};

// The lines of a degenerate conic, each by two points; the number written.
int splitDegenerate(const conic2dC &m, Line lines[2])
{
    if (isZero(m.A) && isZero(m.B) && isZero(m.C)) {
        // The single line 2D·x + 2E·y + F = 0.
        if (std::fabs(m.D) > std::fabs(m.E)) {
            lines[0] = {{-m.F / (2 * m.D), 0}, {-(2 * m.E + m.F) / (2 * m.D), 1}};
        } else if (m.E != 0.0) {
            lines[0] = {{0, -m.F / (2 * m.E)}, {1, -(2 * m.D + m.F) / (2 * m.E)}};
        } else {
            return 0; // no line at all
        }
        return 1;
    }
    // The turn that removes the xy term.
    const double phi = std::fabs(m.A - m.C) > std::fabs(2 * m.B) ? std::atan(2 * m.B / (m.A - m.C))
                                                                  : kPi / 2 - std::atan((m.A - m.C) / (2 * m.B));
    const double h = phi / 2;
    const double disc = m.B * m.B - m.A * m.C;

    if (isZero(disc)) {
        // Parallel lines: along an axis after the turn.
        affine2dC turn;
        turn.rotate(-h);
        conic2dC r = m;
        r.transform(turn);
        affine2dC back;
        back.rotate(h);
        double roots[2];
        int n;
        if (isZero(r.C)) {
            n = solveQuadraticTol({r.F, 2 * r.D, r.A}, roots);
            for (int i = 0; i < n; ++i)
                lines[i] = {back.map({roots[i], -1}), back.map({roots[i], 1})};
        } else {
            n = solveQuadraticTol({r.F, 2 * r.E, r.C}, roots);
            for (int i = 0; i < n; ++i)
                lines[i] = {back.map({-1, roots[i]}), back.map({1, roots[i]})};
        }
        return n;
    }

    // Crossing lines through the conic's centre.
    const vectorC2d c((m.D * m.C - m.E * m.B) / disc, (m.E * m.A - m.D * m.B) / disc);
    affine2dC toCentre;
    toCentre.translate(-c.x, -c.y);
    toCentre.rotate(-h);
    conic2dC r = m;
    r.transform(toCentre);
    // Directions (1/√|A'|, ±1/√|C'|), scaled so that the larger part is 1;
    // written without the reciprocals so that a zero coefficient is harmless.
    const double ia = std::fabs(r.A), ic = std::fabs(r.C);
    double i = 1.0, j = 1.0;
    if (ia <= ic) {
        if (ic > 0.0)
            j = std::sqrt(ia / ic);
    } else {
        i = std::sqrt(ic / ia);
    }
    affine2dC back;
    back.rotate(h);
    back.translate(c.x, c.y);
    lines[0] = {back.map({i, j}), back.map({-i, -j})};
    lines[1] = {back.map({i, -j}), back.map({-i, j})};
    return 2;
}

} // namespace

void affine2dC::rotate(double radians)
{
    const double c = std::cos(radians), s = std::sin(radians);
    auto turn = [c, s](double &x, double &y) {
        const double nx = x * c - y * s;
        y = y * c + x * s;
        x = nx;
    };
    turn(m00, m10);
    turn(m01, m11);
    turn(m02, m12);
}

void affine2dC::translate(double dx, double dy)
{
    m02 += dx;
    m12 += dy;
}

void affine2dC::scale(double sx, double sy)
{
    m00 *= sx;
    m01 *= sx;
    m02 *= sx;
    m10 *= sy;
    m11 *= sy;
    m12 *= sy;
}

bool conic2dC::transform(const affine2dC &t)
{
    const double det = t.m00 * t.m11 - t.m10 * t.m01;
    if (det == 0.0)
        return false;
    // S = T⁻¹; the image has the matrix Sᵀ·Q·S.
    Matrix3 s = {{t.m11 / det, -t.m01 / det, 0}, {-t.m10 / det, t.m00 / det, 0}, {0, 0, 1}};
    s[0][2] = -(s[0][0] * t.m02 + s[0][1] * t.m12);
    s[1][2] = -(s[1][0] * t.m02 + s[1][1] * t.m12);
    Matrix3 q;
    toMatrix(*this, q);
    Matrix3 qs = {};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k)
                qs[r][c] += q[r][k] * s[k][c];
    Matrix3 res = {};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k)
                res[r][c] += s[k][r] * qs[k][c];
    A = res[0][0];
    B = res[0][1];
    C = res[1][1];
    D = res[0][2];
    E = res[1][2];
    F = res[2][2];
    return true;
}

void ellipse2dC::make(ellipse2dC &out, const vectorC2d &centre, double rotationDegrees, double a, double b)
{
    double r = std::fmod(rotationDegrees, 360.0);
    if (r < 0.0)
        r += 360.0;
    out.cx = centre.x;
    out.cy = centre.y;
    out.a = a;
    out.b = b;
    out.rotation = r * kPi / 180.0;
}

void ellipse2dC::fromCircle(ellipse2dC &out, const vectorC2d &centre, double radius)
{
    out.cx = centre.x;
    out.cy = centre.y;
    out.a = out.b = radius;
    out.rotation = 0.0;
}

void ellipse2dC::toConic(conic2dC &out) const
{
    const double s = std::sin(rotation), c = std::cos(rotation);
    const double ia = 1.0 / (a * a), ib = 1.0 / (b * b);
    out.A = c * c * ia + s * s * ib;
    out.B = s * c * (ia - ib);
    out.C = s * s * ia + c * c * ib;
    out.D = -(out.A * cx + out.B * cy);
    out.E = -(out.B * cx + out.C * cy);
    out.F = out.A * cx * cx + 2 * out.B * cx * cy + out.C * cy * cy - 1.0;
}

void ellipse2dC::toUnitCircle(affine2dC &out) const
{
    out = affine2dC();
    out.translate(-cx, -cy);
    out.rotate(-rotation);
    out.scale(1.0 / a, 1.0 / b);
}

void ellipse2dC::fromUnitCircle(affine2dC &out) const
{
    out = affine2dC();
    out.scale(a, b);
    out.rotate(rotation);
    out.translate(cx, cy);
}

int lineCircleCrossings(vectorC2d out[2], double cx, double cy, double radius, const vectorC2d &p0,
                        const vectorC2d &p1)
{
    const vectorC2d d = p1 - p0;
    const vectorC2d f = p0 - vectorC2d(cx, cy);
    const double a = d.dot(d);
    const double b = 2.0 * d.dot(f);
    const double c = f.dot(f) - radius * radius;
    const double disc = b * b - 4.0 * a * c;
    if (!(disc > 0.0))
        return 0;
    const double s = std::sqrt(disc);
    out[0] = p0 + d * ((-b + s) / (2.0 * a));
    out[1] = p0 + d * ((-b - s) / (2.0 * a));
    return 2;
}

int intersectEllipses(vectorC2d out[12], const ellipse2dC &e1, const ellipse2dC &e2)
{
    affine2dC n1, u1, n2;
    e1.toUnitCircle(n1);
    e1.fromUnitCircle(u1);
    e2.toUnitCircle(n2);
    conic2dC q1, q2;
    e1.toConic(q1);
    e2.toConic(q2);
    Matrix3 m1, m2;
    toMatrix(q1, m1);
    toMatrix(q2, m2);

    // det(Q1 + λ·Q2) = c0 + c1·λ + c2·λ² + c3·λ³.
    const cubicCoeffsC pencil = {determinant(m1), mixedDeterminant(m1, m2), mixedDeterminant(m2, m1),
                                 determinant(m2)};
    double roots[3];
    const int nRoots = solveCubic(pencil, roots);

    int count = 0;
    for (int k = 0; k < nRoots; ++k) {
        const double l = roots[k];
        const conic2dC m = {q1.A + l * q2.A, q1.B + l * q2.B, q1.C + l * q2.C,
                            q1.D + l * q2.D, q1.E + l * q2.E, q1.F + l * q2.F};
        Line lines[2];
        const int nLines = splitDegenerate(m, lines);
        for (int i = 0; i < nLines; ++i) {
            vectorC2d crossings[2];
            const int n = lineCircleCrossings(crossings, 0, 0, 1, n1.map(lines[i].p), n1.map(lines[i].q));
            for (int j = 0; j < n; ++j)
                out[count++] = u1.map(crossings[j]);
        }
    }

    // Keep the candidates that lie on the second ellipse too.
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        const vectorC2d q = n2.map(out[i]);
        if (q.x < 2.0 && q.y < 2.0 && std::fabs(1.0 - q.length()) < 1e-9)
            out[kept++] = out[i];
    }
    return kept;
}

void intersectEllipsesUnique(const ellipse2dC &e1, const ellipse2dC &e2, QList<vectorC2d> &out)
{
    vectorC2d points[12];
    const int n = intersectEllipses(points, e1, e2);
    out.clear();
    for (int i = 0; i < n; ++i) {
        bool repeat = false;
        for (const vectorC2d &k : out)
            repeat = repeat || (std::fabs(k.x - points[i].x) <= 1e-4 && std::fabs(k.y - points[i].y) <= 1e-4);
        if (!repeat)
            out.append(points[i]);
    }
}

bool intersectCircleEllipse(const vectorC2d &circleCentre, double radius, const vectorC2d &ellipseCentre,
                            double rotation, double a, double b, QList<vectorC2d> &out)
{
    ellipse2dC ellipse, circle;
    ellipse2dC::make(ellipse, ellipseCentre, rotation, a, b);
    ellipse2dC::fromCircle(circle, circleCentre, radius);
    intersectEllipsesUnique(ellipse, circle, out);
    return !out.isEmpty();
}

bool intersectTwoEllipses(const vectorC2d &centre1, double rotation1, double a1, double b1, const vectorC2d &centre2,
                          double rotation2, double a2, double b2, QList<vectorC2d> &out)
{
    ellipse2dC e1, e2;
    ellipse2dC::make(e1, centre1, rotation1, a1, b1);
    ellipse2dC::make(e2, centre2, rotation2, a2, b2);
    intersectEllipsesUnique(e1, e2, out);
    if (out.size() > 4)
        out.resize(4);
    return !out.isEmpty();
}

int intersectLineEllipse(const vectorC2d &a, const vectorC2d &b, const vectorC2d &centre, double rotation,
                         double semiA, double semiB, bool first, vectorC2d &out, double tolerance)
{
    const double r = rotation * kPi / 180.0;
    const double c = std::cos(r), s = std::sin(r);
    auto toLocal = [&](const vectorC2d &p) {
        const vectorC2d d = p - centre;
        return vectorC2d(c * d.x + s * d.y, -s * d.x + c * d.y);
    };
    const vectorC2d la = toLocal(a);
    const vectorC2d lb = toLocal(b);
    const double len = la.distance(lb);
    if (!(len > 1e-100))
        return 0; // a point has no direction to meet the ellipse along
    const vectorC2d u = (lb - la) / len;

    const double aa = semiA * semiA, bb = semiB * semiB;
    const double k2 = u.y * u.y * aa + u.x * u.x * bb;
    const double k1 = 2.0 * (u.y * la.y * aa + u.x * la.x * bb);
    const double k0 = la.y * la.y * aa + la.x * la.x * bb - aa * bb;
    double disc = k1 * k1 - 4.0 * k2 * k0;
    if (-tolerance > disc)
        return 0;
    if (disc < 0.0)
        disc = 0.0; // a near miss touches
    const double t = first ? (-k1 - std::sqrt(disc)) / (2.0 * k2) : (std::sqrt(disc) - k1) / (2.0 * k2);
    const vectorC2d local = la + u * t;
    out = centre + vectorC2d(c * local.x - s * local.y, s * local.x + c * local.y);
    return 1;
}
