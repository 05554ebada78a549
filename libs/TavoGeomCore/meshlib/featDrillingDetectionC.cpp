#include "TavoGeomCore/meshlib/featDrillingDetectionC.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

constexpr double kTolerance = 1e-6;

// One row of the table of drilling shapes. Segment numbers count from 0 at
// the start point; -1 marks an empty column.
struct ProfileRow
{
    const char *kinds;
    const char *marks;
    int depth[6]; // the segments whose lengths add up to the depth, -1 ends
    int radius;
    int counterbore[2];    // length, radius
    int countersink[2];    // length, angle
    int sink;              // angle
    int endCountersink[2]; // length, angle
    int endCounterbore[2]; // length, radius
    int cone;              // angle
};

#define NONE {-1, -1}
#define D(...) {__VA_ARGS__, -1}

// Every kind sequence stands in at most one row.
const ProfileRow kProfileRows[] = {
    {"021", "", D(1), 1, NONE, NONE, -1, NONE, NONE, -1},
    {"023", "t", D(1, 2), 1, NONE, NONE, 2, NONE, NONE, -1},
    {"031", "C", D(1), 1, NONE, NONE, -1, NONE, NONE, 1},
    {"041", "IC", D(1), 1, NONE, NONE, -1, NONE, NONE, 1},
    {"421", "It", D(0, 1), 1, NONE, NONE, 0, NONE, NONE, -1},

    {"0321", "s", D(1, 2), 2, NONE, {1, 1}, -1, NONE, NONE, -1},
    {"0323", "st", D(1, 2, 3), 2, NONE, {1, 1}, 3, NONE, NONE, -1},
    {"0331", "Cs", D(1, 2), 1, NONE, {1, 1}, -1, NONE, NONE, 2},
    {"0241", "IS", D(1, 2), 1, NONE, NONE, -1, {2, 2}, NONE, -1},
    {"0441", "ICS", D(1, 2), 1, NONE, NONE, -1, {2, 2}, NONE, 1},
    {"0231", "Cb", D(1, 2), 1, {1, 0}, NONE, -1, NONE, NONE, 2},
    {"0421", "ICB", D(1, 2), 1, NONE, NONE, -1, NONE, {2, 2}, 1},
    {"4241", "ItS", D(0, 1, 2), 1, NONE, NONE, 0, {2, 2}, NONE, -1},

    {"02321", "bs", D(1, 2, 3), 3, {1, 0}, {2, 2}, -1, NONE, NONE, -1},
    {"02323", "bst", D(1, 2, 3, 4), 3, {1, 0}, {2, 2}, 4, NONE, NONE, -1},
    {"02121", "b", D(1, 3), 3, {1, 0}, NONE, -1, NONE, NONE, -1},
    {"02123", "bt", D(1, 3, 4), 3, {1, 0}, NONE, 4, NONE, NONE, -1},
    {"02421", "ISB", D(1, 2, 3), 1, NONE, NONE, -1, {2, 2}, {3, 3}, -1},
    {"02021", "IB", D(1, 3), 1, NONE, NONE, -1, NONE, {3, 3}, -1},
    {"42421", "ItSB", D(0, 1, 2, 3), 1, NONE, NONE, 0, {2, 2}, {3, 3}, -1},
    {"42021", "ItB", D(0, 1, 3), 1, NONE, NONE, 0, NONE, {3, 3}, -1},
    {"02331", "Cbs", D(1, 2, 3), 3, {1, 1}, {2, 2}, -1, NONE, NONE, 3},
    {"02131", "Cb", D(1, 3), 3, {1, 1}, NONE, -1, NONE, NONE, 3},
    {"03241", "sS", D(1, 2, 3), 2, NONE, {1, 1}, -1, {3, 3}, NONE, -1},
    {"04421", "ICSB", D(1, 2, 3), 1, NONE, NONE, -1, {2, 2}, {3, 3}, 1},
    {"04021", "ICB", D(1, 3), 1, NONE, NONE, -1, NONE, {3, 3}, 1},

    {"023241", "bsS", D(1, 2, 3, 4), 3, {1, 1}, {2, 2}, -1, {4, 4}, NONE, -1},
    {"021241", "bS", D(1, 3, 4), 3, {1, 1}, NONE, -1, {4, 4}, NONE, -1},
    {"021321", "bs", D(1, 3, 4), 4, {1, 1}, {3, 3}, -1, NONE, NONE, -1},
    {"024021", "ISB", D(1, 2, 4), 1, NONE, NONE, -1, {2, 2}, {4, 4}, -1},
    {"021331", "Cbs", D(1, 3, 4), 4, {1, 1}, {3, 3}, -1, NONE, NONE, 4},
    {"032421", "IsSB", D(1, 2, 3, 4), 2, NONE, {1, 1}, -1, {3, 3}, {4, 4}, -1},
    {"032021", "IsB", D(1, 2, 4), 2, NONE, {1, 1}, -1, NONE, {4, 4}, -1},
    {"044021", "ICSB", D(1, 2, 4), 1, NONE, NONE, -1, {2, 2}, {4, 4}, 1},
    {"021323", "bst", D(1, 3, 4, 5), 4, {1, 1}, {3, 3}, 5, NONE, NONE, -1},
    {"424021", "ItSB", D(0, 1, 2, 4), 1, NONE, NONE, 0, {2, 2}, {4, 4}, -1},

    {"0232421", "bsSB", D(1, 2, 3, 4, 5), 3, {1, 1}, {2, 2}, -1, {4, 4}, {5, 5}, -1},
    {"0212421", "bSB", D(1, 3, 4, 5), 3, {1, 1}, NONE, -1, {4, 4}, {5, 5}, -1},
    {"0232021", "IbsB", D(1, 2, 3, 5), 3, {1, 1}, {2, 2}, -1, NONE, {5, 5}, -1},
    {"0212021", "bB", D(1, 3, 5), 3, {1, 1}, NONE, -1, NONE, {5, 5}, -1},
    {"0213241", "bsS", D(1, 3, 4, 5), 4, {1, 1}, {3, 3}, -1, {5, 5}, NONE, -1},
    {"0324021", "IsSB", D(1, 2, 3, 5), 2, NONE, {1, 1}, -1, {3, 3}, {5, 5}, -1},

    {"02132421", "bsSB", D(1, 3, 4, 5, 6), 4, {1, 1}, {3, 3}, -1, {5, 5}, {6, 6}, -1},
    {"02132021", "bsB", D(1, 3, 4, 6), 4, {1, 1}, {3, 3}, -1, NONE, {6, 6}, -1},
    {"02124021", "IbSB", D(1, 3, 4, 6), 3, {1, 1}, NONE, -1, {4, 4}, {6, 6}, -1},
    {"02324021", "IbSB", D(1, 2, 3, 4, 6), 3, {1, 1}, NONE, -1, {4, 4}, {6, 6}, -1},

    {"021324021", "bsSB", D(1, 3, 4, 5, 7), 4, {1, 1}, {3, 3}, -1, {5, 5}, {7, 7}, -1},
};

