// Orientation of a part's components and its smooth corner normals.

#include "TavoGeomCore/meshlib/FEMeshLog.h"
#include "TavoGeomCore/meshlib/FEMeshPartC.h"

#include <unordered_set>
#include <vector>

namespace {

// "Seen in this component" for entities with ids: a stamp per id, with a
// hash set for entities whose id lies outside the counters' range.
class ComponentStamps
{
public:
    explicit ComponentStamps(int idLimit) : m_stamps(std::size_t(idLimit > 0 ? idLimit : 1), 0) {}

    void beginComponent(int component)
    {
        m_component = component;
        m_extra.clear();
    }

    // True the first time the entity is met in the current component.
    bool insert(int id, const void *entity)
    {
        if (id > 0 && std::size_t(id) < m_stamps.size()) {
            if (m_stamps[id] == m_component)
                return false;
            m_stamps[id] = m_component;
            return true;
        }
        return m_extra.insert(entity).second;
    }

private:
    std::vector<int> m_stamps;
    std::unordered_set<const void *> m_extra;
    int m_component = 0;
};

bool greaterPosition(const FEMeshFloat3 &a, const FEMeshFloat3 &b)
{
    if (double(a.x) != double(b.x))
        return double(a.x) > double(b.x);
    if (double(a.y) != double(b.y))
        return double(a.y) > double(b.y);
    return double(a.z) > double(b.z);
}

} // namespace

bool FEMeshPartC::correctFaceNormals()
{
    if (firstFace && lastFace->id > 0) {
        ComponentStamps vertexStamps(nextVertexId);
        ComponentStamps edgeStamps(nextEdgeId);
        std::vector<FEMeshFaceC *> stack;
        std::vector<FEMeshFaceC *> faces;
        int component = 0;

        // The face marks serve as the set of visited faces.
        clearFaceMarks();
        for (FEMeshFaceC *start = firstFace; start; start = start->next) {
            if (start->mark)
                continue;
            ++component;
            vertexStamps.beginComponent(component);
            edgeStamps.beginComponent(component);
            faces.clear();
            long long vertexCount = 0;
            long long edgeCount = 0;
            FEMeshVertexC *maximal = nullptr;

            start->mark = 1;
            faces.push_back(start);
            stack.push_back(start);
            while (!stack.empty()) {
                FEMeshFaceC *g = stack.back();
                stack.pop_back();
                for (FEMeshLoopC *l = g->firstLoop; l; l = l->next) {
                    forEachHalfEdge(l, [&](FEMeshHalfEdgeC *h) {
                        if (h->edge && edgeStamps.insert(h->edge->id, h->edge))
                            ++edgeCount;
                        FEMeshHalfEdgeC *t = h->twin();
                        FEMeshFaceC *n = t ? t->face() : nullptr;
                        if (n && !n->mark) {
                            n->mark = 1;
                            faces.push_back(n);
                            stack.push_back(n);
                        }
                        if (FEMeshVertexC *v = h->vertex) {
                            if (vertexStamps.insert(v->id, v)) {
                                ++vertexCount;
                                if (!maximal || greaterPosition(v->position, maximal->position))
                                    maximal = v;
                            }
                        }
                    });
                }
            }

            const long long euler = vertexCount - edgeCount + (long long)faces.size();
            if (euler % 2 != 0) {
                FEMESH_LOG(FEMeshLog::Warn,
                           QStringLiteral("A component in this mesh has an odd Euler characteristic. "
                                          "Probably the mesh is defect"));
                continue;
            }
            if (!maximal) {
                FEMESH_LOG(FEMeshLog::Warn, QStringLiteral("Could not find maximal vertex"));
                continue;
            }

            // At the vertex with the largest x the outward normal cannot point
            // towards -x: the face there whose normal is closest to the x axis
            // decides for the whole component.
            QVarLengthArray<FEMeshFaceC *, 16> around;
            for (FEMeshEdgeC *e : maximal->edges) {
                for (FEMeshHalfEdgeC *h : {e->he1, e->he2}) {
                    FEMeshFaceC *f = h ? h->face() : nullptr;
                    if (f && !around.contains(f))
                        around.append(f);
                }
            }
            if (around.size() <= 2)
                continue;
            double bestOffAxis = 2.0;
            double nx = 0.0;
            for (FEMeshFaceC *f : around) {
                const vectorC3d n = toDouble3(f->normal);
                if (n.length() < 1e-8)
                    continue;
                const double offAxis = n.y * n.y + n.z * n.z;
                if (offAxis < bestOffAxis) {
                    bestOffAxis = offAxis;
                    nx = n.x;
                }
            }
            if (nx < 0) {
                FEMESH_LOG(FEMeshLog::Debug,
                           QStringLiteral("Flipping normal vectors for connected component %1").arg(component));
                for (FEMeshFaceC *f : faces)
                    flipFace(f);
            } else {
                FEMESH_LOG(FEMeshLog::Debug,
                           QStringLiteral("Normal vectors correct for connected component %1").arg(component));
            }
        }
        clearFaceMarks();
    }
    computeSmoothNormals();
    return true;
}

