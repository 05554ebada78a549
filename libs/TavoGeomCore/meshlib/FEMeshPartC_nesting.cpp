// Point-in-loop test and the split of faces whose loops describe several
// separate regions.

#include "TavoGeomCore/meshlib/FEMeshPartC.h"

#include "math/relations2d.h"

#include <QVarLengthArray>

#include <vector>

int FEMeshPartC::pointInLoop(const FEMeshFloat3 &normal, const FEMeshLoopC *loop, const FEMeshFloat3 &point) const
{
    if (!loop || !loop->halfEdge)
        return 2;
    // Work in the coordinate plane on which the loop projects best.
    const int axis = dominantAxis(toDouble3(normal));
    QVarLengthArray<vectorC2d, 64> polygon;
    double minX = 1e300;
    double maxX = -1e300;
    const FEMeshHalfEdgeC *he = loop->halfEdge;
    do {
        const vectorC2d p = dropAxis(he->vertex->point(), axis);
        polygon.append(p);
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        he = he->next;
    } while (he && he != loop->halfEdge);
    return pointInPolygon(polygon.constData(), int(polygon.size()), dropAxis(toDouble3(point), axis), minX, maxX,
                          0.0001);
}

namespace {

// A node of the nesting tree of one face's loops: its children are the loops
// that lie inside its loop.
struct LoopNode {
    LoopNode *nextSibling = nullptr;
    LoopNode *firstChild = nullptr;
    FEMeshLoopC *loop = nullptr;
};

} // namespace

void FEMeshPartC::splitFacesByLoopNesting()
{
    std::vector<LoopNode> nodes;
    FEMeshFaceC *const last = lastFace;
    for (FEMeshFaceC *face = firstFace; face; face = face->next) {
        if (face->firstLoop && face->firstLoop->next) {
            nodes.assign(std::size_t(face->loopCount()), LoopNode());
            auto firstPoint = [](const FEMeshLoopC *loop) {
                return loop->halfEdge && loop->halfEdge->vertex ? loop->halfEdge->vertex->position : FEMeshFloat3();
            };
            auto strictlyInside = [&](const FEMeshLoopC *inner, const FEMeshLoopC *outer) {
                return inner->halfEdge && pointInLoop(face->normal, outer, firstPoint(inner)) == 0;
            };

            // Build the tree loop by loop.
            LoopNode *top = nullptr;
            std::size_t used = 0;
            for (FEMeshLoopC *loop = face->firstLoop; loop; loop = loop->next) {
                LoopNode *node = &nodes[used++];
                node->loop = loop;
                LoopNode **list = &top;
                for (;;) {
                    LoopNode *container = nullptr;
                    for (LoopNode *sibling = *list; sibling; sibling = sibling->nextSibling) {
                        if (strictlyInside(loop, sibling->loop)) {
                            container = sibling;
                            break;
                        }
                    }
                    if (!container)
                        break;
                    list = &container->firstChild;
                }
                // Siblings inside the new loop become its children.
                for (LoopNode **link = list; *link;) {
                    LoopNode *sibling = *link;
                    if (strictlyInside(sibling->loop, loop)) {
                        *link = sibling->nextSibling;
                        sibling->nextSibling = node->firstChild;
                        node->firstChild = sibling;
                    } else {
                        link = &sibling->nextSibling;
                    }
                }
                node->nextSibling = *list;
                *list = node;
            }

            // Outer levels and hole levels alternate down the tree. The first
            // outer loop stays with the face; every other one becomes a new
            // face with its holes.
            bool firstOuterMet = false;
            struct Step {
                LoopNode *node;
                bool outer;
            };
            // Depth first, in loop order: a node, then its subtree, then its
            // next sibling.
            std::vector<Step> pending{{top, true}};
            while (!pending.empty()) {
                const Step step = pending.back();
                pending.pop_back();
                LoopNode *node = step.node;
                if (!node)
                    continue;
                pending.push_back({node->nextSibling, step.outer});
                if (step.outer) {
                    if (!firstOuterMet) {
                        firstOuterMet = true;
                        if (face->firstLoop != node->loop) {
                            detachLoop(node->loop);
                            node->loop->face = face;
                            node->loop->next = face->firstLoop;
                            face->firstLoop = node->loop;
                            if (!face->lastLoop)
                                face->lastLoop = node->loop;
                        }
                    } else {
                        FEMeshFaceC *split = newFace();
                        split->faceInfo = face->faceInfo;
                        split->normal = face->normal;
                        split->surfaceId = face->surfaceId;
                        split->id = 0;
                        appendFace(split);
                        detachLoop(node->loop);
                        appendLoop(split, node->loop);
                        for (LoopNode *hole = node->firstChild; hole; hole = hole->nextSibling) {
                            detachLoop(hole->loop);
                            appendLoop(split, hole->loop);
                        }
                    }
                }
                pending.push_back({node->firstChild, !step.outer});
            }
        }
        if (face == last)
            break;
    }
}
