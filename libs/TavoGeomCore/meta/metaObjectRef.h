#pragma once
// References between nodes of one tree ("MOREF"). In memory a reference
// names its target by the target's node id (8 bytes in its REFTRGPTR
// child); in written text by the target's 1-based pre-order position in the
// written tree (4 bytes). Writing and reading translate between the two.
// Copies keep ids, so the nearest node with the id, searched outward from
// the reference, is its target.

#include "TavoGeomCore/meta/metaObjBinData.h"
#include "TavoGeomCore/meta/metaObjectCustomStorage.h"

class metaObjectRefC : public metaObjectCustomStorageC
{
public:
    static mzComStringC classKey() { return mzComStringC("MOREF"); }
    metaObjectRefC() = default;
    metaObjectRefC(metaTreePtrT node, bool owns) : metaObjectCustomStorageC(node, owns) {}
    static metaObjectRefC newNode(bool owns) { return metaObjectRefC(metaTreeStore::newName(QStringLiteral("MOREF")), owns); }

    mRefTargetPtrC objREFTRGPTR();
    // Points the reference at node (null: no target).
    void setTarget(metaTreePtrT node);
    metaTreePtrT target();
    // The stored position; 0 when the data is in memory form.
    int ordinal();

    int resolveRead(metaTreePtrT root) override;
    metaTreePtrT storedCopy(metaTreePtrT root) override;
    int prepareWrite(metaTreePtrT root) override;
    int prepareRead(metaTreePtrT root) override;
};
