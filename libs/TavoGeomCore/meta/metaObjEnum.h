#pragma once
// metaObjEnumC walks the children of one node and keeps walking correctly
// while the walk changes the tree on the same thread: it notices changes by
// the thread's modification counter and resynchronises, so that every child
// present is visited once and none twice. Children are recognised by their
// serial: a node moved away and back counts as visited, a copy as new.
//
// A walk reads:
//     for (metaObjEnumC e = object.childEnum(); e.isValid(); ) {
//         use(e.current());
//         if (!e.next())
//             break;
//     }

#include "TavoGeomCore/meta/metaTreeNode.h"

#include "TavoCore/mzcom/mzComString.h"

class metaObjEnumCPrivate;

class metaObjEnumC
{
public:
    metaObjEnumC();
    // Starts a walk at first (normally a first child). With noResync set the
    // walk follows the sibling links as it finds them.
    metaObjEnumC(metaTreePtrT first, bool noResync);
    // A new walk from other's current child; the visited set is not copied.
    metaObjEnumC(const metaObjEnumC &other);
    metaObjEnumC(const metaObjEnumC &other, bool noResync);
    ~metaObjEnumC();

    metaObjEnumC &operator=(const metaObjEnumC &other);

    // A new walk from the parent's first child.
    void reset();
    // Moves to the next unvisited child; 0 when there is none (current stays).
    int next();
    metaTreePtrT current();
    int isValid();
    int isKey(const mzComStringC &key);

private:
    metaObjEnumCPrivate *d;
};
