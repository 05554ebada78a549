#include "TavoGeomCore/meshlib/featDrillingRecognition.h"

#include "TavoGeomCore/schema/m3dFeatPattern.h"
#include "TavoGeomCore/schema/m3dPartDetailLevel.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace S = metaTreeStore;

namespace {

constexpr double kTolerance = 1e-6;

bool samePoint(double ax, double ay, double bx, double by)
{
    return std::fabs(ax - bx) < kTolerance && std::fabs(ay - by) < kTolerance;
}

void normalize3(double v[3])
{
    const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (l > 0.0)
        for (int i = 0; i < 3; ++i)
            v[i] /= l;
}

// The key of the thread specification of a body's single thread annotation
// and its feature diameter; false when the body has no thread annotation.
bool threadSpecification(const m3dFeatBodyC &body, mzComStringC &key, double &featureDiameter, bool &hasDiameter)
{
    const m3dAnnotationSetThreadC set = body.threadAnnotationSet();
    if (!set.node() || set.count() < 1)
        return false;
    const m3dAnnotationThreadSpecificationC spec = set.threadAt(0).specification();
    key = spec.node() && S::isName(spec.node()) ? mzComStringC(S::text(spec.node())) : mzComStringC();
    hasDiameter = spec.featureDiameter(featureDiameter);
    return true;
}

// The lookups of the walk over a feature list, made once: sketches by name
// and patterns by the name of their base feature, each in list order, and
// the number of features made from each sketch. A part with many holes is so
// walked a bounded number of times, not once per hole.
class FeatureIndex
{
public:
    explicit FeatureIndex(metaTreePtrT items)
    {
        const QString sketchKey = m3dSketchC::classKey().qString();
        const QString patternKey = m3dFeatPatternC::classKey().qString();
        const mzComStringC baseKey = m3dFeatPatternBaseFeatC::classKey();
        const mzComStringC usedKey("USED");
        for (metaTreePtrT child = items->firstChild; child; child = child->next) {
            const metaObjectC feature(child, false);
            if (S::nameEquals(child, sketchKey))
                m_sketches[metaGetName(feature).toQString()].append(child);
            else if (S::nameEquals(child, patternKey))
                m_patterns[metaGetName(metaObjectC(feature.findChild(baseKey), false)).toQString()].append(child);
            if (const metaTreePtrT used = feature.findChild(usedKey))
                ++m_uses[metaObjStrC(used, false).get().toQString()];
        }
    }

    // The sketch the body is made from: the first one of the name in USED.
    m3dSketchC sketchOf(const m3dFeatBodyC &body) const
    {
        const metaTreePtrT used = body.findChild(mzComStringC("USED"));
        return m3dSketchC(used ? first(m_sketches, metaObjStrC(used, false).get().toQString()) : nullptr, false);
    }
    // The first pattern whose base feature is named name.
    m3dFeatPatternC patternOf(const QString &name) const { return m3dFeatPatternC(first(m_patterns, name), false); }

    // The pattern of name now repeats another feature.
    void patternRenamed(const QString &name) { dropFirst(m_patterns, name); }
    // A body made from the sketch is gone; true when no feature is made
    // from the sketch any more, which then leaves the index too.
    bool bodyRemoved(const QString &sketchName)
    {
        if (--m_uses[sketchName] > 0)
            return false;
        dropFirst(m_sketches, sketchName);
        return true;
    }

private:
    typedef QHash<QString, QList<metaTreePtrT>> NodesByName;

    static metaTreePtrT first(const NodesByName &nodes, const QString &name)
    {
        const auto it = nodes.constFind(name);
        return it == nodes.cend() || it->isEmpty() ? nullptr : it->first();
    }
    static void dropFirst(NodesByName &nodes, const QString &name)
    {
        const auto it = nodes.find(name);
        if (it != nodes.end() && !it->isEmpty())
            it->removeFirst();
    }

