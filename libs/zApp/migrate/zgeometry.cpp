#include "zApp/migrate/zgeometry.h"

#include <algorithm>

bool zRect::intersects(const zRect &r) const
{
    // Strict: rectangles that only share an edge do not intersect.
    return std::max(left, r.left) < std::min(right, r.right) && std::max(top, r.top) < std::min(bottom, r.bottom);
}
