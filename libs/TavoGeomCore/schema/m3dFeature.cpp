#include "TavoGeomCore/schema/m3dFeature.h"

#include "TavoGeomCore/schema/m3dAxisList.h"

#include <algorithm>
#include <cmath>

namespace S = metaTreeStore;

namespace {

metaInterfaceRegistry *s_featureRegistry = nullptr;

const mzComStringC &keyNAME()
{
    static const mzComStringC key("NAME");
    return key;
}

// The number under key, added nothing; false when absent or no number.
bool readDouble(const metaObjectC &object, const char *key, double &value)
{
    const metaTreePtrT child = object.findChild(mzComStringC(key));
    if (!child)
        return false;
    int ok = 0;
    value = metaObjDoubleC(child, false).get(&ok);
    return ok != 0;
}

} // namespace

mzComStringC metaGetName(const metaObjectC &object)
{
    const metaTreePtrT child = object.findChild(keyNAME());
    return child ? metaObjStrC(child, false).get() : mzComStringC();
}

void metaSetName(metaObjectC &object, const mzComStringC &name)
{
    if (object.node())
        metaObjStrC(object.getOrAddChild(keyNAME()), false).set(name);
}

m3dFeatAlternateHistoryC m3dFeatGenC::objHistory()
{
    return m3dFeatAlternateHistoryC(getOrAddChild(m3dFeatAlternateHistoryC::classKey()), false);
}

m3dAnnotationSetThreadC m3dFeatGenC::threadAnnotationSet() const
{
    return m3dAnnotationSetsC(findChild(m3dAnnotationSetsC::classKey()), false).threadSet();
}

int m3dFeatGenC::scale(double factor)
{
    scaleChildIfPresent(m3dAnnotationSetsC::classKey(), factor);
    if (const metaTreePtrT history = findChild(m3dFeatAlternateHistoryC::classKey()))
        m3dFeatAlternateHistoryC(history, false).scale(factor);
    return 1;
}

int m3dFeatGenC::transform(const double m[16])
{
    transformChildIfPresent(m3dAnnotationSetsC::classKey(), m);
    if (const metaTreePtrT history = findChild(m3dFeatAlternateHistoryC::classKey()))
        m3dFeatAlternateHistoryC(history, false).transform(m);
    return 1;
}

int m3dFeatureBaseCollectionC::scale(double factor)
{
    scaleChildren(factor, mzComStringC());
    return 1;
}

int m3dFeatureBaseCollectionC::transform(const double m[16])
{
    transformChildren(m, mzComStringC());
    return 1;
}

bool m3dFeatGenC::paramExtent(double &extent) const
{
    extent = 0.0;
    const metaTreePtrT param = findChild(mzComStringC("PARAM"));
    if (!param)
        return false;
    int ok = 0;
    const double value = metaObjListValContainerT<double>(param, false).at(0, &ok);
    if (ok)
        extent = value;
    return ok != 0;
}

int m3dFeatGenC::side() const
{
    return paramAxisOf(findChild(mzComStringC("PARAM")));
}

void m3dFeatGenC::setParam(double extent, int side)
{
    const double values[3] = {extent, side == 1 ? 1.0 : 0.0, side == 2 ? 1.0 : 0.0};
    metaObjListValContainerT<double>(getOrAddChild(mzComStringC("PARAM")), false).setValues(values, 3);
}

m3dFeatGenC m3dFeatureBaseCollectionC::findByName(const mzComStringC &name) const
{
    if (!node())
        return m3dFeatGenC();
    const mzComStringC history = m3dFeatAlternateHistoryC::classKey();
    for (metaTreePtrT child = node()->firstChild; child; child = child->next) {
        const m3dFeatGenC feature(child, false);
        if (metaGetName(feature) == name)
            return feature;
        if (const metaTreePtrT alternate = feature.findChild(history)) {
            const m3dFeatGenC found = m3dFeatureBaseCollectionC(alternate, false).findByName(name);
            if (found.node())
                return found;
        }
    }
    return m3dFeatGenC();
}

