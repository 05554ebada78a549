#pragma once
// prxMTreeObjectC, the script object of one raw meta-tree node. Scripts use
// it to walk the token tree behind a meta object (NextNode, PrevNode,
// DownNode, ParentNode) and to read or overwrite a node's token. Every
// navigation gives a new node object; one without a node answers every
// member with false or empty results.
//
// The object does not own its node and does not keep it alive: the tree must
// outlive the script's use of the object.

#include "TavoGeomCore/meta/metaTreeNode.h"

#include "TavoCore/mzcom/proxyObject.h"

class prxMTreeObjectC : public proxyObjectC
{
public:
    explicit prxMTreeObjectC(metaTreePtrT node = nullptr);
    ~prxMTreeObjectC() override;

    const proxyClassInfoS *classTable() const override;
    static const proxyClassInfoS s_classInfo;

    metaTreePtrT node() const { return m_node; }
    void setNode(metaTreePtrT node) { m_node = node; }

private:
    metaTreePtrT m_node;
};
