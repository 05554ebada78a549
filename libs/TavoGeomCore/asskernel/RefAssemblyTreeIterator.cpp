#include "TavoGeomCore/asskernel/RefAssemblyTreeIterator.h"

#include "TavoGeomCore/asskernel/AssItemC.h"
#include "TavoGeomCore/asskernel/AssRefToolBodyC.h"

RefAssemblyTreeIteratorBase::~RefAssemblyTreeIteratorBase() = default;

void RefAssemblyTreeIteratorBase::dispatchReference(AssRefItemC *reference, void *value)
{
    if (reference->getKind() == AssRefBaseC::KindPart)
        dispatchPart(reference, value);
    else
        dispatchAssembly(reference, value);
}

void RefAssemblyTreeIteratorBase::visit(AssRefBaseC *node, void *value)
{
    if (!node) {
        auto *root = dynamic_cast<AssRefItemC *>(m_root);
        if (!root)
            return;
        if (root->getKind() == AssRefBaseC::KindAssembly)
            dispatchAssembly(root, value);
        else if (root->getKind() == AssRefBaseC::KindPart)
            dispatchPart(root, value);
        return;
    }
    // Every length is read again each step: a callback may append.
    switch (node->getKind()) {
    case AssRefBaseC::KindPart:
    case AssRefBaseC::KindAssembly: {
        auto *reference = static_cast<AssRefItemC *>(node);
        for (int i = 0; i < reference->childCount(); ++i)
            dispatchReference(reference->childAt(i), value);
        for (int i = 0; i < reference->toolBodyCount(); ++i)
            dispatchToolBody(reference->toolBodyAt(i), value);
        break;
    }
    case AssRefBaseC::KindToolBody:
        if (AssRefItemC *inserted = static_cast<AssRefToolBodyC *>(node)->inserted())
            dispatchReference(inserted, value);
        break;
    default:
        // Connection points are not part of the reference tree loaded here.
        break;
    }
}

int RefCountPartsTreeItemIterator::count()
{
    m_partCount = 0;
    int unused = 0;
    visit(nullptr, &unused);
    return m_partCount;
}

void RefCountPartsTreeItemIterator::FoundRefAssembly(AssRefItemC *node, int value)
{
    if (node->definition() && node->definition()->itemKind() == AssItemC::KindNative)
        ++m_partCount;
    start(node, value);
}

void RefCountPartsTreeItemIterator::FoundRefPart(AssRefItemC *node, int value)
{
    ++m_partCount;
    start(node, value);
}
