#pragma once
// The nodes of the meta-tree store and the store's operations on them.
//
// A node carries one token (a name, a string, a number or a variant) and is
// linked to its parent, its first child and its two neighbours in its sibling
// chain. A "chain" is a node together with all its following siblings; the
// linking operations move chains, and freeing a node frees its chain.
//
// Every module reaches these operations through mzIMetaTreeApi; the library's
// own meta classes call the functions of metaTreeStore directly, which do
// exactly what the interface's operations do.
//
// Trees are not guarded: one thread at a time builds, changes or reads a
// tree. Each thread has its own modification counter (metaTreeGeneration):
// caches over nodes remember the thread and the counter and rebuild when
// either differs.

#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>

struct metaTreeNode;
// A plain node handle; it carries no ownership.
typedef metaTreeNode *metaTreePtrT;

enum metaTreeTokenKind : uint8_t {
    metaTreeTokenEmpty = 0,
    metaTreeTokenName = 1,
    metaTreeTokenString = 2,
    metaTreeTokenValue = 3,
    metaTreeTokenVariant = 4,
};

// The content of a node. Kind and a free 24-bit index share one word (the
// reader keeps the source line there, numberNodes a sequence number); the
// payload is an owned QString (Name, String), the double (Value) or an owned
// QVariant (Variant).
struct metaTreeToken {
    uint32_t kindIndex = 0;
    union {
        QString *text;
        double value;
        QVariant *variant;
    };

    metaTreeToken() : text(nullptr) {}
    metaTreeTokenKind kind() const { return metaTreeTokenKind(kindIndex & 0xff); }
    uint32_t index() const { return kindIndex >> 8; }
    void setKind(metaTreeTokenKind k) { kindIndex = (kindIndex & ~0xffu) | k; }
    void setIndex(uint32_t i) { kindIndex = (kindIndex & 0xffu) | (i << 8); }
};

struct metaTreeNode {
    metaTreeNode *parent = nullptr;
    metaTreeNode *next = nullptr;
    metaTreeNode *firstChild = nullptr;
    metaTreeNode *previous = nullptr;
    // The last node of the child chain, so that appending a child does not
    // walk the children; kept by every linking operation.
    metaTreeNode *lastChild = nullptr;
    metaTreeToken token;
    // Identity, kept by copies; references between nodes use it.
    int64_t id = 0;
    // Allocation serial; every new node, copies included, gets a new one.
    int32_t serial = 0;
};

// The calling thread's modification counter (0 until it modified a tree).
int metaTreeGeneration();

