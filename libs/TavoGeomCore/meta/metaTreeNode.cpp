#include "TavoGeomCore/meta/metaTreeNode.h"

#include "TavoCore/mzcom/mzComAtomic.h"

#include <algorithm>
#include <climits>
#include <unordered_set>
#include <vector>

namespace {

// Both start at 1; a draw adds 1 and uses the new value.
volatile int32_t s_nodeIdCounter = 1;
volatile int32_t s_serialCounter = 1;
volatile int32_t s_threadKeyCounter = 0;

thread_local int t_generation = 0;
thread_local uint64_t t_threadKey = 0;

const QString &emptyText()
{
    static const QString empty;
    return empty;
}

void releasePayload(metaTreeToken &token)
{
    switch (token.kind()) {
    case metaTreeTokenName:
    case metaTreeTokenString:
        delete token.text;
        break;
    case metaTreeTokenVariant:
        delete token.variant;
        break;
    default:
        break;
    }
    token.text = nullptr;
    token.setKind(metaTreeTokenEmpty);
}

// Gives the target a copy of the source's kind and payload; the target's
// index stays.
void copyPayload(metaTreeToken &target, const metaTreeToken &source)
{
    releasePayload(target);
    switch (source.kind()) {
    case metaTreeTokenName:
    case metaTreeTokenString:
        target.text = new QString(*source.text);
        break;
    case metaTreeTokenValue:
        target.value = source.value;
        break;
    case metaTreeTokenVariant:
        target.variant = new QVariant(*source.variant);
        break;
    default:
        break;
    }
    target.setKind(source.kind());
}

metaTreePtrT allocateNode()
{
    metaTreePtrT n = new metaTreeNode;
    n->id = mzAtomicAdd(&s_nodeIdCounter, 1);
    n->serial = mzAtomicAdd(&s_serialCounter, 1);
    return n;
}

void destroyNode(metaTreePtrT n)
{
    releasePayload(n->token);
    delete n;
}

metaTreePtrT lastOf(metaTreePtrT n)
{
    if (n && n->parent)
        return n->parent->lastChild;
    while (n && n->next)
        n = n->next;
    return n;
}

// Gives every node of the chain the parent; returns the chain's last node.
metaTreePtrT adoptChain(metaTreePtrT chain, metaTreePtrT parent)
{
    metaTreePtrT last = chain;
    for (metaTreePtrT n = chain; n; n = n->next) {
        n->parent = parent;
        last = n;
    }
    return last;
}

// Cuts the chain from wherever it hangs, so that linking it elsewhere cannot
// leave an old sibling or parent pointing into it.
void cutFromOrigin(metaTreePtrT chain)
{
    metaTreePtrT parent = chain->parent;
    if (chain->previous) {
        if (parent)
            parent->lastChild = chain->previous;
        chain->previous->next = nullptr;
        chain->previous = nullptr;
    } else if (parent && parent->firstChild == chain) {
        parent->firstChild = nullptr;
        parent->lastChild = nullptr;
    }
}

// Takes one node out of its parent and chain; it keeps its children.
void unlinkOne(metaTreePtrT node)
{
    metaTreePtrT parent = node->parent;
    if (node->previous)
        node->previous->next = node->next;
    else if (parent && parent->firstChild == node)
        parent->firstChild = node->next;
    if (node->next)
        node->next->previous = node->previous;
    else if (parent && parent->lastChild == node)
        parent->lastChild = node->previous;
    node->parent = node->previous = node->next = nullptr;
}

void linkAppendChildren(metaTreePtrT chain, metaTreePtrT parent)
{
    cutFromOrigin(chain);
    metaTreePtrT chainLast = adoptChain(chain, parent);
    if (metaTreePtrT last = parent->lastChild) {
        last->next = chain;
        chain->previous = last;
    } else {
        parent->firstChild = chain;
    }
    parent->lastChild = chainLast;
}

void linkInsertBefore(metaTreePtrT chain, metaTreePtrT member)
{
    cutFromOrigin(chain);
    metaTreePtrT chainLast = adoptChain(chain, member->parent);
    metaTreePtrT prev = member->previous;
    chain->previous = prev;
    if (prev)
        prev->next = chain;
    else if (member->parent)
        member->parent->firstChild = chain;
    chainLast->next = member;
    member->previous = chainLast;
}

void linkInsertAfter(metaTreePtrT chain, metaTreePtrT member)
{
    cutFromOrigin(chain);
    metaTreePtrT chainLast = adoptChain(chain, member->parent);
    chainLast->next = member->next;
    if (member->next)
        member->next->previous = chainLast;
    else if (member->parent)
        member->parent->lastChild = chainLast;
    member->next = chain;
    chain->previous = member;
}

// Frees the chain from node on with all subtrees without recursion; returns
// how many nodes went.
int freeChainNodes(metaTreePtrT node)
{
    int freed = 0;
    int depth = 0;
    metaTreePtrT cur = node;
    while (cur) {
        if (cur->firstChild) {
            metaTreePtrT child = cur->firstChild;
            cur->firstChild = cur->lastChild = nullptr;
            cur = child;
            ++depth;
            continue;
        }
        metaTreePtrT next = cur->next;
        metaTreePtrT up = cur->parent;
        destroyNode(cur);
        ++freed;
        if (next) {
            cur = next;
        } else if (depth > 0) {
            cur = up; // its children are gone: it is freed next
            --depth;
        } else {
            cur = nullptr;
        }
    }
    return freed;
}

metaTreePtrT copyOne(metaTreePtrT source)
{
    metaTreePtrT c = allocateNode();
    copyPayload(c->token, source->token);
    c->token.setIndex(source->token.index());
    c->id = source->id;
    return c;
}

metaTreePtrT copyTree(metaTreePtrT start, bool single)
{
    return metaTreeStore::copyReplacing(start, single, nullptr);
}

bool tokensEqual(const metaTreeToken &a, const metaTreeToken &b)
{
    if (a.kind() != b.kind())
        return false;
    switch (a.kind()) {
    case metaTreeTokenName:
    case metaTreeTokenString:
        return *a.text == *b.text;
    case metaTreeTokenValue:
        return a.value == b.value;
    case metaTreeTokenVariant:
        return *a.variant == *b.variant;
    default:
        return false; // two Empty tokens never match
    }
}

bool nodesMatch(metaTreePtrT a, metaTreePtrT b, bool compareTokens)
{
    return compareTokens ? tokensEqual(a->token, b->token) : a == b;
}

} // namespace