m3dFeatGenC m3dFeatureBaseCollectionC::findByKeyAndName(const mzComStringC &key, const mzComStringC &name) const
{
    if (!node())
        return m3dFeatGenC();
    for (metaTreePtrT child = node()->firstChild; child; child = child->next)
        if (S::nameEquals(child, key.qString()) && metaGetName(m3dFeatGenC(child, false)) == name)
            return m3dFeatGenC(child, false);
    return m3dFeatGenC();
}

metaTreePtrT m3dFeatureBaseCollectionC::insertFeatureAfter(metaTreePtrT feature, metaTreePtrT after, bool copy)
{
    if (!node() || !feature)
        return nullptr;
    const metaTreePtrT linked = copy ? S::deepCopy(feature) : S::detach(feature);
    if (after && after->parent == node())
        S::insertAfter(linked, after);
    else
        S::appendChildren(linked, node());
    m_cache.clear();
    return linked;
}

bool m3dIsNegativePart(const m3dPartC &part)
{
    const metaTreePtrT type = part.findChild(mzComStringC("MTYP"));
    return type && metaObjStrC(type, false).get() == mzComStringC("NEG");
}

m3dSketchC m3dFeatBodyC::sketch() const
{
    const metaTreePtrT used = findChild(mzComStringC("USED"));
    if (!used)
        return m3dSketchC();
    const mzComStringC name = metaObjStrC(used, false).get();
    const m3dFeatureBaseCollectionC list(parentNode(), false);
    return m3dSketchC(list.findByKeyAndName(m3dSketchC::classKey(), name).node(), false);
}

double m3dFeatExtrudeC::getExtDftAngle() const
{
    double angle = 0.0;
    return readDouble(*this, "EXTDFTANGLE", angle) ? angle : 0.0;
}

metaInterfaceRegistry *&m3dFeatGenC::registry()
{
    return s_featureRegistry;
}

int m3dFeatGenC::collectAxes(m3dAxisListC &axes)
{
    return metaInterfaceForward<m3dFeatGenC>(registry(), this, 0,
                                             [&axes](m3dFeatGenC *p) { return p->collectAxes(axes); });
}

int m3dFeatBodyC::collectAxes(m3dAxisListC &axes)
{
    const mzComStringC typ = getTYP();
    if (typ == mzComStringC("ROTATE")) {
        m3dAxisRecord record;
        if (m3dFeatRotateC(node(), false).revolutionAxis(record.start, record.end, record.diameter))
            axes.append(record);
    } else if (typ == mzComStringC("EXTRUDE")) {
        m3dFeatExtrudeC(node(), false).appendCircleAxes(axes);
    }
    return axes.count();
}

namespace {

// The sketch named by USED in the feature list that holds the body,
// whatever its key; a view without node when there is none.
m3dSketchC usedSketch(const m3dFeatBodyC &body)
{
    const metaTreePtrT used = body.findChild(mzComStringC("USED"));
    if (!used)
        return m3dSketchC();
    const m3dFeatureBaseCollectionC list(body.parentNode(), false);
    return m3dSketchC(list.findByName(metaObjStrC(used, false).get()).node(), false);
}

double pointLineDistance(const double p[2], const double a[2], const double u[2])
{
    // u is the unit direction of the line through a.
    return std::fabs((p[0] - a[0]) * u[1] - (p[1] - a[1]) * u[0]);
}

// A half disc closed by the axis: the loop's arc starts and ends on the axis
// line and has its centre there.
bool isHalfDiscOnAxis(const m3dSketchC &sketch, const double a[2], const double u[2])
{
    if (sketch.loopCount() != 1)
        return false;
    const m3dLoopC loop = sketch.loop(0);
    if (loop.count() != 2)
        return false;
    const QString arcKey = QStringLiteral("ARC");
    metaTreePtrT arc = loop.at(0).node();
    if (!S::nameEquals(arc, arcKey))
        arc = loop.at(1).node();
    if (!S::nameEquals(arc, arcKey))
        return false;
    const mBaseLine2dC points(arc, false);
    double p[3][2], centre[2];
    for (int i = 0; i < 3; ++i)
        points.getPoint(i, p[i][0], p[i][1]);
    if (!arcCentre2d(p[0], p[1], p[2], centre))
        return false;
    return pointLineDistance(p[0], a, u) <= 1e-6 && pointLineDistance(centre, a, u) <= 1e-6 &&
           pointLineDistance(p[2], a, u) <= 1e-6;
}

} // namespace

