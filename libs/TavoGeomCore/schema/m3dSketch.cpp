#include "TavoGeomCore/schema/m3dSketch.h"

#include <algorithm>
#include <cmath>

namespace S = metaTreeStore;

namespace {

bool lineEnds(metaTreePtrT line, double p[4])
{
    const mBaseLine2dC view(line, false);
    const bool a = view.getPoint(0, p[0], p[1]);
    const bool b = view.getPoint(1, p[2], p[3]);
    return a && b;
}

// Parallel directions; a line of length 0 is parallel to nothing.
bool parallel(const double a[4], const double b[4])
{
    const double ax = a[2] - a[0], ay = a[3] - a[1];
    const double bx = b[2] - b[0], by = b[3] - b[1];
    const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
    if (la == 0.0 || lb == 0.0)
        return false;
    const double c = (ax * bx + ay * by) / (la * lb);
    return std::fabs(1.0 - std::fabs(c)) <= 1e-10;
}

} // namespace

int m3dShapesC::mergeCollinearLines()
{
    if (!node())
        return 0;
    const QString lineKey = m3dLineC::classKey().qString();
    int removed = 0;
    metaTreePtrT current = node()->firstChild;
    while (current) {
        double first[4];
        if (!S::nameEquals(current, lineKey) || !lineEnds(current, first)) {
            current = current->next;
            continue;
        }
        metaTreePtrT next = current->next;
        double following[4];
        while (next && S::nameEquals(next, lineKey) && lineEnds(next, following) && parallel(first, following)) {
            // The merged line runs from the first start to the last end.
            first[2] = following[2];
            first[3] = following[3];
            mBaseLine2dC(current, false).objPoint(1).set(first[2], first[3]);
            metaTreePtrT after = next->next;
            S::freeNode(S::detach(next));
            ++removed;
            next = after;
        }
        current = next;
    }
    return removed;
}

bool m3dSketchBaseC::centerLine2d(double start[2], double end[2]) const
{
    const metaTreePtrT center = findChild(m3dCenterLineC::classKey());
    if (!center)
        return false;
    const mBaseLine2dC line(center, false);
    line.getPoint(0, start[0], start[1]);
    line.getPoint(1, end[0], end[1]);
    return true;
}

bool m3dSketchBaseC::boundingBox2d(double min[2], double max[2]) const
{
    const int n = loopCount();
    if (n == 0)
        return false;
    min[0] = min[1] = 1e10;
    max[0] = max[1] = -1e10;
    for (int i = 0; i < n; ++i) {
        double lo[2], hi[2];
        loop(i).boundingBox(lo, hi);
        for (int k = 0; k < 2; ++k) {
            min[k] = std::min(min[k], std::min(lo[k], hi[k]));
            max[k] = std::max(max[k], std::max(lo[k], hi[k]));
        }
    }
    return true;
}

bool m3dSketchBaseC::placement(double m[16]) const
{
    const metaTreePtrT mat = findChild(mObjMatrix4x4C::classKey());
    if (mat)
        return mObjMatrix4x4C(mat, false).getMatrix(m);
    mObjMatrix4x4C::identity(m);
    return false;
}

void m3dSketchBaseC::toPart(const double m[16], double x, double y, double out[3])
{
    for (int c = 0; c < 3; ++c)
        out[c] = x * m[c] + y * m[4 + c] + m[12 + c];
}
