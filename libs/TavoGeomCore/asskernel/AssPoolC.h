#pragma once
// The pool of an assembly document: one pool item per definition in use,
// shared by the references that may share it.

#include <QList>
#include <QString>

class AssMainC;
class AssPoolItemC;
class AssRefItemC;

class AssPoolC
{
public:
    explicit AssPoolC(AssMainC *main) : m_main(main) {}
    ~AssPoolC();

    AssPoolC(const AssPoolC &) = delete;
    AssPoolC &operator=(const AssPoolC &) = delete;

    AssMainC *main() const { return m_main; }
    const QList<AssPoolItemC *> &items() const { return m_items; }

    // The pool item that a new reference may share, or null: the first one
    // of the reference's definition, unless that definition asks for a pool
    // item per reference.
    AssPoolItemC *findShared(const AssRefItemC *reference, const AssRefItemC *parent) const;
    // The first pool item below parent whose definition has the formula
    // name (compared exactly), or null.
    AssPoolItemC *findChildItem(const AssPoolItemC *parent, const QString &formulaName) const;
    // Takes the pool item over.
    AssPoolItemC *addItem(AssPoolItemC *item);
    // Removes and deletes a pool item that no reference uses.
    bool removeIfUnused(AssPoolItemC *item);
    // Deletes every pool item, in insertion order.
    void clearAll();
    void resetMarks();

private:
    AssMainC *m_main;
    QList<AssPoolItemC *> m_items;
};