    NodesByName m_sketches;
    NodesByName m_patterns;
    QHash<QString, int> m_uses;
};

} // namespace

bool isDrillingFeature(const m3dFeatGenC &feature)
{
    return feature.isKey(m3dFeatDrillingC::classKey());
}

bool isDrillingCandidate(featDrillingDetectionC &record, const m3dSketchC &sketch, const m3dFeatBodyC &body)
{
    if (!sketch.node() || !body.node())
        return false;
    const m3dAnnotationSetThreadC threads = body.threadAnnotationSet();
    if (threads.node() && threads.count() > 1)
        return false;
    if (body.isRotate())
        return detectFromRevolve(record, m3dFeatRotateC(body.node(), false), sketch);
    if (body.isExtrude())
        return detectFromExtrude(record, m3dFeatExtrudeC(body.node(), false), sketch);
    return false;
}

bool detectFromExtrude(featDrillingDetectionC &record, const m3dFeatExtrudeC &extrusion, const m3dSketchC &sketch)
{
    record.reset();
    if (extrusion.getExtDftAngle() != 0.0)
        return false;
    if (sketch.loopCount() != 1)
        return false;
    const m3dLoopC loop = sketch.loop(0);
    if (loop.count() != 1)
        return false;
    const metaTreePtrT shape = loop.nodeAt(0);
    if (!S::nameEquals(shape, m3dCircleC::classKey().qString()))
        return false;
    const m3dCircleC circle(shape, false);
    double cx = 0.0, cy = 0.0, radius = 0.0, length = 0.0;
    // A circle without centre or radius, or without a positive radius, is
    // no hole; an extrusion without length neither.
    if (!circle.getCenter(cx, cy) || !circle.getRad(radius) || !(radius > 0.0))
        return false;
    if (!extrusion.paramExtent(length))
        return false;

    double m[16];
    sketch.placement(m);
    double centre[3];
    m3dSketchBaseC::toPart(m, cx, cy, centre);
    const double *normal = m + 8;

    switch (extrusion.side()) {
    case 2: // symmetric
        for (int i = 0; i < 3; ++i) {
            record.direction[i] = normal[i];
            record.startPoint[i] = centre[i] - normal[i] * length;
        }
        record.depth = 2.0 * length;
        break;
    case 1: // reversed
        for (int i = 0; i < 3; ++i) {
            record.direction[i] = -normal[i];
            record.startPoint[i] = centre[i];
        }
        record.depth = length;
        break;
    default:
        for (int i = 0; i < 3; ++i) {
            record.direction[i] = normal[i];
            record.startPoint[i] = centre[i];
        }
        record.depth = length;
        break;
    }
    record.counterbore = record.countersink = record.sink = 0;
    record.endCountersink = record.endCounterbore = 0;
    record.radius = radius;
    for (int i = 0; i < 3; ++i)
        record.orientation[i] = m[i];
    return true;
}

