#include "TavoGeomCore/meshlib/PcaAdaptiveRotatorStrategyC.h"

#include "TavoGeomCore/meshlib/FEMeshPartC.h"
#include "TavoGeomCore/meshlib/FeatureRecognition.h"
#include "math/EigenVectorComputationC.h"
#include "math/Point3DLookupC.h"
#include "math/principalFrame.h"

#include <QMap>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// The area of the first triangle of a face's outer loop: the entry vertex
// with its neighbours along the loop. 0 when they are missing.
double faceArea(const FEMeshFaceC *face)
{
    const FEMeshLoopC *loop = face ? face->firstLoop : nullptr;
    const FEMeshHalfEdgeC *h = loop ? loop->halfEdge : nullptr;
    if (!h || !h->prev || !h->next || !h->vertex || !h->prev->vertex || !h->next->vertex)
        return 0.0;
    const vectorC3d q = h->vertex->point();
    const vectorC3d p = h->prev->vertex->point();
    const vectorC3d n = h->next->vertex->point();
    return vectorC3d::cross(p - q, n - q).length() / 2.0;
}

// The sum of the weights whose direction is parallel to one of the axes.
template <class Entries, class Direction, class Weight>
double parallelWeight(const matrixC3x3 &axes, const Entries &entries, Direction direction, Weight weight)
{
    double sum = 0.0;
    for (const auto &entry : entries) {
        const vectorC3d dir = direction(entry);
        for (int r = 0; r < 3; ++r) {
            if (std::fabs(axes.row(r).dot(dir)) > 0.9999) {
                sum += weight(entry);
                break;
            }
        }
    }
    return sum;
}

// Rows a, then the normalised (c × a) and c = normalise(a × b): a frame whose
// first axis is a and whose second lies in the plane of a and b.
matrixC3x3 frameFrom(const vectorC3d &a, const vectorC3d &b)
{
    const vectorC3d c = vectorC3d::cross(a, b).normalized();
    const vectorC3d e = vectorC3d::cross(c, a).normalized();
    return matrixC3x3(a, e, c);
}

} // namespace

// ---------------------------------------------------------------------------

class PcaAdaptiveRotatorStrategyCPrivate : public PPrivateData<PcaAdaptiveRotatorStrategyC>
{
public:
    explicit PcaAdaptiveRotatorStrategyCPrivate(PcaAdaptiveRotatorStrategyC *owner)
        : PPrivateData<PcaAdaptiveRotatorStrategyC>(owner)
    {
    }

    double quality = 0.0;
    QList<PRefPtr<PcaAbstractRotatorStrategyC>> rotators;
};

PcaAdaptiveRotatorStrategyC::PcaAdaptiveRotatorStrategyC() : d(new PcaAdaptiveRotatorStrategyCPrivate(this)) {}

PcaAdaptiveRotatorStrategyC::~PcaAdaptiveRotatorStrategyC()
{
    delete d;
}

void PcaAdaptiveRotatorStrategyC::setRotators(const QList<PRefPtr<PcaAbstractRotatorStrategyC>> &rotators)
{
    d->rotators = rotators;
}

bool PcaAdaptiveRotatorStrategyC::computeRotation(const PRefPtr<PcaInternalTriDataC> &triData, matrixC3x3 &axes)
{
    d->quality = 0.0;
    if (!triData)
        return false;
    double best = 0.0;
    matrixC3x3 scratch;
    for (const PRefPtr<PcaAbstractRotatorStrategyC> &rotator : std::as_const(d->rotators)) {
        if (!rotator || !rotator->computeRotation(triData, scratch))
            continue;
        const double q = rotator->quality();
        if (q > best) {
            best = q;
            axes = scratch;
        }
    }
    d->quality = best;
    return best > 0.0;
}

double PcaAdaptiveRotatorStrategyC::quality()
{
    return d->quality;
}

// ---------------------------------------------------------------------------

class PcaRotatorQualityPrivate : public PPrivateData<PcaRotatorWithQualityC>
{
public:
    explicit PcaRotatorQualityPrivate(PcaRotatorWithQualityC *owner) : PPrivateData<PcaRotatorWithQualityC>(owner) {}

    double quality = 0.0;
};

PcaRotatorWithQualityC::PcaRotatorWithQualityC() : d(new PcaRotatorQualityPrivate(this)) {}