namespace metaTreeStore {

// Adds n to the calling thread's modification counter.
void countModifications(int n);
// A unique number of the calling thread, never reused within the process.
uint64_t currentThreadKey();

// Creation: all links null, an Empty token with index 0, a new id and serial.
metaTreePtrT newEmpty();
metaTreePtrT newName(const QString &text);
metaTreePtrT newString(const QString &text);
metaTreePtrT newDoubleValue(double value);
metaTreePtrT newIntValue(int value);
metaTreePtrT newVariant(const QVariant &value);

// Creating and linking; not counted as modifications. A negative position or
// one at or past the number of children appends.
metaTreePtrT insertNewNamedChild(metaTreePtrT parent, const QString &text, int position);
metaTreePtrT appendNewNameChild(metaTreePtrT parent, const QString &text);
metaTreePtrT appendNewStringChild(metaTreePtrT parent, const QString &text);
metaTreePtrT appendNewIntChild(metaTreePtrT parent, int value);
metaTreePtrT appendNewDoubleChild(metaTreePtrT parent, double value);

// Copies: unlinked, the source's token and id, a new serial. Null for null.
metaTreePtrT copyNode(metaTreePtrT source);
metaTreePtrT deepCopy(metaTreePtrT node);
metaTreePtrT copyChain(metaTreePtrT node);
// The copy of the node (single) or of its chain, in which replace may give
// a node to stand for a source node with its whole subtree (null: copy it).
metaTreePtrT copyReplacing(metaTreePtrT start, bool single,
                           const std::function<metaTreePtrT(metaTreePtrT)> &replace);

// Tokens. Reading a payload of another kind than asked is the caller's error;
// the readers answer an empty text or 0 then.
inline bool isName(metaTreePtrT n) { return n && n->token.kind() == metaTreeTokenName; }
inline bool isString(metaTreePtrT n) { return n && n->token.kind() == metaTreeTokenString; }
inline bool isValue(metaTreePtrT n) { return n && n->token.kind() == metaTreeTokenValue; }
inline bool isVariant(metaTreePtrT n) { return n && n->token.kind() == metaTreeTokenVariant; }
// The text of a Name or a String token.
const QString &text(metaTreePtrT n);
double doubleValue(metaTreePtrT n);
// Truncated toward zero; NaN and values outside the int range give INT_MIN.
int intValue(metaTreePtrT n);
int doubleToInt(double value);
QVariant variantValue(metaTreePtrT n);
void setName(metaTreePtrT n, const QString &text);
void setString(metaTreePtrT n, const QString &text);
void setDoubleValue(metaTreePtrT n, double value);
void setIntValue(metaTreePtrT n, int value);
void setVariantValue(metaTreePtrT n, const QVariant &value);
void setTokenIndex(metaTreePtrT n, int index);
// The target's token becomes a copy of the source's; the id is copied too.
void copyToken(metaTreePtrT target, metaTreePtrT source);

// Navigation; null where the link is null.
metaTreePtrT root(metaTreePtrT n);
metaTreePtrT firstSibling(metaTreePtrT n);
metaTreePtrT lastSibling(metaTreePtrT n);
metaTreePtrT nthSibling(metaTreePtrT n, int steps);
int chainLengthFrom(metaTreePtrT n);
int positionInChain(metaTreePtrT n);

// Linking: the moved unit is the chain from the given node on.
void appendChildren(metaTreePtrT chain, metaTreePtrT parent);
void prependChildren(metaTreePtrT chain, metaTreePtrT parent);
void appendToChain(metaTreePtrT chain, metaTreePtrT member);
void insertAfter(metaTreePtrT chain, metaTreePtrT member);
void insertBefore(metaTreePtrT chain, metaTreePtrT member);
metaTreePtrT detach(metaTreePtrT node);
metaTreePtrT splitChain(metaTreePtrT node);
metaTreePtrT splitChainUncounted(metaTreePtrT node);
void clearChildren(metaTreePtrT node);
void assignNode(metaTreePtrT target, metaTreePtrT source);
// Pre-order numbering of the node, its subtree and its following siblings.
void numberNodes(metaTreePtrT node, int &counter);

// Frees the node, its subtree and its following siblings (null is ignored).
void freeNode(metaTreePtrT node);

// Comparison and search.
bool compareKeys(metaTreePtrT a, metaTreePtrT b);
bool nameEquals(metaTreePtrT node, const QString &text);
bool treesEqual(metaTreePtrT a, metaTreePtrT b, bool compareTokens);
metaTreePtrT findPattern(metaTreePtrT pattern, metaTreePtrT start, bool compareTokens);
bool coversPattern(metaTreePtrT pattern, metaTreePtrT chain, bool firstOnly);
bool isAncestorOrEarlier(metaTreePtrT a, metaTreePtrT b, bool ancestorsOnly);

// Pre-order walk that descends into a node's children only when visit
// returns true for the node.
template <class F> void walkPreOrderPruned(metaTreePtrT start, bool single, F visit)
{
    metaTreePtrT cur = start;
    int depth = 0;
    while (cur) {
        if (visit(cur, depth) && cur->firstChild) {
            cur = cur->firstChild;
            ++depth;
            continue;
        }
        for (;;) {
            if (depth == 0) {
                cur = (single || !cur->next) ? nullptr : cur->next;
                break;
            }
            if (cur->next) {
                cur = cur->next;
                break;
            }
            cur = cur->parent;
            --depth;
        }
    }
}

// Pre-order walk (a node, its children's chain, then its next sibling)
// without recursion; visit gets the node and its depth below start. With
// single set only start's subtree is walked. visit may change the subtree
// of the node it is given, not the node's links.
template <class F> void walkPreOrder(metaTreePtrT start, bool single, F visit)
{
    walkPreOrderPruned(start, single, [&visit](metaTreePtrT n, int depth) {
        visit(n, depth);
        return true;
    });
}

// Post-order walk (a node's children's chain first, then the node, then its
// next sibling) without recursion. visit may change the subtree of the node
// it is given, not the node's links.
template <class F> void walkPostOrder(metaTreePtrT start, bool single, F visit)
{
    metaTreePtrT cur = start;
    int depth = 0;
    while (cur) {
        while (cur->firstChild) {
            cur = cur->firstChild;
            ++depth;
        }
        for (;;) {
            visit(cur);
            if (depth == 0) {
                if (single || !cur->next)
                    return;
                cur = cur->next;
                break;
            }
            if (cur->next) {
                cur = cur->next;
                break;
            }
            cur = cur->parent;
            --depth;
        }
    }
}

} // namespace metaTreeStore
