#include "math/kdTree.h"

#include <algorithm>
#include <vector>

namespace {

kdTreeNode *attach(kdTree &tree, kdTreeNode *parent, const vectorC3d &v, bool left)
{
    kdTreeNode *node = new kdTreeNode;
    node->parent = parent;
    node->point = v;
    ++tree.count;
    if (left) {
        parent->left = node;
        if (tree.leftmost == parent)
            tree.leftmost = node;
    } else {
        parent->right = node;
        if (tree.rightmost == parent)
            tree.rightmost = node;
    }
    return node;
}

// The search region: a low and a high bound per coordinate.
struct Region
{
    double low[3];
    double high[3];

    bool reachable(const vectorC3d &q, double d) const
    {
        for (int k = 0; k < 3; ++k) {
            const double c = kdTreeCoordinate(q, k);
            if (c < low[k] - d || c > high[k] + d)
                return false;
        }
        return true;
    }
};

const kdTreeNode *searchSubtree(const kdTreeNode *n, int depth, const Region &region, const vectorC3d &q,
                                double bound, double &bestDistance)
{
    const kdTreeNode *best = n;
    bestDistance = n->point.distance(q);
    bound = std::min(bound, bestDistance);
    const int axis = depth % 3;
    const double split = kdTreeCoordinate(n->point, axis);

    // Left holds smaller coordinates on the axis, right equal or larger ones.
    // The side of q is searched first, so that the bound shrinks early and
    // the other side is mostly pruned. Ties still go by the order node, left,
    // right: a left result equal to the right one wins.
    bool bestIsRight = false;
    auto visit = [&](const kdTreeNode *child, bool leftSide) {
        if (!child)
            return;
        Region r = region;
        (leftSide ? r.high : r.low)[axis] = split;
        if (!r.reachable(q, bound))
            return;
        double d;
        const kdTreeNode *c = searchSubtree(child, depth + 1, r, q, bound, d);
        if (d < bestDistance || (leftSide && bestIsRight && d == bestDistance)) {
            best = c;
            bestDistance = d;
            bestIsRight = !leftSide;
        }
        bound = std::min(bound, bestDistance);
    };
    if (kdTreeCoordinate(q, axis) < split) {
        visit(n->left, true);
        visit(n->right, false);
    } else {
        visit(n->right, false);
        visit(n->left, true);
    }
    return best;
}

} // namespace

kdTreeNode *kdTreeInsert(kdTree &tree, kdTreeNode *n, const vectorC3d &v, int depth)
{
    if (!tree.root) {
        kdTreeNode *node = new kdTreeNode;
        node->point = v;
        tree.root = tree.leftmost = tree.rightmost = node;
        tree.count = 1;
        return node;
    }
    // Iterative descent: the depth bound keeps the later searches' recursion
    // short.
    for (; depth <= kdTreeMaxDepth; ++depth) {
        const int axis = depth % 3;
        if (kdTreeCoordinate(n->point, axis) > kdTreeCoordinate(v, axis)) {
            if (!n->left)
                return attach(tree, n, v, true);
            n = n->left;
        } else {
            if (!n->right)
                return attach(tree, n, v, false);
            n = n->right;
        }
    }
    return nullptr;
}

const kdTreeNode *kdTreeFindNearest(const kdTree &tree, const vectorC3d &q, double maxDistance, double &distance)
{
    distance = maxDistance;
    if (!tree.root)
        return nullptr;
    Region region;
    for (int k = 0; k < 3; ++k)
        region.low[k] = region.high[k] = kdTreeCoordinate(q, k);
    double d;
    const kdTreeNode *best = searchSubtree(tree.root, 0, region, q, maxDistance, d);
    if (d > maxDistance)
        return nullptr;
    distance = d;
    return best;
}

void kdTreeDeleteSubtree(kdTreeNode *n)
{
    std::vector<kdTreeNode *> pending;
    if (n)
        pending.push_back(n);
    while (!pending.empty()) {
        kdTreeNode *node = pending.back();
        pending.pop_back();
        if (node->left)
            pending.push_back(node->left);
        if (node->right)
            pending.push_back(node->right);
        delete node;
    }
}
