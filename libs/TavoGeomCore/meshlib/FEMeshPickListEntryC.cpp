#include "TavoGeomCore/meshlib/FEMeshPickListEntryC.h"

#include <algorithm>

void insertPickEntry(FEMeshPickList &list, FEMeshPickListEntryC *entry)
{
    const auto at = std::lower_bound(list.begin(), list.end(), entry->distance,
                                     [](const FEMeshPickListEntryC *e, double d) { return e->distance < d; });
    list.insert(at, entry);
}