#undef NONE
#undef D

const ProfileRow *findRow(int n, const int *kinds)
{
    for (const ProfileRow &row : kProfileRows) {
        if (int(std::strlen(row.kinds)) != n)
            continue;
        bool same = true;
        for (int i = 0; i < n && same; ++i)
            same = kinds[i] == row.kinds[i] - '0';
        if (same)
            return &row;
    }
    return nullptr;
}

} // namespace

void featDrillingDetectionC::reset()
{
    conic = inverted = counterbore = countersink = sink = endCountersink = endCounterbore = 0;
    depth = radius = 0.0;
    for (int i = 0; i < 3; ++i)
        startPoint[i] = direction[i] = orientation[i] = 0.0;
    counterboreDepth = counterboreRadius = 0.0;
    countersinkDepth = countersinkAngle = 0.0;
    sinkAngle = 0.0;
    endCountersinkDepth = endCountersinkAngle = 0.0;
    endCounterboreDepth = endCounterboreRadius = 0.0;
    coneAngle = 0.0;
}

void featDrillingDetectionC::turnAround()
{
    for (int i = 0; i < 3; ++i) {
        startPoint[i] += direction[i] * depth;
        direction[i] = -direction[i];
        orientation[i] = -orientation[i];
    }
    std::swap(counterbore, endCounterbore);
    std::swap(counterboreDepth, endCounterboreDepth);
    std::swap(counterboreRadius, endCounterboreRadius);
    std::swap(countersink, endCountersink);
    std::swap(countersinkDepth, endCountersinkDepth);
    std::swap(countersinkAngle, endCountersinkAngle);
}

