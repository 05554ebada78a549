#include "TavoGeomCore/meta/metaObjectRef.h"

#include <QtEndian>

namespace S = metaTreeStore;

namespace {

// The tree the calling thread's node index was last set up for.
thread_local metaTreePtrT t_currentRoot = nullptr;
thread_local metaTreeNodeIndex t_nodeIndex;

metaTreeNodeIndex &indexFor(metaTreePtrT root)
{
    if (root != t_currentRoot) {
        t_nodeIndex.rebind(root);
        t_currentRoot = root;
    }
    return t_nodeIndex;
}

typedef metaObjectInterfaceHlpT<metaObjectRefC> _i_metaObjectCustomStorageC_metaObjectRefC_hlpC;
_i_metaObjectCustomStorageC_metaObjectRefC_hlpC s_helper(&metaObjectCustomStorageC::registry(), 3);

} // namespace

mRefTargetPtrC metaObjectRefC::objREFTRGPTR()
{
    return mRefTargetPtrC(getOrAddChild(keyREFTRGPTR()), false);
}

void metaObjectRefC::setTarget(metaTreePtrT node)
{
    if (!m_node)
        return;
    uchar bytes[8];
    qToLittleEndian<qint64>(node ? node->id : 0, bytes);
    objREFTRGPTR().setData(bytes, 8, 0);
}

metaTreePtrT metaObjectRefC::target()
{
    if (!m_node)
        return nullptr;
    uchar bytes[8] = {};
    objREFTRGPTR().getData(bytes, 8);
    const qint64 id = qFromLittleEndian<qint64>(bytes);
    return id ? metaTreeFindNodeById(m_node, id, nullptr) : nullptr;
}

int metaObjectRefC::ordinal()
{
    if (!m_node)
        return 0;
    uchar bytes[4] = {};
    if (objREFTRGPTR().getData(bytes, 4) < 0)
        return 0;
    return qFromLittleEndian<qint32>(bytes);
}

int metaObjectRefC::prepareWrite(metaTreePtrT)
{
    t_currentRoot = nullptr;
    // A reference without its target child gets one now, so that the tree
    // and its written copy have the same shape and positions agree.
    if (m_node && !hasChild(keyREFTRGPTR()))
        setTarget(nullptr);
    return 1;
}

int metaObjectRefC::prepareRead(metaTreePtrT)
{
    t_currentRoot = nullptr;
    return 1;
}

metaTreePtrT metaObjectRefC::storedCopy(metaTreePtrT root)
{
    if (!m_node)
        return nullptr;
    metaTreeNodeIndex &index = indexFor(root);
    metaTreePtrT to = target();
    const int position = to ? index.ordinalOf(to) : 0;
    metaTreePtrT copy = S::deepCopy(m_node);
    uchar bytes[4];
    qToLittleEndian<qint32>(position, bytes);
    metaObjectRefC(copy, false).objREFTRGPTR().setData(bytes, 4, 0);
    return copy;
}

int metaObjectRefC::resolveRead(metaTreePtrT root)
{
    if (!m_node)
        return 0;
    metaTreeNodeIndex &index = indexFor(root);
    setTarget(index.nodeAt(ordinal()));
    return 1;
}
