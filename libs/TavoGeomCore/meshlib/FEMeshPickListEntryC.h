#pragma once
// One hit of a pick along a view ray, and the sorted list that collects them.

#include "TavoGeomCore/meshlib/FEMeshEntities.h"

#include <QList>

class FEMeshPickListEntryC
{
public:
    FEMeshPickListEntryC(FEMeshPickableEntityC *hit, const FEMeshFloat3 &hitPoint, double hitDistance)
        : entity(hit), point(hitPoint), distance(hitDistance)
    {
    }

    // The vertex, edge or face hit.
    FEMeshPickableEntityC *entity;
    FEMeshFloat3 point;
    // From the start of the pick line.
    double distance;
};

// A pick list owns its entries and is sorted by ascending distance.
using FEMeshPickList = QList<FEMeshPickListEntryC *>;

// Inserts the entry in front of the first one that is not nearer, so entries
// of equal distance come newest first.
void insertPickEntry(FEMeshPickList &list, FEMeshPickListEntryC *entry);
