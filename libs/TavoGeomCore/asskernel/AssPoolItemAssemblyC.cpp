#include "TavoGeomCore/asskernel/AssPoolItemAssemblyC.h"

#include "TavoGeomCore/asskernel/AssItemAssemblyC.h"
#include "TavoGeomCore/asskernel/AssPoolItemAssemblyVarTabC.h"

AssPoolItemAssemblyC::AssPoolItemAssemblyC(AssItemC *definition, AssPoolItemC *parent, AssMainC *main)
    : AssPoolItemBaseAssemblyC(definition, parent, main)
{
    setVarTable(new AssPoolItemAssemblyVarTabC(this));
}

AssPoolItemAssemblyC::~AssPoolItemAssemblyC() = default;

AssItemAssemblyC *AssPoolItemAssemblyC::assemblyDefinition() const
{
    return dynamic_cast<AssItemAssemblyC *>(definition());
}
