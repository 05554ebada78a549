#include "TavoGeomCore/meshlib/PcaFEMeshWrapperC.h"

#include "TavoGeomCore/meshlib/FEMeshPartC.h"
#include "TavoGeomCore/meshlib/FEMeshTriangleCollectorC.h"
#include "TavoGeomCore/meshlib/FeatureRecognition.h"

class PcaFEMeshWrapperCPrivate : public PPrivateData<PcaFEMeshWrapperC>
{
public:
    explicit PcaFEMeshWrapperCPrivate(PcaFEMeshWrapperC *owner) : PPrivateData<PcaFEMeshWrapperC>(owner) {}

    refHandle<FEMeshPartC> mesh;
    FEMeshFaceC *cursor = nullptr;
    // Nothing sets it; sources with a ready recognition are other wrappers.
    PRefPtr<FeatureRecognition> featureRecognition;
};

PcaFEMeshWrapperC::PcaFEMeshWrapperC(const refHandle<FEMeshPartC> &mesh, bool copy)
    : d(new PcaFEMeshWrapperCPrivate(this))
{
    if (!copy) {
        d->mesh = mesh;
    } else {
        // The faces in placed coordinates, as triangles.
        d->mesh = new FEMeshPartC;
        if (mesh) {
            FEMeshTriangleCollectorC collector(16384);
            mesh->triangulateToCollector(&collector);
            const matrixC4x4 placement = mesh->placement;
            for (const FEMeshTriangleC *t : collector.triangles()) {
                d->mesh->addTriangle(placement.transformPoint(t->positions[0]->point()),
                                     placement.transformPoint(t->positions[1]->point()),
                                     placement.transformPoint(t->positions[2]->point()));
            }
        }
    }
    reset();
}

PcaFEMeshWrapperC::~PcaFEMeshWrapperC()
{
    delete d;
}

bool PcaFEMeshWrapperC::hasNextTriangle()
{
    return d->cursor != nullptr;
}

bool PcaFEMeshWrapperC::nextTriangle(vectorC3d &p1, vectorC3d &p2, vectorC3d &p3)
{
    FEMeshFaceC *face = d->cursor;
    if (!face)
        return false;
    d->cursor = face->next;
    const FEMeshLoopC *loop = face->firstLoop;
    const FEMeshHalfEdgeC *h = loop ? loop->halfEdge : nullptr;
    if (!h || !h->prev || !h->next || !h->vertex || !h->prev->vertex || !h->next->vertex)
        return false;
    p1 = h->vertex->point();
    p2 = h->prev->vertex->point();
    p3 = h->next->vertex->point();
    return true;
}

void PcaFEMeshWrapperC::reset()
{
    if (d->mesh)
        d->cursor = d->mesh->firstFace;
}

bool PcaFEMeshWrapperC::addTriangle(const vectorC3d &p1, const vectorC3d &p2, const vectorC3d &p3)
{
    if (!d->mesh)
        return false;
    const int before = d->mesh->faceCount();
    d->mesh->addTriangle(p1, p2, p3);
    reset();
    return d->mesh->faceCount() > before;
}

refHandle<FEMeshPartC> PcaFEMeshWrapperC::mesh() const
{
    return d->mesh;
}

PRefPtr<FeatureRecognition> PcaFEMeshWrapperC::featureRecognition() const
{
    return d->featureRecognition;
}
