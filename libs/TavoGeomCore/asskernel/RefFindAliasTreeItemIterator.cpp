#include "TavoGeomCore/asskernel/RefFindAliasTreeItemIterator.h"

#include "TavoGeomCore/asskernel/AssItemC.h"

RefFindAliasTreeItemIterator::RefFindAliasTreeItemIterator(AssRefBaseC *root, const QString &name,
                                                           bool includePending)
    : RefAssemblyTreeIterator<void *>(root), m_includePending(includePending), m_name(name)
{
}

RefFindAliasTreeItemIterator::~RefFindAliasTreeItemIterator() = default;

AssRefItemC *RefFindAliasTreeItemIterator::findAlias(const QString &name, AssRefItemC *root, bool includePending)
{
    if (!root)
        return nullptr;
    RefFindAliasTreeItemIterator walker(root, name, includePending);
    void *none = nullptr;
    walker.visit(nullptr, &none);
    return walker.found();
}

void RefFindAliasTreeItemIterator::test(AssRefItemC *node, void *value)
{
    if (m_found)
        return;
    if (node->definition() && node->definition()->displayName() == m_name
        && (m_includePending || !node->isPending())) {
        m_found = node;
        return;
    }
    start(node, value);
}

void RefFindAliasTreeItemIterator::FoundConnectionPoint(AssRefBaseC *node, void *value)
{
    if (!m_found)
        start(node, value);
}