PcaRotatorWithQualityC::~PcaRotatorWithQualityC()
{
    delete d;
}

double PcaRotatorWithQualityC::quality()
{
    return d->quality;
}

void PcaRotatorWithQualityC::setQuality(double quality)
{
    d->quality = quality;
}

double PcaRotatorWithQualityC::alignment(const matrixC3x3 &axes)
{
    double t[3];
    for (int r = 0; r < 3; ++r) {
        const vectorC3d row = axes.row(r);
        const double m = std::max(-std::min({row.x, row.y, row.z}), std::max({row.x, row.y, row.z}));
        const double shortfall = 1.0 - m;
        const double penalty = (100.0 * shortfall) * (100.0 * shortfall);
        // The first axis earns up to 3 when aligned, 2 otherwise; the others
        // lose up to 1. Each term is continuous at the 0.01 threshold.
        if (r == 0)
            t[r] = shortfall < 0.01 ? 3.0 - penalty : 2.0;
        else
            t[r] = shortfall < 0.01 ? -penalty : -1.0;
    }
    return (t[0] + t[1] + t[2]) / 3.0;
}

// ---------------------------------------------------------------------------

bool PcaEigenVectorsRotatorStrategyC::computeRotation(const PRefPtr<PcaInternalTriDataC> &triData,
                                                      matrixC3x3 &axes)
{
    setQuality(0.0);
    if (!triData)
        return false;
    const EigenVectorComputationC eigen(triData->covariance());
    if (!eigen.isValid())
        return false;
    axes = eigen.eigenVectors();
    setQuality((4.0 * 0.5 + alignment(axes)) / 5.0);
    return true;
}

// ---------------------------------------------------------------------------

namespace {

struct FeatureDirection
{
    vectorC3d direction;
    int weight = 0;
    bool merged = false;
};

void sortByWeight(std::vector<FeatureDirection> &list)
{
    // Stable, so that equal weights keep the order of the features.
    std::stable_sort(list.begin(), list.end(),
                     [](const FeatureDirection &a, const FeatureDirection &b) { return a.weight > b.weight; });
}

} // namespace

bool PcaFeatureBasedRotatorStrategyC::computeRotation(const PRefPtr<PcaInternalTriDataC> &triData,
                                                      matrixC3x3 &axes)
{
    setQuality(0.0);
    if (!triData)
        return false;
    std::vector<FeatureDirection> directions;
    const refHandle<FEMeshPartC> mesh = triData->mesh();
    const PRefPtr<FeatureRecognition> recognition = mesh ? triData->featureRecognition() : PRefPtr<FeatureRecognition>();
    if (recognition) {
        for (const SurfaceFeature *feature : recognition->features()) {
            const SurfaceClassification *kind = feature->classification();
            vectorC3d dir;
            if (const auto *extrusion = dynamic_cast<const ExtrusionSurfaceFeature *>(kind))
                dir = extrusion->axis;
            else if (const auto *plane = dynamic_cast<const PlanarSurfaceFeature *>(kind))
                dir = plane->normal;
            if (!(dir.length() > 1e-4))
                continue;
            double area = 0.0;
            for (const FEMeshFaceC *face : feature->faces)
                area += faceArea(face);
            FeatureDirection entry;
            entry.direction = dir.normalized();
            entry.weight = area >= 0.0 ? int(std::trunc(std::min(area, 2147483647.0))) : 0;
            directions.push_back(entry);
        }
    }
    sortByWeight(directions);
    if (directions.size() > std::size_t(MaxFeatures))
        directions.resize(std::size_t(MaxFeatures));

    // Parallel directions (either way round) pool their weights.
    std::vector<FeatureDirection> merged;
    for (std::size_t i = 0; i < directions.size(); ++i) {
        if (directions[i].merged)
            continue;
        FeatureDirection pooled = directions[i];
        for (std::size_t l = i + 1; l < directions.size(); ++l) {
            if (std::fabs(directions[i].direction.dot(directions[l].direction)) > 0.9999) {
                pooled.weight += directions[l].weight;
                directions[l].merged = true;
            }
        }
        merged.push_back(pooled);
    }
    sortByWeight(merged);
    if (directions.empty() || merged.empty())
        return false;

    const vectorC3d a = merged.front().direction;
    merged.front().merged = true;
    bool found = false;
    for (FeatureDirection &entry : merged) {
        if (!entry.merged && std::fabs(a.dot(entry.direction)) < 0.9) {
            axes = frameFrom(a, entry.direction);
            entry.merged = true;
            found = true;
            break;
        }
    }
    if (!found) {
        // A single direction, as of a body of revolution: any frame around it.
        vectorC3d u, v;
        perpendicularFrame(a, u, v);
        axes = matrixC3x3(a, u, v);
    }
    const double explained = parallelWeight(
        axes, merged, [](const FeatureDirection &e) { return e.direction; },
        [](const FeatureDirection &e) { return double(e.weight); });
    setQuality((4.0 * explained / triData->totalArea() + alignment(axes)) / 5.0);
    return true;
}

