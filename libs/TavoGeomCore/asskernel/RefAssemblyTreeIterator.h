#pragma once
// Walkers of the reference tree. The base knows the shape of the tree and
// dispatches every node it reaches; a concrete walker says what to do at
// each kind of node and whether to go deeper (by calling start on it).
// The walk itself never calls a node's own callback: whoever holds a node
// calls its callback, which calls start to go below it. So a callback that
// works first and then starts gives pre-order, one that starts first gives
// post-order, one that does not start cuts the subtree.
//
// The template turns the untyped value of the base into a typed one: a
// plain type is copied into each callback, a reference type passes the
// caller's own object.

#include "TavoGeomCore/asskernel/AssRefItemC.h"

#include <type_traits>

class RefAssemblyTreeIteratorBase
{
public:
    enum Flags { OnlyVisible = 1 };

    explicit RefAssemblyTreeIteratorBase(AssRefBaseC *root, int flags = 0) : m_root(root), m_flags(flags) {}
    virtual ~RefAssemblyTreeIteratorBase();

    RefAssemblyTreeIteratorBase(const RefAssemblyTreeIteratorBase &) = delete;
    RefAssemblyTreeIteratorBase &operator=(const RefAssemblyTreeIteratorBase &) = delete;

    // Without a node: the root's own dispatch (assembly or part; other
    // kinds and a null root visit nothing). With a node: what lies below it.
    virtual void visit(AssRefBaseC *node, void *value);

    AssRefBaseC *root() const { return m_root; }
    int flags() const { return m_flags; }
    bool onlyVisible() const { return (m_flags & OnlyVisible) != 0; }

protected:
    void setFlags(int flags) { m_flags = flags; }

    virtual void dispatchAssembly(AssRefItemC *node, void *value) = 0;
    virtual void dispatchPart(AssRefItemC *node, void *value) = 0;
    virtual void dispatchConnectionPoint(AssRefBaseC *node, void *value) = 0;
    virtual void dispatchEnterLinked(AssRefItemC *, void *) {}
    virtual void dispatchLeaveLinked(AssRefItemC *, void *) {}
    virtual void dispatchToolBody(AssRefBaseC *, void *) {}

    // The dispatch of a reference by its kind.
    void dispatchReference(AssRefItemC *reference, void *value);

private:
    AssRefBaseC *m_root;
    int m_flags;
};

template <class T> class RefAssemblyTreeIterator : public RefAssemblyTreeIteratorBase
{
    typedef std::remove_reference_t<T> ValueT;

public:
    explicit RefAssemblyTreeIterator(AssRefBaseC *root) : RefAssemblyTreeIteratorBase(root, 0) {}

    // Visits what lies below the node with the value: a copy for a plain
    // type, the caller's object for a reference type.
    virtual void start(AssRefBaseC *node, T value) { visit(node, &value); }

protected:
    virtual void FoundRefAssembly(AssRefItemC *node, T value) = 0;
    virtual void FoundRefPart(AssRefItemC *node, T value) = 0;
    virtual void FoundConnectionPoint(AssRefBaseC *node, T value) = 0;
    virtual void EnterLinkedRef(AssRefItemC *, T) {}
    virtual void LeaveLinkedRef(AssRefItemC *, T) {}
    virtual void FoundToolBody(AssRefBaseC *, T) {}

    void dispatchAssembly(AssRefItemC *node, void *value) override { FoundRefAssembly(node, valueOf(value)); }
    void dispatchPart(AssRefItemC *node, void *value) override { FoundRefPart(node, valueOf(value)); }
    void dispatchConnectionPoint(AssRefBaseC *node, void *value) override
    {
        FoundConnectionPoint(node, valueOf(value));
    }
    void dispatchEnterLinked(AssRefItemC *node, void *value) override { EnterLinkedRef(node, valueOf(value)); }
    void dispatchLeaveLinked(AssRefItemC *node, void *value) override { LeaveLinkedRef(node, valueOf(value)); }
    void dispatchToolBody(AssRefBaseC *node, void *value) override { FoundToolBody(node, valueOf(value)); }

private:
    static ValueT &valueOf(void *value) { return *static_cast<ValueT *>(value); }
};

template <class T> class RefAssemblyTreeOnlyVisibleIterator : public RefAssemblyTreeIterator<T>
{
public:
    explicit RefAssemblyTreeOnlyVisibleIterator(AssRefBaseC *root) : RefAssemblyTreeIterator<T>(root)
    {
        this->setFlags(this->flags() | RefAssemblyTreeIteratorBase::OnlyVisible);
    }
};

// Counts the part references of a visible walk, one more for each native
// assembly (which stands for one part of its own).
class RefCountPartsTreeItemIterator : public RefAssemblyTreeOnlyVisibleIterator<int>
{
public:
    using RefAssemblyTreeOnlyVisibleIterator<int>::RefAssemblyTreeOnlyVisibleIterator;

    int partCount() const { return m_partCount; }
    // Counts from the root; 0 for a null root.
    int count();

protected:
    void FoundRefAssembly(AssRefItemC *node, int value) override;
    void FoundRefPart(AssRefItemC *node, int value) override;
    void FoundConnectionPoint(AssRefBaseC *node, int value) override { start(node, value); }

private:
    int m_partCount = 0;
};
