#pragma once
// prxMetaBaseI, the interface through which code outside the proxy layer
// reaches the meta-tree node behind a meta-object script proxy (a script
// argument, an element handed to a container).

#include "TavoGeomCore/meta/metaTreeNode.h"

#include "TavoCore/mzcom/mzComBase.h"

struct prxMetaBaseI : mzIUnknown {
    MZCOM_INTERFACE(prxMetaBaseI)
    // Under the proxy's call lock: the node itself (copy 0, or no node), or a
    // new copy of the node with its following siblings that the caller owns.
    // 0.
    virtual unsigned getNode(metaTreePtrT &node, int copy) = 0;
    // Under the call lock: frees an owned node, then wraps node (copy 0) or
    // owns a copy of it. 0.
    virtual unsigned setNode(metaTreePtrT node, int copy) = 0;

protected:
    ~prxMetaBaseI() = default;
};

// The node a meta-object proxy wraps, not copied; null for any other
// object and for a proxy without node.
metaTreePtrT prxMetaNodeOf(mzIUnknown *proxy);