bool detectFromRevolve(featDrillingDetectionC &record, const m3dFeatRotateC &revolution, const m3dSketchC &sketch)
{
    record.reset();
    double angle = 0.0;
    if (!revolution.paramExtent(angle) || angle != 360.0 || !sketch.hasCenterLine())
        return false;

    const m3dCenterLineC centreLine(sketch.findChild(m3dCenterLineC::classKey()), false);
    double p0x, p0y, p1x, p1y;
    if (!centreLine.getPoint(0, p0x, p0y) || !centreLine.getPoint(1, p1x, p1y))
        return false;
    const double axisLength = std::hypot(p1x - p0x, p1y - p0y);
    if (!(axisLength > 0.0))
        return false;
    const double dx = (p1x - p0x) / axisLength;
    const double dy = (p1y - p0y) / axisLength;

    double m[16];
    sketch.placement(m);
    double axis3d[3], q0[3], q1[3];
    m3dSketchBaseC::toPart(m, p0x, p0y, q0);
    m3dSketchBaseC::toPart(m, p1x, p1y, q1);
    for (int i = 0; i < 3; ++i)
        axis3d[i] = q1[i] - q0[i];
    normalize3(axis3d);

    // The loop is read from a copy: merging lines must leave the sketch as it is.
    if (sketch.loopCount() != 1)
        return false;
    m3dLoopC loop(S::deepCopy(sketch.loop(0).node()), true);
    loop.mergeCollinearLines();

    QList<featDrillingLineC> lines;
    const QString lineKey = m3dLineC::classKey().qString();
    for (metaTreePtrT shape = loop.node()->firstChild; shape; shape = shape->next) {
        if (!S::nameEquals(shape, lineKey))
            return false;
        const m3dLineC line(shape, false);
        featDrillingLineC l;
        if (!line.getPoint(0, l.x0, l.y0) || !line.getPoint(1, l.x1, l.y1))
            return false;
        lines.append(l);
    }
    if (lines.isEmpty())
        return false;

    // The distinct end points with their place along and off the axis. The
    // place along the axis is signed, so that an axis drawn from anywhere on
    // the hole's line gives the same start and direction.
    struct EndPoint
    {
        double x, y, along;
        featDrillingProfilePointC profile;
    };
    QList<EndPoint> points;
    for (const featDrillingLineC &l : std::as_const(lines))
        for (int k = 0; k < 2; ++k) {
            const double x = k ? l.x1 : l.x0;
            const double y = k ? l.y1 : l.y0;
            const bool known = std::any_of(points.cbegin(), points.cend(),
                                           [x, y](const EndPoint &p) { return samePoint(p.x, p.y, x, y); });
            if (!known)
                points.append({x, y, (x - p0x) * dx + (y - p0y) * dy, profilePoint(x, y, p0x, p0y, dx, dy)});
        }

    const EndPoint *onAxis[2] = {nullptr, nullptr};
    int axisCount = 0;
    for (const EndPoint &p : std::as_const(points))
        if (p.profile.radial < kTolerance) {
            if (axisCount == 2)
                return false;
            onAxis[axisCount++] = &p;
        }
    if (axisCount != 2)
        return false;
    const EndPoint &a = onAxis[0]->along <= onAxis[1]->along ? *onAxis[0] : *onAxis[1];
    const EndPoint &b = &a == onAxis[0] ? *onAxis[1] : *onAxis[0];

    double sideSign = 0.0;
    for (const EndPoint &p : std::as_const(points)) {
        if (std::fabs(p.profile.side) <= kTolerance)
            continue;
        if (sideSign == 0.0)
            sideSign = p.profile.side;
        else if ((sideSign > 0.0) != (p.profile.side > 0.0))
            return false;
    }
    for (const EndPoint &p : std::as_const(points))
        if (p.along < a.along - kTolerance || p.along > b.along + kTolerance)
            return false;

    // The closing line on the axis is not part of the outline.
    const auto closing = std::find_if(lines.begin(), lines.end(), [&a, &b](const featDrillingLineC &l) {
        return (samePoint(l.x0, l.y0, a.x, a.y) && samePoint(l.x1, l.y1, b.x, b.y))
               || (samePoint(l.x0, l.y0, b.x, b.y) && samePoint(l.x1, l.y1, a.x, a.y));
    });
    if (closing == lines.end())
        return false;
    lines.erase(closing);

    featDrillingProfileC profile;
    if (!chainProfile(record, lines, a.x, a.y, dx, dy, profile))
        return false;
    if (profile.size() > featDrillingSegmentCapacity)
        return false;
    int kinds[featDrillingSegmentCapacity];
    double lengths[featDrillingSegmentCapacity], radii[featDrillingSegmentCapacity],
            angles[featDrillingSegmentCapacity];
    const int n = profileSegments(featDrillingSegmentCapacity, profile, kinds, lengths, radii, angles);
    if (n < 0 || !matchProfile(record, n, kinds, lengths, radii, angles))
        return false;

    m3dSketchBaseC::toPart(m, a.x, a.y, record.startPoint);
    for (int i = 0; i < 3; ++i) {
        record.direction[i] = axis3d[i];
        record.orientation[i] = m[8 + i];
    }
    normalize3(record.orientation);
    if (record.inverted)
        record.turnAround();
    return true;
}

