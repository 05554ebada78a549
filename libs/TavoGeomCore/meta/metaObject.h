#pragma once
// metaObjectC, the base of every schema class of the meta model: a typed view
// on one node of the meta-tree store. Attributes are child nodes named by
// upper-case keys, values the tokens under them, lists chains of children.
//
// Ownership: an owning object frees its node (with the subtree and the
// following siblings) when it is destroyed, given another node or assigned
// another object. Copying an owning object copies its chain; copying a view
// shares the node. The node handle lives in the virtual base
// metaObjectVirtualDataBaseC, so that a class reached through several meta
// bases wraps exactly one node.

#include "TavoGeomCore/meta/metaTreeNode.h"

#include "TavoCore/mzcom/mzComString.h"

#include <QList>
#include <QStringList>

class metaObjEnumC;

class metaObjectVirtualDataBaseC
{
public:
    metaObjectVirtualDataBaseC();
    metaObjectVirtualDataBaseC(metaTreePtrT node, bool owns);
    // ownOverride -1 keeps the rule (a copy of an owned chain is owned, a
    // shared node is not); 0 or 1 then clears or sets the ownership.
    metaObjectVirtualDataBaseC(const metaObjectVirtualDataBaseC &other, int ownOverride = -1);
    virtual ~metaObjectVirtualDataBaseC();

    metaObjectVirtualDataBaseC &operator=(const metaObjectVirtualDataBaseC &other)
    {
        assign(other);
        return *this;
    }

    void assign(const metaObjectVirtualDataBaseC &other);
    // Frees the old node when owned, then wraps the new one.
    void setNode(metaTreePtrT node, bool owns);
    void setOwnership(bool owns);
    bool ownsNode() const { return m_flags & OwnsNode; }
    // Forgets the node without freeing it.
    void releaseNode();

    metaTreePtrT node() const { return m_node; }
    bool hasNode() const { return m_node != nullptr; }

protected:
    friend class metaObjectNodeLoanC;
    enum { OwnsNode = 1 };

    // The constructors of the meta classes take their node here: the first
    // one that runs wraps it, later bases of the same object keep it.
    void initNode(metaTreePtrT node, bool owns);
    void initFrom(const metaObjectVirtualDataBaseC &other, int ownOverride);

    uint32_t m_flags = 0;
    metaTreePtrT m_node = nullptr;
};

// Lends an object another node, without ownership, for the lifetime of the
// loan; the object gets its own node and flags back afterwards, also when
// the scope is left by an exception. Loans nest.
class metaObjectNodeLoanC
{
public:
    metaObjectNodeLoanC(metaObjectVirtualDataBaseC &borrower, metaTreePtrT node)
        : m_borrower(borrower), m_node(borrower.m_node), m_flags(borrower.m_flags)
    {
        borrower.m_node = node;
        borrower.m_flags = 0;
    }
    ~metaObjectNodeLoanC()
    {
        m_borrower.m_node = m_node;
        m_borrower.m_flags = m_flags;
    }
    metaObjectNodeLoanC(const metaObjectNodeLoanC &) = delete;
    metaObjectNodeLoanC &operator=(const metaObjectNodeLoanC &) = delete;

private:
    metaObjectVirtualDataBaseC &m_borrower;
    metaTreePtrT m_node;
    uint32_t m_flags;
};

// Node handles in order, as the collecting operations of the schemas hand
// them out.
typedef QList<metaTreePtrT> metaTreePtrListC;

// A node predicate for the depth-limited search.
class metaNodeCompareInterfaceC
{
public:
    virtual ~metaNodeCompareInterfaceC() = default;
    virtual bool matches(metaTreePtrT node) = 0;
};

// A Name node with the key (case-sensitive, whole text).
class metaNodeCompareKeyC : public metaNodeCompareInterfaceC
{
public:
    explicit metaNodeCompareKeyC(const mzComStringC &key) : m_key(key) {}
    bool matches(metaTreePtrT node) override;

private:
    mzComStringC m_key;
};

// The (n+1)-th Name node with the key that it is asked about.
class metaNodeCompareKeyNrC : public metaNodeCompareInterfaceC
{
public:
    metaNodeCompareKeyNrC(const mzComStringC &key, int n) : m_key(key), m_n(n) {}
    bool matches(metaTreePtrT node) override;

private:
    mzComStringC m_key;
    int m_n;
};