// ---------------------------------------------------------------------------

namespace {

// Region keys ordered by x, then y, then z.
struct NormalKey
{
    vectorC3d n;
    bool operator<(const NormalKey &o) const
    {
        if (n.x != o.n.x)
            return n.x < o.n.x;
        if (n.y != o.n.y)
            return n.y < o.n.y;
        return n.z < o.n.z;
    }
};

} // namespace

bool PcaPlanarFacesRotatorStrategyC::computeRotation(const PRefPtr<PcaInternalTriDataC> &triData, matrixC3x3 &axes)
{
    setQuality(0.0);
    if (!triData)
        return false;
    QMap<NormalKey, double> regions;
    const refHandle<FEMeshPartC> mesh = triData->mesh();
    if (mesh) {
        Point3DLookupC keys;
        mesh->clearFaceMarks();
        std::vector<FEMeshFaceC *> stack;
        for (FEMeshFaceC *f = mesh->firstFace; f; f = f->next) {
            if (f->mark)
                continue;
            // The region's key: a stored normal parallel to this face's
            // (either way round), or this face's normal as a new key.
            const vectorC3d n = toDouble3(f->normal);
            vectorC3d key = n;
            if (PRefPtr<Point3DLookupResultC> hit = keys.findNearest(n, 0.01))
                key = hit->point();
            else if (PRefPtr<Point3DLookupResultC> opposite = keys.findNearest(-n, 0.01))
                key = opposite->point();
            else
                keys.addPoint(n);
            const FEMeshFloat3 k = toFloat3(key);

            // Flood over neighbours that are parallel to the key. The seed is
            // not marked: it counts once a neighbour of the region leads back.
            stack.push_back(f);
            while (!stack.empty()) {
                FEMeshFaceC *g = stack.back();
                stack.pop_back();
                for (FEMeshLoopC *loop = g->firstLoop; loop; loop = loop->next) {
                    forEachHalfEdge(loop, [&](FEMeshHalfEdgeC *he) {
                        const FEMeshHalfEdgeC *twin = he->twin();
                        FEMeshFaceC *h = twin ? twin->face() : nullptr;
                        if (!h || h->mark)
                            return;
                        const FEMeshFloat3 m = h->normal;
                        const float same = (m - k).length();
                        const float opposite = (k + m).length();
                        if (std::min(same, opposite) < 0.01f) {
                            stack.push_back(h);
                            h->mark = 1;
                            regions[NormalKey{key}] += faceArea(h);
                        }
                    });
                }
            }
        }
    }

    // The largest region, then the largest one across it (first in key
    // order among equals).
    auto largest = [&](auto accept, vectorC3d &key) {
        double best = 0.0;
        for (auto it = regions.cbegin(); it != regions.cend(); ++it) {
            if (accept(it.key().n) && it.value() > best) {
                best = it.value();
                key = it.key().n;
            }
        }
        return best;
    };
    vectorC3d a, b;
    if (!(largest([](const vectorC3d &) { return true; }, a) > 0.0))
        return false;
    if (!(largest([&](const vectorC3d &key) { return std::fabs(a.dot(key)) < 0.9; }, b) > 0.0))
        return false;
    axes = frameFrom(a, b);
    const double explained = parallelWeight(
        axes, regions.keys(), [](const NormalKey &key) { return key.n; },
        [&](const NormalKey &key) { return regions.value(key); });
    setQuality((4.0 * explained / triData->totalArea() + alignment(axes)) / 5.0);
    return true;
}
