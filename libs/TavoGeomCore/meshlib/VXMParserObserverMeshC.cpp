#include "TavoGeomCore/meshlib/VXMParserObserverMeshC.h"

#include "TavoGeomCore/meshlib/FEMeshFaceInfoColorC.h"
#include "TavoGeomCore/meshlib/FEMeshLog.h"
#include "TavoGeomCore/meshlib/FEMeshThreadLineC.h"

#include <QSet>

#include <utility>

namespace {

// Tolerance of the points of a VXM part: its coordinates were written in
// single precision.
constexpr double VxmTolerance = 1e-5;

using VertexPair = std::pair<quintptr, quintptr>;

VertexPair unordered(const FEMeshVertexC *a, const FEMeshVertexC *b)
{
    const quintptr x = quintptr(a);
    const quintptr y = quintptr(b);
    return x < y ? VertexPair(x, y) : VertexPair(y, x);
}

} // namespace

VXMParserObserverMeshC::VXMParserObserverMeshC(FEDisplayAssemblyC *target, int skipOptimize)
    : m_target(target), m_skipOptimize(skipOptimize)
{
}

VXMParserObserverMeshC::~VXMParserObserverMeshC()
{
    if (!m_pending.isEmpty()) {
        FEMESH_LOG(FEMeshLog::Warn, QStringLiteral("%1 instance(s) of the VXM model name a part that it does not have")
                                        .arg(m_pending.size()));
    }
}

void VXMParserObserverMeshC::beginPart()
{
    m_part = new FEDisplayPartC;
    m_part->tolerance = VxmTolerance;
    m_part->vertexHash.setMergeTolerance(VxmTolerance);
}

void VXMParserObserverMeshC::endPart()
{
    if (!m_part || !m_target)
        return;
    m_target->parts.append(m_part);

    // Instances that were waiting for this part.
    const int partNumber = int(m_target->parts.size()) - 1;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it->partNumber == partNumber) {
            m_target->instances.append(
                new FEDisplayInstanceC(partNumber, m_part.data(), it->placement, it->explodedPlacement));
            it = m_pending.erase(it);
        } else {
            ++it;
        }
    }
}

void VXMParserObserverMeshC::addTriangle(const vectorC3d &a, const vectorC3d &b, const vectorC3d &c,
                                         const PColor *color)
{
    if (!m_part)
        return;
    const FEMeshFaceC *before = m_part->lastFace;
    m_part->addTriangle(a, b, c);
    // Only the face this triangle made takes its colour.
    if (color && m_part->lastFace && m_part->lastFace != before)
        m_part->lastFace->faceInfo = new FEMeshFaceInfoColorC(*color);
    m_part->currentFace = nullptr;
}

void VXMParserObserverMeshC::setName(const QString &name)
{
    if (m_part)
        m_part->name = name;
}

void VXMParserObserverMeshC::setId(const QString &id)
{
    if (m_part)
        m_part->id = id;
}

void VXMParserObserverMeshC::setColor(const PColor &color)
{
    if (m_part)
        m_part->color = color;
}

void VXMParserObserverMeshC::addThreadLine(const matrixC4x4 &placement, double length, double diameter,
                                           double diameter2, bool kindFlag, double, double, double pitch,
                                           double radius1, double radius2)
{
    // The line runs from the placement's origin over its length.
    if (m_part) {
        m_part->threadLines.append(
            new FEMeshThreadLineC(placement, length, diameter, diameter2, kindFlag, 0, length, pitch, radius1, radius2));
    }
}

void VXMParserObserverMeshC::addLabels(const vectorC3d &position, const QList<vectorC3d> &points,
                                       const QHash<QString, QString> &firstTexts,
                                       const QHash<QString, QString> &secondTexts)
{
    if (!m_part)
        return;
    FEMeshLabelC label;
    label.firstTexts = firstTexts;
    label.secondTexts = secondTexts;
    label.position = position;
    label.points = points;
    m_part->addLabel(label);
}

void VXMParserObserverMeshC::addAttribute(const QString &name, const QString &value)
{
    if (m_part)
        m_part->setAttribute(name, value);
}

void VXMParserObserverMeshC::setFeatureEdges(const QList<int> &indices, const QList<vectorC3d> &points)
{
    if (!m_part)
        return;
    FEDisplayPartC *part = m_part.data();

    // The listed pairs are the part's feature lines, and the only sharp
    // edges. An odd list is no list of pairs: the construction's flags stay.
    if (indices.size() % 2 == 0) {
        for (FEMeshEdgeC *e = part->firstEdge; e; e = e->next)
            e->smooth = true;
        QSet<VertexPair> sharp;
        sharp.reserve(indices.size() / 2);
        const qsizetype pointCount = points.size();
        for (qsizetype k = 0; k + 1 < indices.size(); k += 2) {
            const int i = indices.at(k);
            const int j = indices.at(k + 1);
            if (i < 0 || i >= pointCount || j < 0 || j >= pointCount)
                continue;
            const FEMeshVertexC *vi = part->vertexHash.findVertex(toFloat3(points.at(i)));
            const FEMeshVertexC *vj = part->vertexHash.findVertex(toFloat3(points.at(j)));
            if (vi && vj)
                sharp.insert(unordered(vi, vj));
        }
        if (!sharp.isEmpty()) {
            for (FEMeshEdgeC *e = part->firstEdge; e; e = e->next) {
                if (e->he1 && e->he2 && sharp.contains(unordered(e->he1->vertex, e->he2->vertex)))
                    e->smooth = false;
            }
        }
    }

    part->correctFaceNormals();
    if (m_skipOptimize == 0) {
        part->optimize(-1);
        part->computeSmoothNormals();
    }
}

void VXMParserObserverMeshC::addInstance(int partNumber, const matrixC4x4 &placement,
                                         const matrixC4x4 &explodedPlacement)
{
    if (!m_target)
        return;
    if (partNumber < 0) {
        FEMESH_LOG(FEMeshLog::Warn,
                   QStringLiteral("VXM instance of part %1 dropped: no such part").arg(partNumber));
        return;
    }
    if (partNumber >= m_target->parts.size()) {
        m_pending.append({partNumber, placement, explodedPlacement});
        return;
    }
    m_target->instances.append(new FEDisplayInstanceC(partNumber, m_target->parts.at(partNumber).data(), placement,
                                                      explodedPlacement));
}

void VXMParserObserverMeshC::setUnitFactor(double factor)
{
    if (m_part)
        m_part->unitFactor = factor;
}

bool VXMParserObserverMeshC::mergeInstances(FEMeshPartC *target) const
{
    if (!m_target || !target || m_target->instances.isEmpty())
        return false;
    const QList<FEDisplayInstanceC *> &instances = m_target->instances;
    target->unitFactor = instances.first()->part->unitFactor;
    if (instances.size() == 1) {
        target->addMesh(instances.first()->part);
        target->transform(instances.first()->currentPlacement());
        return true;
    }
    for (const FEDisplayInstanceC *instance : instances) {
        FEMeshPartC placed;
        placed.addMesh(instance->part);
        placed.transform(instance->currentPlacement());
        target->addMesh(&placed);
    }
    return true;
}
