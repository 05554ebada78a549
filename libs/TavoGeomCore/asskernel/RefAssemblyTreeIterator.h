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

class AssRefConnectionPointC;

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
    // The connection points of a reference that the walk enters.
    void visitConnectionPoints(AssRefItemC *reference, void *value);
    // Every point in a full walk; in a visible walk an active point whose
    // pool item shows it.
    bool isShown(const AssRefConnectionPointC *point) const;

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

// The untyped walker: the callbacks get the value pointer of the walk as it
// is, and start goes below a node without a value.
class RefAssemblyTreeIteratorV2 : public RefAssemblyTreeIteratorBase
{
public:
    RefAssemblyTreeIteratorV2(AssRefBaseC *root, int flags) : RefAssemblyTreeIteratorBase(root, flags) {}
    ~RefAssemblyTreeIteratorV2() override;

    virtual void start(AssRefBaseC *node) { visit(node, nullptr); }

protected:
    virtual void FoundRefAssembly(AssRefItemC *node, void *value) = 0;
    virtual void FoundRefPart(AssRefItemC *node, void *value) = 0;
    virtual void FoundConnectionPoint(AssRefBaseC *node, void *value) = 0;
    virtual void EnterLinkedRef(AssRefItemC *, void *) {}
    virtual void LeaveLinkedRef(AssRefItemC *, void *) {}
    virtual void FoundToolBody(AssRefBaseC *, void *) {}

    void dispatchAssembly(AssRefItemC *node, void *value) override { FoundRefAssembly(node, value); }
    void dispatchPart(AssRefItemC *node, void *value) override { FoundRefPart(node, value); }
    void dispatchConnectionPoint(AssRefBaseC *node, void *value) override { FoundConnectionPoint(node, value); }
    void dispatchEnterLinked(AssRefItemC *node, void *value) override { EnterLinkedRef(node, value); }
    void dispatchLeaveLinked(AssRefItemC *node, void *value) override { LeaveLinkedRef(node, value); }
    void dispatchToolBody(AssRefBaseC *node, void *value) override { FoundToolBody(node, value); }
};

// Counts the part references of a visible walk, one more for each native
// assembly (which stands for one part of its own). References inserted at
// connection points count too; tool bodies are not entered.
class RefCountPartsTreeItemIterator : public RefAssemblyTreeIteratorV2
{
public:
    explicit RefCountPartsTreeItemIterator(AssRefBaseC *root) : RefAssemblyTreeIteratorV2(root, OnlyVisible) {}

    int partCount() const { return m_partCount; }
    // Counts from the root; 0 for a null root.
    int count();

protected:
    void FoundRefAssembly(AssRefItemC *node, void *value) override;
    void FoundRefPart(AssRefItemC *node, void *value) override;
    void FoundConnectionPoint(AssRefBaseC *node, void *) override { start(node); }

private:
    int m_partCount = 0;
};
