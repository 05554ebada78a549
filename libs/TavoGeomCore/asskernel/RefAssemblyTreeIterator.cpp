#include "TavoGeomCore/asskernel/RefAssemblyTreeIterator.h"

#include "TavoGeomCore/asskernel/AssConnectionPointC.h"
#include "TavoGeomCore/asskernel/AssItemC.h"
#include "TavoGeomCore/asskernel/AssPoolItemC.h"
#include "TavoGeomCore/asskernel/AssRefConnectionPointC.h"
#include "TavoGeomCore/asskernel/AssRefToolBodyC.h"
#include "TavoGeomCore/asskernel/AssRuleC.h"

RefAssemblyTreeIteratorBase::~RefAssemblyTreeIteratorBase() = default;

void RefAssemblyTreeIteratorBase::dispatchReference(AssRefItemC *reference, void *value)
{
    if (reference->getKind() == AssRefBaseC::KindPart)
        dispatchPart(reference, value);
    else
        dispatchAssembly(reference, value);
}

bool RefAssemblyTreeIteratorBase::isShown(const AssRefConnectionPointC *point) const
{
    if (!onlyVisible())
        return true;
    if (!point->isActive())
        return false;
    const AssPoolItemC *item = point->owner()->poolItem();
    return !item || !point->definition() || item->showsConnectionPoint(point->definition()->name());
}

void RefAssemblyTreeIteratorBase::visitConnectionPoints(AssRefItemC *reference, void *value)
{
    for (int i = 0; i < reference->connectionPointCount(); ++i) {
        AssRefConnectionPointC *point = reference->connectionPointAt(i);
        if (isShown(point))
            dispatchConnectionPoint(point, value);
    }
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
        // Of the assembly kinds only native ones have points of their own.
        if (reference->getKind() == AssRefBaseC::KindPart
            || (reference->definition() && reference->definition()->itemKind() == AssItemC::KindNative))
            visitConnectionPoints(reference, value);
        for (int i = 0; i < reference->childCount(); ++i)
            dispatchReference(reference->childAt(i), value);
        for (int i = 0; i < reference->toolBodyCount(); ++i)
            dispatchToolBody(reference->toolBodyAt(i), value);
        break;
    }
    case AssRefBaseC::KindConnectionPoint: {
        auto *point = static_cast<AssRefConnectionPointC *>(node);
        for (int i = 0; i < point->insertedReferences().size(); ++i) {
            AssRefItemC *inserted = point->insertedReferences().at(i);
            // A part whose rule does not apply here is not shown.
            if (onlyVisible() && inserted->rule()
                && !inserted->rule()->isAllowed(point, dynamic_cast<AssRefItemC *>(root())))
                continue;
            dispatchEnterLinked(inserted, value);
            dispatchReference(inserted, value);
            dispatchLeaveLinked(inserted, value);
        }
        break;
    }
    case AssRefBaseC::KindToolBody:
        if (AssRefItemC *inserted = static_cast<AssRefToolBodyC *>(node)->inserted())
            dispatchReference(inserted, value);
        break;
    default:
        break;
    }
}

RefAssemblyTreeIteratorV2::~RefAssemblyTreeIteratorV2() = default;

int RefCountPartsTreeItemIterator::count()
{
    m_partCount = 0;
    visit(nullptr, nullptr);
    return m_partCount;
}

void RefCountPartsTreeItemIterator::FoundRefAssembly(AssRefItemC *node, void *)
{
    if (node->definition() && node->definition()->itemKind() == AssItemC::KindNative)
        ++m_partCount;
    start(node);
}

void RefCountPartsTreeItemIterator::FoundRefPart(AssRefItemC *node, void *)
{
    ++m_partCount;
    start(node);
}
