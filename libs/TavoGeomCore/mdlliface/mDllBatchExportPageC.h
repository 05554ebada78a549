#pragma once
// The system's own option page for batch exports, and the process-wide
// registry of built-in pages from which scripts add such pages to page lists
// by their identifier.

#include "TavoGeomCore/mdlliface/mDllIfaceOptionPageC.h"

class mDllBatchExportPageC : public mDllIfaceOptionPageC
{
public:
    // A new OPTPAGE node that the page owns, filled with the defaults.
    mDllBatchExportPageC();
    // Wraps the node and fills the defaults unless it already has an ID.
    mDllBatchExportPageC(metaTreePtrT node, bool owns);

    static const char *pageId() { return "OPTPAGEBATCHEXPORT"; }

private:
    void fillDefaults();
};

// Appends the page to the registry: a copy when the handle owns its node,
// else the node itself, which must then live as long as the registry.
void registerBuiltinOptionPage(const mDllIfaceOptionPageC &page);
// A page owning a copy of the first registered page whose ID equals id
// exactly (case included); a page without node when there is none.
mDllIfaceOptionPageC findBuiltinOptionPage(const QString &id);