// Pre-order search of the chain from start: a node, then (while depth is
// above 0) its children's chain with depth - 1, then its next sibling.
metaTreePtrT metaTreeSearch(metaTreePtrT start, metaNodeCompareInterfaceC &comparator, int depth);
metaTreePtrT metaTreeFindByKey(metaTreePtrT start, const mzComStringC &key, int depth);

class metaObjectC : public virtual metaObjectVirtualDataBaseC
{
public:
    // Selects the constructor that reads a file.
    struct FromFile {};

    metaObjectC();
    metaObjectC(metaTreePtrT node, bool owns);
    metaObjectC(const metaObjectC &other, int ownOverride = -1);
    // A new Name node with the key.
    metaObjectC(const mzComStringC &key, bool owns);
    // The chain read from meta-tree text (no node on a parse error); finish
    // runs the after-reading passes of custom storage.
    metaObjectC(const mzComStringC &text, bool owns, bool finish);
    metaObjectC(FromFile, const mzComStringC &path, bool owns, bool finish);
    ~metaObjectC() override;

    metaObjectC &operator=(const metaObjectC &other)
    {
        assign(other);
        return *this;
    }

    // Detaches the node from its tree and sets the ownership; false without node.
    bool detachNode(bool owns);
    // A deep copy of the node, or (deep clear) of its chain; null without node.
    metaTreePtrT cloneNode(bool deep) const;

    bool isNamed() const;
    bool isKey(const mzComStringC &key) const;
    // The Name's text; empty when the node is not a Name.
    const QString &keyText() const;
    bool setKey(const mzComStringC &text);
    metaTreePtrT parentNode() const;
    // The nearest ancestor named key; the parent for an empty key.
    metaTreePtrT findAncestor(const mzComStringC &key) const;

    // Children; keys compare case-sensitively.
    metaTreePtrT findChild(const mzComStringC &key) const;
    bool hasChild(const mzComStringC &key) const;
    metaTreePtrT findChildKeyNr(int n, const mzComStringC &key) const;
    metaTreePtrT nthChild(int n) const;
    int childCount() const;
    metaTreePtrT nextChild(metaTreePtrT previous) const;
    metaTreePtrT nextChildWithKey(metaTreePtrT previous, const mzComStringC &key) const;
    int indexOfChild(metaTreePtrT node) const;
    int indexOfChildWithKey(const mzComStringC &key, metaTreePtrT node) const;
    metaTreePtrT getOrAddChild(const mzComStringC &key);
    // A new Name child with the key; the value node (or a copy of its chain)
    // becomes its children.
    metaTreePtrT addChild(const mzComStringC &key, metaTreePtrT value, bool copy);
    metaTreePtrT addEmptyChild(const mzComStringC &key);
    // The child with the key gets the value object's node (or a copy) as its
    // only children; when the node itself is taken, the value object no
    // longer owns it.
    metaTreePtrT setChild(const mzComStringC &key, metaObjectC &value, bool copy);
    metaTreePtrT appendChildNode(metaTreePtrT node, bool copy);
    metaTreePtrT insertChild(metaTreePtrT before, metaTreePtrT after, metaTreePtrT value, bool copy);
    metaTreePtrT appendStringValue(const mzComStringC &text);
    void setStringValues(const QStringList &texts);
    bool removeChild(const mzComStringC &key);
    bool removeChildKeyNr(int n, const mzComStringC &key);
    bool removeNthChild(int n);
    int removeAllChildren(const mzComStringC &key);
    void clearChildren();
    // This node's children become a copy of the other node's; unless keepKey,
    // its token and id too.
    void assignContent(metaTreePtrT other, bool keepKey);
    metaTreePtrT findChildMatching(const metaObjectC &pattern) const;
    int findAllMatching(const metaObjectC &pattern, QList<metaTreePtrT> &found) const;
    bool coversPattern(const metaObjectC &other, bool firstOnly) const;

    // The children, walked safely while the tree changes.
    metaObjEnumC childEnum() const;

    // Meta-tree text of the node (single) or of its chain; custom storage
    // is prepared first. Returns 0 for an object without node.
    int writeToString(mzComStringC &text, bool single, int options) const;
    mzComStringC writeToString(bool single = false, int options = 0) const;
    int writeToFile(const mzComStringC &path, bool single, int options) const;
};
