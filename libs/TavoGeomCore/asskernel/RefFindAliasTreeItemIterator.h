#pragma once
// Finds the first reference of a subtree, in a depth-first walk through
// every node (hidden ones too), whose definition bears a given name.

#include "TavoGeomCore/asskernel/RefAssemblyTreeIterator.h"

#include <QString>

class RefFindAliasTreeItemIterator : public RefAssemblyTreeIterator<void *>
{
public:
    // includePending false passes over references still being placed (and
    // goes on below them).
    RefFindAliasTreeItemIterator(AssRefBaseC *root, const QString &name, bool includePending);
    ~RefFindAliasTreeItemIterator() override;

    AssRefItemC *found() const { return m_found; }

    // The first match at or below root, or null.
    static AssRefItemC *findAlias(const QString &name, AssRefItemC *root, bool includePending);

protected:
    void FoundRefAssembly(AssRefItemC *node, void *value) override { test(node, value); }
    void FoundRefPart(AssRefItemC *node, void *value) override { test(node, value); }
    void FoundConnectionPoint(AssRefBaseC *node, void *value) override;

private:
    void test(AssRefItemC *node, void *value);

    bool m_includePending;
    QString m_name;
    AssRefItemC *m_found = nullptr;
};
