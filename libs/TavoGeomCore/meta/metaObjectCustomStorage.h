#pragma once
// Meta objects whose stored form differs from their form in memory. Such a
// class derives from metaObjectCustomStorageC and registers under its node
// key in the custom-storage registry. Before a tree is written and after one
// is read, every node with a registered key is handed to its class:
//   before writing: prepareWrite on every node, then a copy of the tree is
//   built in which storedCopy may stand for a node, then finishWrite;
//   after reading: prepareRead, resolveRead, finishRead on every node.
// Each pass visits a node's children before the node. A tree without such
// nodes is written as it is.

#include "TavoGeomCore/meta/metaInterfaceRegistry.h"
#include "TavoGeomCore/meta/metaObject.h"

#include <vector>

class metaObjectCustomStorageC : public metaObjectC
{
public:
    metaObjectCustomStorageC() = default;
    metaObjectCustomStorageC(metaTreePtrT node, bool owns) : metaObjectC(node, owns) {}
    metaObjectCustomStorageC(const metaObjectCustomStorageC &other) = default;

    // Each inherited operation hands the call to the prototype registered
    // under the node's key and returns its result (0 or null without one).
    virtual int resolveRead(metaTreePtrT root);
    // The node to write in place of this object's node, or null.
    virtual metaTreePtrT storedCopy(metaTreePtrT root);
    virtual int prepareWrite(metaTreePtrT root);
    virtual int finishWrite(metaTreePtrT root);
    virtual int prepareRead(metaTreePtrT root);
    virtual int finishRead(metaTreePtrT root);

    // The registry of custom-storage classes.
    static metaInterfaceRegistry *&registry();

private:
    template <class R, class F> R dispatch(R none, F call);
};

// True when the node (and, unless single, its following siblings) or any
// node below holds a key of the custom-storage registry.
bool metaTreeHasCustomStorage(metaTreePtrT node, bool single);
// The copy to write in place of the node (or its chain), or null when the
// tree needs no preparation. The caller frees the copy.
metaTreePtrT metaTreePrepareForWrite(metaTreePtrT node, bool single);
// The after-reading passes over a freshly read tree.
void metaTreeFinishAfterRead(metaTreePtrT node, bool single);

// The nearest node with the id, searched outward from start: start's chain
// with the subtrees first, then one level up at a time, never the child
// chain that begins with the node the search came from.
metaTreePtrT metaTreeFindNodeById(metaTreePtrT start, int64_t id, metaTreePtrT excluded);

// The child of a reference that holds its target, and the key of checksum
// records.
mzComStringC keyREFTRGPTR();
mzComStringC keyMOCRC();

// One thread's index of the nodes of one tree in pre-order, for turning
// nodes into positions and back.
class metaTreeNodeIndex
{
public:
    void rebind(metaTreePtrT root);
    // Rebuilds when the index was never built, or (force) when the thread
    // modified a tree since.
    void refresh(bool force);
    // The node at the 1-based ordinal; null for 0 or past the end.
    metaTreePtrT nodeAt(int ordinal, bool force = false);
    // The 1-based pre-order position of the node; 0 when not in the tree.
    int ordinalOf(metaTreePtrT node, bool force = false);

private:
    std::vector<metaTreePtrT> m_nodes;
    std::vector<int> m_order; // positions into m_nodes, by ascending address
    metaTreePtrT m_root = nullptr;
    int m_stamp = -1;
};
