#include "TavoGeomCore/asskernel/RefAssemblyTreeIterator.h"

#include "TavoGeomCore/asskernel/AssItemC.h"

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
    switch (node->getKind()) {
    case AssRefBaseC::KindAssembly: {
        auto *reference = static_cast<AssRefItemC *>(node);
        // The length is read again every step: a callback may append.
        for (int i = 0; i < reference->childCount(); ++i)
            dispatchReference(reference->childAt(i), value);
        break;
    }
    default:
        // Part references have no children; connection points and tool
        // bodies are not part of the reference tree that is loaded here.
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