featDrillingProfilePointC profilePoint(double px, double py, double axisX, double axisY, double dirX,
                                       double dirY)
{
    featDrillingProfilePointC p;
    p.x = px;
    p.y = py;
    const double dd = dirX * dirX + dirY * dirY;
    // A zero direction has no foot; the point then lies at the axis point.
    const double t = dd > 0.0 ? ((px - axisX) * dirX + (py - axisY) * dirY) / dd : 0.0;
    p.footX = axisX + dirX * t;
    p.footY = axisY + dirY * t;
    const double dl = std::sqrt(dd);
    p.axial = dl > 0.0 ? std::hypot(p.footX - axisX, p.footY - axisY) / dl : 0.0;
    p.radial = std::hypot(px - p.footX, py - p.footY);
    p.side = (px - p.footX) * dirY - (py - p.footY) * dirX;
    return p;
}

int profileSegments(int capacity, featDrillingProfileC &points, int *kinds, double *lengths, double *radii,
                    double *angles)
{
    for (int i = 0; i < capacity; ++i) {
        kinds[i] = -1;
        lengths[i] = radii[i] = angles[i] = -1.0;
    }
    if (points.size() > capacity)
        return -1;
    if (points.size() < 2)
        return 0;
    int n = 0;
    while (points.size() >= 2) {
        const featDrillingProfilePointC &p = points.at(0);
        const featDrillingProfilePointC &q = points.at(1);
        const double x = q.axial - p.axial;
        if (x < -kTolerance)
            return -1;
        const double c = p.radial;
        const double d = q.radial;
        int kind;
        if (x < kTolerance)
            kind = c < d ? featSegmentStepOut : featSegmentStepIn;
        else if (std::fabs(c - d) < kTolerance)
            kind = featSegmentCylinder;
        else
            kind = c > d ? featSegmentNarrowingCone : featSegmentWideningCone;
        kinds[n] = kind;
        lengths[n] = x;
        radii[n] = std::max(c, d);
        angles[n] = std::fabs(std::atan2(d - c, x)) * 360.0 / M_PI;
        ++n;
        points.removeFirst();
    }
    return n;
}

bool matchProfile(featDrillingDetectionC &record, int n, const int *kinds, const double *lengths,
                  const double *radii, const double *angles)
{
    if (n < 3 || n > 9)
        return false;
    const ProfileRow *row = findRow(n, kinds);
    if (!row)
        return false;

    auto marked = [row](char mark) -> unsigned char { return std::strchr(row->marks, mark) ? 1 : 0; };
    record.inverted = marked('I');
    record.conic = marked('C');
    record.counterbore = marked('b');
    record.countersink = marked('s');
    record.sink = marked('t');
    record.endCountersink = marked('S');
    record.endCounterbore = marked('B');

    record.depth = 0.0;
    for (int i = 0; i < 6 && row->depth[i] >= 0; ++i)
        record.depth += lengths[row->depth[i]];
    record.radius = radii[row->radius];

    if (record.counterbore) {
        record.counterboreDepth = lengths[row->counterbore[0]];
        record.counterboreRadius = radii[row->counterbore[1]];
    }
    if (record.countersink) {
        record.countersinkDepth = lengths[row->countersink[0]];
        record.countersinkAngle = angles[row->countersink[1]];
    }
    if (record.sink)
        record.sinkAngle = angles[row->sink];
    if (record.endCountersink) {
        record.endCountersinkDepth = lengths[row->endCountersink[0]];
        record.endCountersinkAngle = angles[row->endCountersink[1]];
    }
    if (record.endCounterbore) {
        record.endCounterboreDepth = lengths[row->endCounterbore[0]];
        record.endCounterboreRadius = radii[row->endCounterbore[1]];
    }
    if (record.conic)
        record.coneAngle = angles[row->cone];
    return true;
}
