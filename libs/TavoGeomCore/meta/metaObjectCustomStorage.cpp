#include "TavoGeomCore/meta/metaObjectCustomStorage.h"

#include <algorithm>
#include <functional>

namespace S = metaTreeStore;

namespace {
metaInterfaceRegistry *s_customStorageRegistry = nullptr;
}

metaInterfaceRegistry *&metaObjectCustomStorageC::registry()
{
    return s_customStorageRegistry;
}

template <class R, class F> R metaObjectCustomStorageC::dispatch(R none, F call)
{
    return metaInterfaceForward<metaObjectCustomStorageC>(registry(), this, none, call);
}

int metaObjectCustomStorageC::resolveRead(metaTreePtrT root)
{
    return dispatch(0, [root](metaObjectCustomStorageC *p) { return p->resolveRead(root); });
}

metaTreePtrT metaObjectCustomStorageC::storedCopy(metaTreePtrT root)
{
    return dispatch(metaTreePtrT(nullptr),
                    [root](metaObjectCustomStorageC *p) { return p->storedCopy(root); });
}

int metaObjectCustomStorageC::prepareWrite(metaTreePtrT root)
{
    return dispatch(0, [root](metaObjectCustomStorageC *p) { return p->prepareWrite(root); });
}

int metaObjectCustomStorageC::finishWrite(metaTreePtrT root)
{
    return dispatch(0, [root](metaObjectCustomStorageC *p) { return p->finishWrite(root); });
}

int metaObjectCustomStorageC::prepareRead(metaTreePtrT root)
{
    return dispatch(0, [root](metaObjectCustomStorageC *p) { return p->prepareRead(root); });
}

int metaObjectCustomStorageC::finishRead(metaTreePtrT root)
{
    return dispatch(0, [root](metaObjectCustomStorageC *p) { return p->finishRead(root); });
}

bool metaTreeHasCustomStorage(metaTreePtrT node, bool single)
{
    if (!node || !metaObjectCustomStorageC::registry())
        return false;
    bool found = false;
    // The walk has no early exit; once found, the rest is skipped cheaply.
    S::walkPreOrder(node, single, [&found](metaTreePtrT n, int) {
        if (!found && S::isName(n))
            found = metaInterfaceRegistry::knows(metaObjectCustomStorageC::registry(), S::text(n));
    });
    return found;
}

namespace {

// One pass: every node, children first, wrapped in one moving probe.
void runPass(metaTreePtrT node, bool single,
             const std::function<void(metaObjectCustomStorageC &)> &call)
{
    metaObjectCustomStorageC probe;
    S::walkPostOrder(node, single, [&](metaTreePtrT n) {
        probe.setNode(n, false);
        call(probe);
    });
    probe.releaseNode();
}

// The copy to write: a node whose class gives a stored copy is replaced by
// it with its whole subtree, every other node copied alone with its
// children's copies below it.
metaTreePtrT buildStoredCopy(metaTreePtrT start, bool single, metaTreePtrT root)
{
    metaObjectCustomStorageC probe;
    metaTreePtrT head = S::copyReplacing(start, single, [&](metaTreePtrT n) {
        probe.setNode(n, false);
        return probe.storedCopy(root);
    });
    probe.releaseNode();
    return head;
}

} // namespace

metaTreePtrT metaTreePrepareForWrite(metaTreePtrT node, bool single)
{
    if (!metaTreeHasCustomStorage(node, single))
        return nullptr;
    runPass(node, single, [node](metaObjectCustomStorageC &o) { o.prepareWrite(node); });
    metaTreePtrT copy = buildStoredCopy(node, single, node);
    runPass(node, single, [node](metaObjectCustomStorageC &o) { o.finishWrite(node); });
    return copy;
}

void metaTreeFinishAfterRead(metaTreePtrT node, bool single)
{
    if (!metaTreeHasCustomStorage(node, single))
        return;
    runPass(node, single, [node](metaObjectCustomStorageC &o) { o.prepareRead(node); });
    runPass(node, single, [node](metaObjectCustomStorageC &o) { o.resolveRead(node); });
    runPass(node, single, [node](metaObjectCustomStorageC &o) { o.finishRead(node); });
}

namespace {

// Pre-order search of a chain with all subtrees.
metaTreePtrT findInSubtrees(metaTreePtrT start, int64_t id)
{
    metaTreePtrT found = nullptr;
    S::walkPreOrder(start, false, [&](metaTreePtrT n, int) {
        if (!found && n->id == id)
            found = n;
    });
    return found;
}

} // namespace

metaTreePtrT metaTreeFindNodeById(metaTreePtrT start, int64_t id, metaTreePtrT excluded)
{
    metaTreePtrT chain = start;
    while (chain) {
        for (metaTreePtrT n = chain; n; n = n->next) {
            if (n->id == id)
                return n;
            if (n->firstChild && n->firstChild != excluded)
                if (metaTreePtrT found = findInSubtrees(n->firstChild, id))
                    return found;
        }
        // Widen: the parent's level, skipping the chain just searched.
        if (!chain->parent || chain->parent == excluded)
            return nullptr;
        excluded = chain;
        chain = chain->parent;
    }
    return nullptr;
}

mzComStringC keyREFTRGPTR()
{
    return mzComStringC("REFTRGPTR");
}

mzComStringC keyMOCRC()
{
    return mzComStringC("MOCRC");
}

// --- metaTreeNodeIndex ----------------------------------------------------------

void metaTreeNodeIndex::rebind(metaTreePtrT root)
{
    m_root = root;
    m_nodes.clear();
    m_order.clear();
    m_stamp = -1;
}

void metaTreeNodeIndex::refresh(bool force)
{
    if (!m_root || (!force && m_stamp != -1))
        return;
    const int generation = metaTreeGeneration();
    if (generation == m_stamp)
        return;
    m_nodes.clear();
    S::walkPreOrder(m_root, false, [this](metaTreePtrT n, int) { m_nodes.push_back(n); });
    m_order.resize(m_nodes.size());
    for (size_t i = 0; i < m_order.size(); ++i)
        m_order[i] = int(i);
    std::sort(m_order.begin(), m_order.end(), [this](int a, int b) {
        return std::less<metaTreePtrT>()(m_nodes[a], m_nodes[b]);
    });
    m_stamp = generation;
}

metaTreePtrT metaTreeNodeIndex::nodeAt(int ordinal, bool force)
{
    refresh(force);
    if (ordinal < 1 || size_t(ordinal) > m_nodes.size())
        return nullptr;
    return m_nodes[ordinal - 1];
}

int metaTreeNodeIndex::ordinalOf(metaTreePtrT node, bool force)
{
    refresh(force);
    if (!node)
        return 0;
    auto it = std::lower_bound(m_order.begin(), m_order.end(), node, [this](int i, metaTreePtrT n) {
        return std::less<metaTreePtrT>()(m_nodes[i], n);
    });
    return it != m_order.end() && m_nodes[*it] == node ? *it + 1 : 0;
}