int metaTreeGeneration()
{
    return t_generation;
}

namespace metaTreeStore {

void countModifications(int n)
{
    t_generation += n;
}

uint64_t currentThreadKey()
{
    if (!t_threadKey)
        t_threadKey = uint32_t(mzAtomicAdd(&s_threadKeyCounter, 1));
    return t_threadKey;
}

metaTreePtrT newEmpty()
{
    return allocateNode();
}

metaTreePtrT newName(const QString &text)
{
    metaTreePtrT n = allocateNode();
    setName(n, text);
    return n;
}

metaTreePtrT newString(const QString &text)
{
    metaTreePtrT n = allocateNode();
    setString(n, text);
    return n;
}

metaTreePtrT newDoubleValue(double value)
{
    metaTreePtrT n = allocateNode();
    setDoubleValue(n, value);
    return n;
}

metaTreePtrT newIntValue(int value)
{
    return newDoubleValue(double(value));
}

metaTreePtrT newVariant(const QVariant &value)
{
    metaTreePtrT n = allocateNode();
    setVariantValue(n, value);
    return n;
}

metaTreePtrT insertNewNamedChild(metaTreePtrT parent, const QString &text, int position)
{
    metaTreePtrT n = newName(text);
    if (!parent)
        return n;
    metaTreePtrT before = position >= 0 ? nthSibling(parent->firstChild, position) : nullptr;
    if (before)
        linkInsertBefore(n, before);
    else
        linkAppendChildren(n, parent);
    return n;
}

static metaTreePtrT appendNew(metaTreePtrT parent, metaTreePtrT n)
{
    if (parent)
        linkAppendChildren(n, parent);
    return n;
}

metaTreePtrT appendNewNameChild(metaTreePtrT parent, const QString &text)
{
    return appendNew(parent, newName(text));
}

metaTreePtrT appendNewStringChild(metaTreePtrT parent, const QString &text)
{
    return appendNew(parent, newString(text));
}

metaTreePtrT appendNewIntChild(metaTreePtrT parent, int value)
{
    return appendNew(parent, newIntValue(value));
}

metaTreePtrT appendNewDoubleChild(metaTreePtrT parent, double value)
{
    return appendNew(parent, newDoubleValue(value));
}

metaTreePtrT copyReplacing(metaTreePtrT start, bool single,
                           const std::function<metaTreePtrT(metaTreePtrT)> &replace)
{
    // lastAtDepth[d]: the copy made last at depth d of the current path.
    std::vector<metaTreePtrT> lastAtDepth;
    metaTreePtrT head = nullptr;
    walkPreOrderPruned(start, single, [&](metaTreePtrT n, int depth) {
        metaTreePtrT replaced = replace ? replace(n) : nullptr;
        metaTreePtrT c = replaced ? replaced : copyOne(n);
        lastAtDepth.resize(std::min<size_t>(lastAtDepth.size(), size_t(depth) + 1));
        metaTreePtrT parent = depth > 0 ? lastAtDepth[depth - 1] : nullptr;
        c->parent = parent;
        if (lastAtDepth.size() == size_t(depth)) {
            if (parent)
                parent->firstChild = c;
            else
                head = c;
            lastAtDepth.push_back(c);
        } else {
            metaTreePtrT prev = lastAtDepth[depth];
            prev->next = c;
            c->previous = prev;
            lastAtDepth[depth] = c;
        }
        if (parent)
            parent->lastChild = c;
        return replaced == nullptr;
    });
    return head;
}

metaTreePtrT copyNode(metaTreePtrT source)
{
    return source ? copyOne(source) : nullptr;
}

metaTreePtrT deepCopy(metaTreePtrT node)
{
    return copyTree(node, true);
}

metaTreePtrT copyChain(metaTreePtrT node)
{
    return copyTree(node, false);
}

const QString &text(metaTreePtrT n)
{
    if (isName(n) || isString(n))
        return *n->token.text;
    return emptyText();
}

double doubleValue(metaTreePtrT n)
{
    return isValue(n) ? n->token.value : 0.0;
}

int doubleToInt(double value)
{
    if (value > -2147483649.0 && value < 2147483648.0)
        return int(value);
    return INT_MIN;
}

int intValue(metaTreePtrT n)
{
    return doubleToInt(doubleValue(n));
}

QVariant variantValue(metaTreePtrT n)
{
    return isVariant(n) ? *n->token.variant : QVariant();
}

static void setText(metaTreePtrT n, const QString &text, metaTreeTokenKind kind)
{
    if (!n)
        return;
    if (n->token.kind() == metaTreeTokenName || n->token.kind() == metaTreeTokenString) {
        *n->token.text = text;
    } else {
        releasePayload(n->token);
        n->token.text = new QString(text);
    }
    n->token.setKind(kind);
}

void setName(metaTreePtrT n, const QString &text)
{
    setText(n, text, metaTreeTokenName);
}

void setString(metaTreePtrT n, const QString &text)
{
    setText(n, text, metaTreeTokenString);
}

void setDoubleValue(metaTreePtrT n, double value)
{
    if (!n)
        return;
    releasePayload(n->token);
    n->token.value = value;
    n->token.setKind(metaTreeTokenValue);
}

void setIntValue(metaTreePtrT n, int value)
{
    setDoubleValue(n, double(value));
}

void setVariantValue(metaTreePtrT n, const QVariant &value)
{
    if (!n)
        return;
    releasePayload(n->token);
    n->token.variant = new QVariant(value);
    n->token.setKind(metaTreeTokenVariant);
}

void setTokenIndex(metaTreePtrT n, int index)
{
    if (n)
        n->token.setIndex(uint32_t(index) & 0xffffffu);
}

void copyToken(metaTreePtrT target, metaTreePtrT source)
{
    if (!target || !source || target == source)
        return;
    copyPayload(target->token, source->token);
    target->id = source->id;
}

metaTreePtrT root(metaTreePtrT n)
{
    while (n && n->parent)
        n = n->parent;
    return n;
}

metaTreePtrT firstSibling(metaTreePtrT n)
{
    if (!n)
        return nullptr;
    if (n->parent)
        return n->parent->firstChild;
    while (n->previous)
        n = n->previous;
    return n;
}

metaTreePtrT lastSibling(metaTreePtrT n)
{
    return lastOf(n);
}

metaTreePtrT nthSibling(metaTreePtrT n, int steps)
{
    if (steps < 0)
        return nullptr;
    while (n && steps-- > 0)
        n = n->next;
    return n;
}

int chainLengthFrom(metaTreePtrT n)
{
    int count = 0;
    for (; n; n = n->next)
        ++count;
    return count;
}

int positionInChain(metaTreePtrT n)
{
    int count = 0;
    for (; n; n = n->previous)
        ++count;
    return count;
}

void appendChildren(metaTreePtrT chain, metaTreePtrT parent)
{
    if (!chain || !parent)
        return;
    linkAppendChildren(chain, parent);
    countModifications(1);
}

void prependChildren(metaTreePtrT chain, metaTreePtrT parent)
{
    if (!chain || !parent)
        return;
    if (parent->firstChild) {
        linkInsertBefore(chain, parent->firstChild);
    } else {
        cutFromOrigin(chain);
        parent->lastChild = adoptChain(chain, parent);
        parent->firstChild = chain;
    }
    countModifications(1);
}

void appendToChain(metaTreePtrT chain, metaTreePtrT member)
{
    if (!chain || !member)
        return;
    linkInsertAfter(chain, lastOf(member));
    countModifications(1);
}

void insertAfter(metaTreePtrT chain, metaTreePtrT member)
{
    if (!chain || !member || chain == member)
        return;
    linkInsertAfter(chain, member);
    countModifications(1);
}

void insertBefore(metaTreePtrT chain, metaTreePtrT member)
{
    if (!chain || !member || chain == member)
        return;
    linkInsertBefore(chain, member);
    countModifications(1);
}

metaTreePtrT detach(metaTreePtrT node)
{
    if (!node)
        return nullptr;
    unlinkOne(node);
    countModifications(1);
    return node;
}

metaTreePtrT splitChainUncounted(metaTreePtrT node)
{
    if (!node)
        return nullptr;
    cutFromOrigin(node);
    adoptChain(node, nullptr);
    return node;
}

metaTreePtrT splitChain(metaTreePtrT node)
{
    if (!node)
        return nullptr;
    splitChainUncounted(node);
    countModifications(1);
    return node;
}

void clearChildren(metaTreePtrT node)
{
    if (!node)
        return;
    countModifications(1);
    metaTreePtrT children = node->firstChild;
    node->firstChild = node->lastChild = nullptr;
    if (children)
        countModifications(freeChainNodes(children));
}

void assignNode(metaTreePtrT target, metaTreePtrT source)
{
    if (!target || !source || target == source)
        return;
    metaTreePtrT children = target->firstChild;
    target->firstChild = target->lastChild = nullptr;
    if (children)
        countModifications(freeChainNodes(children));
    unlinkOne(target);
    copyPayload(target->token, source->token);
    target->id = source->id;
    target->serial = source->serial;
}

void numberNodes(metaTreePtrT node, int &counter)
{
    walkPreOrder(node, false, [&counter](metaTreePtrT n, int) {
        n->token.setIndex(uint32_t(counter) & 0xffffffu);
        ++counter;
    });
}

void freeNode(metaTreePtrT node)
{
    if (!node)
        return;
    // The freed chain leaves its parent, and its previous sibling keeps no
    // link into freed memory.
    cutFromOrigin(node);
    countModifications(freeChainNodes(node));
}

bool compareKeys(metaTreePtrT a, metaTreePtrT b)
{
    return a && b && tokensEqual(a->token, b->token);
}

bool nameEquals(metaTreePtrT node, const QString &text)
{
    return isName(node) && *node->token.text == text;
}

bool treesEqual(metaTreePtrT a, metaTreePtrT b, bool compareTokens)
{
    std::vector<std::pair<metaTreePtrT, metaTreePtrT>> pending;
    pending.emplace_back(a, b);
    while (!pending.empty()) {
        auto [x, y] = pending.back();
        pending.pop_back();
        if (!x && !y)
            continue;
        if (!x || !y || !nodesMatch(x, y, compareTokens))
            return false;
        pending.emplace_back(x->next, y->next);
        pending.emplace_back(x->firstChild, y->firstChild);
    }
    return true;
}

metaTreePtrT findPattern(metaTreePtrT pattern, metaTreePtrT start, bool compareTokens)
{
    if (!pattern)
        return nullptr;
    for (metaTreePtrT c = start; c; c = c->next) {
        if (!nodesMatch(pattern, c, compareTokens))
            continue;
        if (pattern->next && !(c->next && findPattern(pattern->next, c->next, compareTokens)))
            continue;
        if (pattern->firstChild
            && !(c->firstChild && findPattern(pattern->firstChild, c->firstChild, compareTokens)))
            continue;
        return c;
    }
    return nullptr;
}

bool coversPattern(metaTreePtrT pattern, metaTreePtrT chain, bool firstOnly)
{
    std::unordered_set<metaTreePtrT> used;
    for (metaTreePtrT p = pattern; p; p = firstOnly ? nullptr : p->next) {
        metaTreePtrT partner = nullptr;
        for (metaTreePtrT q = chain; q && !partner; q = q->next) {
            if (used.count(q))
                continue;
            if (tokensEqual(p->token, q->token) && coversPattern(p->firstChild, q->firstChild, false))
                partner = q;
        }
        if (!partner)
            return false;
        used.insert(partner);
    }
    return true;
}

bool isAncestorOrEarlier(metaTreePtrT a, metaTreePtrT b, bool ancestorsOnly)
{
    if (!a || !b)
        return false;
    std::vector<metaTreePtrT> pathA, pathB;
    for (metaTreePtrT n = a; n; n = n->parent)
        pathA.push_back(n);
    for (metaTreePtrT n = b; n; n = n->parent)
        pathB.push_back(n);
    if (pathA.back() != pathB.back() || pathB.size() < pathA.size())
        return false;
    if (ancestorsOnly || pathB.size() > pathA.size()) {
        // b's ancestor at a's depth.
        if (pathB[pathB.size() - pathA.size()] != a)
            return false;
        return pathB.size() > pathA.size() || a == b;
    }
    for (metaTreePtrT n = b; n; n = n->previous)
        if (n == a)
            return true;
    return false;
}

} // namespace metaTreeStore