bool chainProfile(featDrillingDetectionC &, QList<featDrillingLineC> &lines, double sx, double sy, double dx,
                  double dy, featDrillingProfileC &points)
{
    QList<std::pair<double, double>> chain{{sx, sy}};
    double cx = sx, cy = sy;
    while (!lines.isEmpty()) {
        bool linked = false;
        for (qsizetype i = lines.size() - 1; i >= 0; --i) {
            const featDrillingLineC &l = lines.at(i);
            if (samePoint(l.x0, l.y0, cx, cy)) {
                cx = l.x1;
                cy = l.y1;
            } else if (samePoint(l.x1, l.y1, cx, cy)) {
                cx = l.x0;
                cy = l.y0;
            } else {
                continue;
            }
            chain.append({cx, cy});
            lines.removeAt(i);
            linked = true;
            break;
        }
        if (!linked)
            return false;
    }
    for (const auto &p : std::as_const(chain))
        points.append(profilePoint(p.first, p.second, sx, sy, dx, dy));
    return true;
}

void buildDrilling(const featDrillingDetectionC &record, m3dFeatDrillingC &out, int number, const m3dSketchC &sketch,
                   const m3dFeatBodyC &body)
{
    out = m3dFeatDrillingC::newNode(true);
    out.NAME(mzComStringC(QStringLiteral("Drilling %1").arg(number)));
    out.DEPTH(record.depth);
    out.DIAMETER(2.0 * record.radius);
    out.setStartPoint(record.startPoint);
    out.setDirection(record.direction);
    out.setOrientation(record.orientation);
    if (record.inverted)
        out.INVERTED(1);
    if (record.conic) {
        out.setConic(1);
        out.setConeAngle(record.coneAngle);
    }
    if (record.counterbore) {
        out.COUNTERBOREDEPTH(record.counterboreDepth);
        out.COUNTERBOREDIAMETER(2.0 * record.counterboreRadius);
    }
    if (record.countersink) {
        out.COUNTERSINKDEPTH(record.countersinkDepth);
        out.COUNTERSINKANGLE(record.countersinkAngle);
    }
    if (record.sink)
        out.setSinkAngle(record.sinkAngle);
    if (record.endCountersink) {
        out.ENDCOUNTERSINKDEPTH(record.endCountersinkDepth);
        out.ENDCOUNTERSINKANGLE(record.endCountersinkAngle);
    }
    if (record.endCounterbore) {
        out.ENDCOUNTERBOREDEPTH(record.endCounterboreDepth);
        out.ENDCOUNTERBOREDIAMETER(2.0 * record.endCounterboreRadius);
    }

    m3dFeatAlternateHistoryC history = out.objHistory();
    history.insertFeatureAfter(sketch.node(), nullptr, true);
    const metaTreePtrT bodyCopy = history.insertFeatureAfter(body.node(), nullptr, true);
    const m3dAnnotationSetThreadC threads = m3dFeatGenC(bodyCopy, false).threadAnnotationSet();
    if (threads.node()) {
        m3dAnnotationSetsC sets = out.objANNOTATIONSETS();
        metaObjectC(sets.addEmptyChild(m3dAnnotationSetThreadC::classKey()), false)
                .assignContent(threads.node(), true);
    }
}