void FEMeshPartC::computeSmoothNormals()
{
    // A corner's normal is the plain mean of the face normals of its fan: the
    // faces around its vertex that are joined to its face through smooth
    // edges, from the first one met turning back from the corner to the last
    // one met turning forward. All corners of a fan share the result, so each
    // fan is walked once: forward from its first unvisited corner (a fan that
    // closes smoothly around the vertex ends there), then backward from it.
    for (FEMeshFaceC *f = firstFace; f; f = f->next) {
        for (FEMeshLoopC *l = f->firstLoop; l; l = l->next)
            forEachHalfEdge(l, [](FEMeshHalfEdgeC *h) { h->mark = 0; });
    }

    // Fans never hold more half-edges than the part; the bound only guards
    // against a damaged structure.
    const std::size_t maxSteps = m_halfEdgePool.liveCount() + 1;
    QVarLengthArray<FEMeshHalfEdgeC *, 32> fan;
    auto addFace = [](vectorC3d &sum, const FEMeshHalfEdgeC *corner) {
        if (const FEMeshFaceC *face = corner->face())
            sum += toDouble3(face->normal);
    };
    for (FEMeshFaceC *f = firstFace; f; f = f->next) {
        for (FEMeshLoopC *l = f->firstLoop; l; l = l->next) {
            FEMeshHalfEdgeC *h = l->halfEdge;
            if (!h)
                break;
            do {
                if (h->mark) {
                    h = h->next;
                    continue;
                }
                fan.clear();
                vectorC3d sum;
                // Forward across smooth edges; the face at which a sharp edge
                // or a border is met still belongs to the fan.
                bool closed = false;
                FEMeshHalfEdgeC *s = h;
                for (std::size_t step = 0; step < maxSteps; ++step) {
                    fan.append(s);
                    addFace(sum, s);
                    FEMeshHalfEdgeC *t = s->edge && s->edge->smooth ? s->twin() : nullptr;
                    if (!t || !t->next)
                        break;
                    s = t->next;
                    if (s == h) {
                        closed = true;
                        break;
                    }
                }
                // Backward across smooth edges to the fan's first corner.
                if (!closed) {
                    FEMeshHalfEdgeC *r = h;
                    for (std::size_t step = 0; step < maxSteps; ++step) {
                        FEMeshHalfEdgeC *p = r->prev;
                        if (!p || !p->edge || !p->edge->smooth)
                            break;
                        FEMeshHalfEdgeC *t = p->twin();
                        if (!t || t == h)
                            break;
                        r = t;
                        fan.append(r);
                        addFace(sum, r);
                    }
                }
                const FEMeshFloat3 normal = toFloat3(sum / double(fan.size()));
                for (FEMeshHalfEdgeC *corner : fan) {
                    corner->normal = normal;
                    corner->mark = 1;
                }
                h = h->next;
            } while (h && h != l->halfEdge);
        }
    }
}

void FEMeshPartC::invertFaces()
{
    for (FEMeshFaceC *f = firstFace; f; f = f->next)
        flipFace(f);
    computeSmoothNormals();
}
