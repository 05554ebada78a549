#pragma once
// The assembly item: the definition of a configuration or template
// assembly. It owns its child definitions, checks formulas against the
// variables of its components and publishes variables to its users.

#include "TavoGeomCore/asskernel/AssItemC.h"

class AssVariableSharingTableC;

class AssItemAssemblyC : public AssItemBaseAssemblyC
{
public:
    AssItemAssemblyC(AssMainC *main, AssItemC *parent, const QString &displayName, const QString &itemName);
    // Deletes the children first: their tables are named by this one's.
    ~AssItemAssemblyC() override;

    // The first child's factor when it is positive, else 1.
    double unitBase() const override;

    // The variables the assembly publishes (name to the name in its own
    // scope); filled by the assembly file reader.
    AssVariableSharingTableC *variableSharing() const;

private:
    refHandle<AssVariableSharingTableC> m_variableSharing;
};
