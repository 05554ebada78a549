#include "math/Point3DLookupC.h"
#include "math/kdTree.h"

#include "mathTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(Point3DLookupC, NearestWithinDistance)
{
    Point3DLookupC set;
    EXPECT_FALSE(set.findNearest({0, 0, 0}, 1e9));

    set.addPoint({1, 0, 0});
    PRefPtr<Point3DLookupResultC> r = set.findNearest({1, 0.005, 0}, 0.01);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->point(), vectorC3d(1, 0, 0));
    EXPECT_NEAR(r->distance(), 0.005, 1e-15);
    EXPECT_FALSE(set.findNearest({-1, 0, 0}, 0.01));
    // Exactly at the maximum distance counts.
    r = set.findNearest({1, 0.5, 0}, 0.5);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->distance(), 0.5);

    set.addPoint({1, 0, 0}); // stored twice
    EXPECT_EQ(set.count(), 2);
    EXPECT_TRUE(set.findNearest({1, 0, 0}, 0.0));
}

TEST(Point3DLookupC, AgreesWithBruteForce)
{
    // A pseudo-random cloud; every query compared with a linear scan.
    QList<vectorC3d> points;
    Point3DLookupC set;
    unsigned s = 12345;
    auto next = [&s] {
        s = s * 1103515245u + 12345u;
        return double((s >> 8) % 10000) / 1000.0 - 5.0;
    };
    for (int i = 0; i < 2000; ++i) {
        const vectorC3d p(next(), next(), next());
        points.append(p);
        set.addPoint(p);
    }
    for (int i = 0; i < 300; ++i) {
        const vectorC3d q(next(), next(), next());
        const double maxDistance = (i % 3) * 0.4;
        double best = maxDistance;
        bool any = false;
        for (const vectorC3d &p : points) {
            const double d = p.distance(q);
            if (d <= best) {
                best = d;
                any = true;
            }
        }
        const PRefPtr<Point3DLookupResultC> r = set.findNearest(q, maxDistance);
        ASSERT_EQ(bool(r), any) << i;
        if (r) {
            EXPECT_DOUBLE_EQ(r->distance(), best);
        }
    }
}

TEST(Point3DLookupC, SortedInputBeyondTheDepthLimitIsKept)
{
    // Sorted along a line the tree degenerates into a chain; points past its
    // depth limit must still be found.
    Point3DLookupC set;
    const int n = kdTreeMaxDepth + 200;
    for (int i = 0; i < n; ++i)
        set.addPoint({double(i), double(i), double(i)});
    EXPECT_EQ(set.count(), n);
    for (int i : {0, 500, kdTreeMaxDepth + 1, kdTreeMaxDepth + 2, n - 1}) {
        const PRefPtr<Point3DLookupResultC> r = set.findNearest({double(i), double(i), i + 0.001}, 0.01);
        ASSERT_TRUE(r) << i;
        EXPECT_EQ(r->point(), vectorC3d(i, i, i));
    }

    kdTree tree;
    for (int i = 0; i < n; ++i)
        kdTreeInsert(tree, tree.root, {double(i), 0, 0}, 0);
    EXPECT_EQ(tree.count, std::size_t(kdTreeMaxDepth + 2)); // depths 0 to 1001
    EXPECT_EQ(tree.leftmost, tree.root);
    EXPECT_EQ(tree.rightmost->point, vectorC3d(kdTreeMaxDepth + 1, 0, 0));
    kdTreeDeleteSubtree(tree.root);
}

// Equal distances: the node found is the first of the nearest in the order
// node, left subtree, right subtree, whichever side the search visits first.
TEST(kdTree, TiesGoToTheFirstNodeInTreeOrder)
{
    kdTree tree;
    unsigned s = 777;
    auto next = [&s](int range) {
        s = s * 1103515245u + 12345u;
        return double((s >> 8) % unsigned(range));
    };
    for (int i = 0; i < 3000; ++i)
        kdTreeInsert(tree, tree.root, vectorC3d(next(12), next(12), next(12)), 0);

    auto firstNearestInOrder = [&tree](const vectorC3d &q, double maxDistance) {
        const kdTreeNode *best = nullptr;
        double bestDistance = maxDistance;
        std::vector<const kdTreeNode *> pending{tree.root};
        while (!pending.empty()) {
            const kdTreeNode *n = pending.back();
            pending.pop_back();
            const double d = n->point.distance(q);
            if (d < bestDistance || (!best && d <= bestDistance)) {
                best = n;
                bestDistance = d;
            }
            if (n->right)
                pending.push_back(n->right);
            if (n->left)
                pending.push_back(n->left);
        }
        return best;
    };
    for (int i = 0; i < 500; ++i) {
        // Half steps put many stored points at the same distance.
        const vectorC3d q(next(24) / 2.0, next(24) / 2.0, next(24) / 2.0);
        const double maxDistance = i % 4 == 0 ? 0.9 : 100.0;
        double distance = -1;
        const kdTreeNode *found = kdTreeFindNearest(tree, q, maxDistance, distance);
        ASSERT_EQ(found, firstNearestInOrder(q, maxDistance)) << i;
    }
    kdTreeDeleteSubtree(tree.root);
}