bool m3dFeatRotateC::revolutionAxis(double start[3], double end[3], double &diameter) const
{
    const m3dSketchC sketch = usedSketch(*this);
    if (!sketch.isKey(m3dSketchC::classKey()))
        return false;
    double a[2], b[2];
    if (!sketch.centerLine2d(a, b))
        return false;
    const double length = std::hypot(b[0] - a[0], b[1] - a[1]);
    if (length == 0.0)
        return false;
    const double u[2] = {(b[0] - a[0]) / length, (b[1] - a[1]) / length};
    if (isHalfDiscOnAxis(sketch, a, u))
        return false;

    double lo[2] = {0, 0}, hi[2] = {0, 0};
    sketch.boundingBox2d(lo, hi);
    const double corners[4][2] = {{lo[0], lo[1]}, {lo[0], hi[1]}, {hi[0], hi[1]}, {hi[0], lo[1]}};
    double projected[4][2];
    double radius = 0.0;
    for (int i = 0; i < 4; ++i) {
        const double t = (corners[i][0] - a[0]) * u[0] + (corners[i][1] - a[1]) * u[1];
        projected[i][0] = a[0] + t * u[0];
        projected[i][1] = a[1] + t * u[1];
        radius = std::max(radius, std::hypot(corners[i][0] - projected[i][0], corners[i][1] - projected[i][1]));
    }
    diameter = 2.0 * radius;
    const double d13 = std::hypot(projected[0][0] - projected[2][0], projected[0][1] - projected[2][1]);
    const double d24 = std::hypot(projected[1][0] - projected[3][0], projected[1][1] - projected[3][1]);
    const int first = d13 <= d24 ? 1 : 0;
    double m[16];
    sketch.placement(m);
    m3dSketchBaseC::toPart(m, projected[first][0], projected[first][1], start);
    m3dSketchBaseC::toPart(m, projected[first + 2][0], projected[first + 2][1], end);
    return true;
}

int m3dFeatExtrudeC::appendCircleAxes(m3dAxisListC &axes) const
{
    double depth = 0.0;
    paramExtent(depth);
    const int extent = side();
    const bool cut = isKey(m3dFeatCutC::classKey());
    const m3dSketchC sketch = usedSketch(*this);
    double m[16];
    sketch.placement(m);
    const double v[3] = {m[8] * depth, m[9] * depth, m[10] * depth};

    const QString circleKey = m3dCircleC::classKey().qString();
    const int n = sketch.loopCount();
    for (int i = 0; i < n; ++i) {
        const m3dLoopC loop = sketch.loop(i);
        if (loop.count() != 1 || !S::nameEquals(loop.at(0).node(), circleKey))
            continue;
        // The first of several loops of a cut is the outline it cuts from.
        if (cut && i == 0 && n >= 2)
            continue;
        const mBaseCircle2dC circle(loop.at(0).node(), false);
        double r = 0.0, x = 0.0, y = 0.0;
        circle.getRad(r);
        circle.getCenter(x, y);
        double c[3];
        m3dSketchBaseC::toPart(m, x, y, c);
        m3dAxisRecord record;
        for (int k = 0; k < 3; ++k) {
            record.start[k] = extent == 2 ? c[k] - v[k] : c[k];
            record.end[k] = extent == 1 ? c[k] - v[k] : c[k] + v[k];
        }
        record.diameter = 2.0 * r;
        axes.append(record);
    }
    return axes.count();
}
