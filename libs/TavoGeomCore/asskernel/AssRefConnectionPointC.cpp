#include "TavoGeomCore/asskernel/AssRefConnectionPointC.h"

AssRefConnectionPointC::AssRefConnectionPointC(AssRefItemC *owner, AssConnectionPointC *definition)
    : m_definition(definition), m_owner(owner)
{
}

AssRefConnectionPointC::~AssRefConnectionPointC()
{
    // The inserted references belong to the tree; they only forget where
    // they were attached.
    for (AssRefItemC *reference : std::as_const(m_inserted))
        if (reference->attachPoint() == this)
            reference->detachFromPoint();
}
