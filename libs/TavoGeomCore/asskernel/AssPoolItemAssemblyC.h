#pragma once
// The pool item of an assembly definition: it has no part table of its
// own; its formulas reach the variables of its components through its
// variable table.

#include "TavoGeomCore/asskernel/AssPoolItemC.h"

class AssItemAssemblyC;

class AssPoolItemAssemblyC : public AssPoolItemBaseAssemblyC
{
public:
    AssPoolItemAssemblyC(AssItemC *definition, AssPoolItemC *parent, AssMainC *main);
    ~AssPoolItemAssemblyC() override;

    void onAttached() override {}

    // Null when the definition is not an assembly item.
    AssItemAssemblyC *assemblyDefinition() const;
};
