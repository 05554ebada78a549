#include "TavoGeomCore/asskernel/AssVariableSharingTableC.h"

AssVariableSharingTableC::AssVariableSharingTableC(AssItemAssemblyC *assembly) : m_assembly(assembly) {}

AssVariableSharingTableC::~AssVariableSharingTableC() = default;
