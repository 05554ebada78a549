#include "TavoGeomCore/asskernel/AssItemAssemblyC.h"

#include "TavoGeomCore/asskernel/AssItemDummyVarTabC.h"
#include "TavoGeomCore/asskernel/AssVariableSharingTableC.h"

AssItemAssemblyC::AssItemAssemblyC(AssMainC *main, AssItemC *parent, const QString &displayName,
                                   const QString &itemName)
    : AssItemBaseAssemblyC(main, parent, displayName, itemName),
      m_variableSharing(new AssVariableSharingTableC(this))
{
    setItemKind(KindConfigurationAssembly);
    setVariableTable(new AssItemAssemblyDummyVarTabC(this));
}

AssItemAssemblyC::~AssItemAssemblyC()
{
    deleteChildren();
    setVariableTable(nullptr);
}

double AssItemAssemblyC::unitBase() const
{
    const double first = childCount() > 0 ? childAt(0)->unitBase() : 0.0;
    return first > 0 ? first : 1.0;
}

AssVariableSharingTableC *AssItemAssemblyC::variableSharing() const
{
    return m_variableSharing.data();
}