void updateDetailLevels(const featDrillingDetectionC &, m3dPartC &part)
{
    const metaTreePtrT lod = part.findChild(m3dPartDetailLevelC::classKey());
    const metaTreePtrT entries =
            lod ? metaObjectC(lod, false).findChild(m3dPartDetailLevelEntriesC::classKey()) : nullptr;
    const metaTreePtrT items = part.findChild(m3dPartItemsC::classKey());
    if (!entries || !items)
        return;
    const QString entryKey = m3dPartDetailLevelEntryC::classKey().qString();
    const mzComStringC excludeKey = m3dPartDetailLevelExcludeFeatureListC::classKey();
    const mzComStringC historyKey = m3dFeatAlternateHistoryC::classKey();

    for (metaTreePtrT feature = items->firstChild; feature; feature = feature->next) {
        const m3dFeatGenC drilling(feature, false);
        if (!isDrillingFeature(drilling))
            continue;
        const mzComStringC drillingName = metaGetName(drilling);
        QList<mzComStringC> historyNames;
        if (const metaTreePtrT history = drilling.findChild(historyKey))
            for (metaTreePtrT h = history->firstChild; h; h = h->next)
                historyNames.append(metaGetName(metaObjectC(h, false)));

        for (metaTreePtrT entry = entries->firstChild; entry; entry = entry->next) {
            if (!S::nameEquals(entry, entryKey))
                continue;
            const metaTreePtrT excluded = metaObjectC(entry, false).findChild(excludeKey);
            if (!excluded)
                continue;
            metaObjListStrContainerC list(excluded, false);
            QList<mzComStringC> found;
            int first = -1;
            for (const mzComStringC &name : std::as_const(historyNames)) {
                const int pos = list.indexOf(name);
                if (pos < 0)
                    continue;
                found.append(name);
                first = first < 0 ? pos : std::min(first, pos);
            }
            for (const mzComStringC &name : std::as_const(found)) {
                const int pos = list.indexOf(name);
                if (pos == first)
                    list.setAt(pos, drillingName);
                else if (pos >= 0)
                    list.removeAt(pos);
            }
        }
    }
}

int recognizeDrillings(featDrillingDetectionC &record, m3dPartC &part)
{
    m3dPartItemsC items(part.findChild(m3dPartItemsC::classKey()), false);
    if (!items.node())
        return 0;
    const QString bodyKey = (m3dIsNegativePart(part) ? m3dFeatBaseC::classKey() : m3dFeatCutC::classKey()).qString();
    FeatureIndex index(items.node());
    int number = 1;
    metaTreePtrT current = items.node()->firstChild;
    while (current) {
        metaTreePtrT next = current->next;
        if (!S::nameEquals(current, bodyKey)) {
            current = next;
            continue;
        }
        const m3dFeatBodyC body(current, false);
        const m3dSketchC sketch = index.sketchOf(body);
        const QString bodyName = metaGetName(body).toQString();
        m3dFeatPatternC pattern = index.patternOf(bodyName);
        if (!isDrillingCandidate(record, sketch, body)) {
            current = next;
            continue;
        }
        mzComStringC specKey;
        double featureDiameter = 0.0;
        bool hasDiameter = false;
        if (threadSpecification(body, specKey, featureDiameter, hasDiameter)
            && specKey == m3dAnnotationCylinderThreadSpecificationC::classKey()
            && (!hasDiameter || std::fabs(featureDiameter - 2.0 * record.radius) > kTolerance)) {
            // A thread made for another diameter: the feature stays a cut.
            current = next;
            continue;
        }

        m3dFeatDrillingC drilling;
        buildDrilling(record, drilling, number++, sketch, body);
        const mzComStringC drillingName = metaGetName(drilling);
        const metaTreePtrT linked = items.insertFeatureAfter(drilling.node(), current, false);
        drilling.releaseNode();
        if (pattern.node()) {
            pattern.objFeatPatternBaseFeat().NAME(drillingName);
            index.patternRenamed(bodyName);
        }

        // The sketch goes with its cut unless another feature is still made from it.
        const metaTreePtrT sketchNode = sketch.node();
        S::freeNode(S::detach(current));
        if (index.bodyRemoved(metaGetName(sketch).toQString()))
            S::freeNode(S::detach(sketchNode));
        current = linked->next;
    }
    updateDetailLevels(record, part);
    return number - 1;
}
