#pragma once
// A three-dimensional k-d tree of points: insertion descent and the nearest
// point search, shared by the point lookup and the part comparison. Nodes on
// level L split on coordinate L mod 3; a point whose coordinate is smaller
// than the node's goes left, an equal or larger one right.

#include "math/vectorC3d.h"

#include <cstddef>

struct kdTreeNode
{
    kdTreeNode *parent = nullptr;
    kdTreeNode *left = nullptr;
    kdTreeNode *right = nullptr;
    vectorC3d point;
};

struct kdTree
{
    kdTreeNode *root = nullptr;
    kdTreeNode *leftmost = nullptr;
    kdTreeNode *rightmost = nullptr;
    std::size_t count = 0;
};

// Insertion gives up below this depth: sorted input makes a chain.
constexpr int kdTreeMaxDepth = 1000;

// Coordinate k (0 x, 1 y, 2 z) of a point.
inline double kdTreeCoordinate(const vectorC3d &p, int k)
{
    return k == 0 ? p.x : (k == 1 ? p.y : p.z);
}

// Stores a copy of v below n (at depth depth; an empty tree takes it as its
// root). Returns the new node, or null when the descent would pass
// kdTreeMaxDepth and the point was not stored.
kdTreeNode *kdTreeInsert(kdTree &tree, kdTreeNode *n, const vectorC3d &v, int depth);

// The stored point nearest to q within maxDistance (inclusive), with its
// distance; null when there is none. On equal distances the node reached
// first wins: a node before its left subtree before its right subtree.
const kdTreeNode *kdTreeFindNearest(const kdTree &tree, const vectorC3d &q, double maxDistance, double &distance);

// Deletes every node below and including n.
void kdTreeDeleteSubtree(kdTreeNode *n);
