#include "TavoGeomCore/meta/metaObject.h"

#include "TavoGeomCore/meta/metaObjEnum.h"
#include "TavoGeomCore/meta/metaObjectCustomStorage.h"
#include "TavoGeomCore/meta/metaTreeTextReader.h"
#include "TavoGeomCore/meta/metaTreeTextWriter.h"

namespace S = metaTreeStore;

// --- metaObjectVirtualDataBaseC ---------------------------------------------

metaObjectVirtualDataBaseC::metaObjectVirtualDataBaseC() = default;

metaObjectVirtualDataBaseC::metaObjectVirtualDataBaseC(metaTreePtrT node, bool owns)
{
    initNode(node, owns);
}

metaObjectVirtualDataBaseC::metaObjectVirtualDataBaseC(const metaObjectVirtualDataBaseC &other,
                                                       int ownOverride)
{
    initFrom(other, ownOverride);
}

metaObjectVirtualDataBaseC::~metaObjectVirtualDataBaseC()
{
    if (ownsNode())
        S::freeNode(m_node);
}

void metaObjectVirtualDataBaseC::initNode(metaTreePtrT node, bool owns)
{
    if (m_node)
        return;
    m_node = node;
    m_flags = (node && owns) ? OwnsNode : 0;
}

void metaObjectVirtualDataBaseC::initFrom(const metaObjectVirtualDataBaseC &other, int ownOverride)
{
    if (!m_node && other.m_node) {
        if (other.ownsNode()) {
            m_node = S::copyChain(other.m_node);
            m_flags = OwnsNode;
        } else {
            m_node = other.m_node;
            m_flags = 0;
        }
    }
    if (ownOverride >= 0 && m_node)
        setOwnership(ownOverride != 0);
}

void metaObjectVirtualDataBaseC::assign(const metaObjectVirtualDataBaseC &other)
{
    if (&other == this)
        return;
    if (ownsNode())
        S::freeNode(m_node);
    m_node = nullptr;
    m_flags = 0;
    initFrom(other, -1);
}

void metaObjectVirtualDataBaseC::setNode(metaTreePtrT node, bool owns)
{
    if (ownsNode() && node != m_node)
        S::freeNode(m_node);
    m_node = node;
    m_flags = (node && owns) ? OwnsNode : 0;
}

void metaObjectVirtualDataBaseC::setOwnership(bool owns)
{
    m_flags = owns ? (m_flags | OwnsNode) : (m_flags & ~uint32_t(OwnsNode));
}

void metaObjectVirtualDataBaseC::releaseNode()
{
    m_node = nullptr;
    m_flags = 0;
}

// --- comparators and search ---------------------------------------------------

bool metaNodeCompareKeyC::matches(metaTreePtrT node)
{
    return S::nameEquals(node, m_key.qString());
}

bool metaNodeCompareKeyNrC::matches(metaTreePtrT node)
{
    if (!S::nameEquals(node, m_key.qString()))
        return false;
    if (m_n == 0)
        return true;
    --m_n;
    return false;
}

metaTreePtrT metaTreeSearch(metaTreePtrT start, metaNodeCompareInterfaceC &comparator, int depth)
{
    for (metaTreePtrT n = start; n; n = n->next) {
        if (comparator.matches(n))
            return n;
        if (depth > 0 && n->firstChild)
            if (metaTreePtrT found = metaTreeSearch(n->firstChild, comparator, depth - 1))
                return found;
    }
    return nullptr;
}

metaTreePtrT metaTreeFindByKey(metaTreePtrT start, const mzComStringC &key, int depth)
{
    metaNodeCompareKeyC comparator(key);
    return metaTreeSearch(start, comparator, depth);
}

// --- metaObjectC --------------------------------------------------------------

namespace {

metaTreePtrT readChain(const QString &text, bool isFile, bool finish)
{
    metaTreeTextReader reader;
    metaTreePtrT chain = isFile ? reader.parseFile(text) : reader.parse(text);
    if (chain && finish)
        metaTreeFinishAfterRead(chain, false);
    return chain;
}

// The direct children of parent named key, in order.
template <class F> void forEachChildWithKey(metaTreePtrT parent, const QString &key, F f)
{
    if (!parent)
        return;
    for (metaTreePtrT c = parent->firstChild; c; c = c->next)
        if (S::nameEquals(c, key) && !f(c))
            return;
}

void removeAndFree(metaTreePtrT child)
{
    S::freeNode(S::detach(child));
}

} // namespace

metaObjectC::metaObjectC() = default;

metaObjectC::metaObjectC(metaTreePtrT node, bool owns)
{
    initNode(node, owns);
}

metaObjectC::metaObjectC(const metaObjectC &other, int ownOverride)
    : metaObjectVirtualDataBaseC(other, ownOverride)
{
    // Reached as a base of a class whose constructor did not name the
    // virtual base: the node is taken here.
    initFrom(other, ownOverride);
}

metaObjectC::metaObjectC(const mzComStringC &key, bool owns)
{
    initNode(S::newName(key.qString()), owns);
}

metaObjectC::metaObjectC(const mzComStringC &text, bool owns, bool finish)
{
    initNode(readChain(text.qString(), false, finish), owns);
}

metaObjectC::metaObjectC(FromFile, const mzComStringC &path, bool owns, bool finish)
{
    initNode(readChain(path.qString(), true, finish), owns);
}

metaObjectC::~metaObjectC() = default;

bool metaObjectC::detachNode(bool owns)
{
    if (!m_node)
        return false;
    S::detach(m_node);
    setOwnership(owns);
    return true;
}

metaTreePtrT metaObjectC::cloneNode(bool deep) const
{
    if (!m_node)
        return nullptr;
    return deep ? S::deepCopy(m_node) : S::copyChain(m_node);
}

bool metaObjectC::isNamed() const
{
    return S::isName(m_node);
}

bool metaObjectC::isKey(const mzComStringC &key) const
{
    return S::nameEquals(m_node, key.qString());
}

const QString &metaObjectC::keyText() const
{
    static const QString empty;
    return S::isName(m_node) ? S::text(m_node) : empty;
}

bool metaObjectC::setKey(const mzComStringC &text)
{
    if (!m_node)
        return false;
    S::setName(m_node, text.qString());
    return true;
}

metaTreePtrT metaObjectC::parentNode() const
{
    return m_node ? m_node->parent : nullptr;
}

metaTreePtrT metaObjectC::findAncestor(const mzComStringC &key) const
{
    if (!m_node)
        return nullptr;
    if (key.isEmpty())
        return m_node->parent;
    for (metaTreePtrT n = m_node->parent; n; n = n->parent)
        if (S::nameEquals(n, key.qString()))
            return n;
    return nullptr;
}

metaTreePtrT metaObjectC::findChild(const mzComStringC &key) const
{
    return m_node ? metaTreeFindByKey(m_node->firstChild, key, 0) : nullptr;
}

bool metaObjectC::hasChild(const mzComStringC &key) const
{
    return findChild(key) != nullptr;
}

metaTreePtrT metaObjectC::findChildKeyNr(int n, const mzComStringC &key) const
{
    if (!m_node || n < 0)
        return nullptr;
    metaNodeCompareKeyNrC comparator(key, n);
    return metaTreeSearch(m_node->firstChild, comparator, 0);
}

metaTreePtrT metaObjectC::nthChild(int n) const
{
    return m_node ? S::nthSibling(m_node->firstChild, n) : nullptr;
}

int metaObjectC::childCount() const
{
    return m_node ? S::chainLengthFrom(m_node->firstChild) : 0;
}

metaTreePtrT metaObjectC::nextChild(metaTreePtrT previous) const
{
    if (!m_node)
        return nullptr;
    return previous ? previous->next : m_node->firstChild;
}

metaTreePtrT metaObjectC::nextChildWithKey(metaTreePtrT previous, const mzComStringC &key) const
{
    if (!m_node)
        return nullptr;
    return metaTreeFindByKey(previous ? previous->next : m_node->firstChild, key, 0);
}

int metaObjectC::indexOfChild(metaTreePtrT node) const
{
    int index = 0;
    for (metaTreePtrT c = m_node ? m_node->firstChild : nullptr; c; c = c->next, ++index)
        if (c == node)
            return index;
    return -1;
}

int metaObjectC::indexOfChildWithKey(const mzComStringC &key, metaTreePtrT node) const
{
    int index = 0;
    int found = -1;
    forEachChildWithKey(m_node, key.qString(), [&](metaTreePtrT c) {
        if (c == node) {
            found = index;
            return false;
        }
        ++index;
        return true;
    });
    return found;
}

metaTreePtrT metaObjectC::getOrAddChild(const mzComStringC &key)
{
    if (!m_node)
        return nullptr;
    if (metaTreePtrT child = findChild(key))
        return child;
    return S::appendNewNameChild(m_node, key.qString());
}

metaTreePtrT metaObjectC::addChild(const mzComStringC &key, metaTreePtrT value, bool copy)
{
    if (!m_node)
        return nullptr;
    metaTreePtrT child = S::appendNewNameChild(m_node, key.qString());
    if (value)
        S::appendChildren(copy ? S::copyChain(value) : value, child);
    return child;
}

metaTreePtrT metaObjectC::addEmptyChild(const mzComStringC &key)
{
    return addChild(key, nullptr, false);
}

metaTreePtrT metaObjectC::setChild(const mzComStringC &key, metaObjectC &value, bool copy)
{
    if (!m_node)
        return nullptr;
    metaTreePtrT child = findChild(key);
    if (child)
        S::clearChildren(child);
    else
        child = S::appendNewNameChild(m_node, key.qString());
    if (value.node()) {
        if (copy) {
            S::appendChildren(S::copyChain(value.node()), child);
        } else {
            // The tree owns the node from now on.
            value.setOwnership(false);
            S::appendChildren(value.node(), child);
        }
    }
    return child;
}

metaTreePtrT metaObjectC::appendChildNode(metaTreePtrT node, bool copy)
{
    if (!m_node || !node)
        return nullptr;
    metaTreePtrT appended = copy ? S::copyChain(node) : node;
    S::appendChildren(appended, m_node);
    return appended;
}

metaTreePtrT metaObjectC::insertChild(metaTreePtrT before, metaTreePtrT after, metaTreePtrT value,
                                      bool copy)
{
    if (!m_node || !value)
        return nullptr;
    metaTreePtrT inserted = copy ? S::copyChain(value) : value;
    if (before)
        S::insertBefore(inserted, before);
    else if (after)
        S::insertAfter(inserted, after);
    else
        S::appendChildren(inserted, m_node);
    return inserted;
}

metaTreePtrT metaObjectC::appendStringValue(const mzComStringC &text)
{
    return m_node ? S::appendNewStringChild(m_node, text.qString()) : nullptr;
}

void metaObjectC::setStringValues(const QStringList &texts)
{
    if (!m_node)
        return;
    S::clearChildren(m_node);
    for (const QString &text : texts)
        S::appendNewStringChild(m_node, text);
}

bool metaObjectC::removeChild(const mzComStringC &key)
{
    metaTreePtrT child = findChild(key);
    if (!child)
        return false;
    removeAndFree(child);
    return true;
}

bool metaObjectC::removeChildKeyNr(int n, const mzComStringC &key)
{
    metaTreePtrT child = findChildKeyNr(n, key);
    if (!child)
        return false;
    removeAndFree(child);
    return true;
}

bool metaObjectC::removeNthChild(int n)
{
    metaTreePtrT child = nthChild(n);
    if (!child)
        return false;
    removeAndFree(child);
    return true;
}

int metaObjectC::removeAllChildren(const mzComStringC &key)
{
    if (!m_node)
        return 0;
    int removed = 0;
    metaTreePtrT c = m_node->firstChild;
    while (c) {
        metaTreePtrT next = c->next;
        if (S::nameEquals(c, key.qString())) {
            removeAndFree(c);
            ++removed;
        }
        c = next;
    }
    return removed;
}

void metaObjectC::clearChildren()
{
    if (m_node)
        S::clearChildren(m_node);
}

void metaObjectC::assignContent(metaTreePtrT other, bool keepKey)
{
    if (!m_node || !other)
        return;
    // Copied before clearing, so that the node may be given its own subtree.
    metaTreePtrT children = S::copyChain(other->firstChild);
    if (!keepKey)
        S::copyToken(m_node, other);
    S::clearChildren(m_node);
    if (children)
        S::appendChildren(children, m_node);
}

metaTreePtrT metaObjectC::findChildMatching(const metaObjectC &pattern) const
{
    if (!m_node || !pattern.node())
        return nullptr;
    return S::findPattern(pattern.node(), m_node->firstChild, true);
}

int metaObjectC::findAllMatching(const metaObjectC &pattern, QList<metaTreePtrT> &found) const
{
    found.clear();
    if (!m_node || !pattern.node())
        return 0;
    for (metaTreePtrT c = S::findPattern(pattern.node(), m_node->firstChild, true); c;
         c = S::findPattern(pattern.node(), c->next, true))
        found.append(c);
    return int(found.size());
}

bool metaObjectC::coversPattern(const metaObjectC &other, bool firstOnly) const
{
    return S::coversPattern(m_node, other.node(), firstOnly);
}

metaObjEnumC metaObjectC::childEnum() const
{
    return m_node ? metaObjEnumC(m_node->firstChild, false) : metaObjEnumC();
}

namespace {

// Writes the tree, or the copy that custom storage prepared in its place.
template <class W> auto writePrepared(metaTreePtrT node, bool single, W write)
{
    metaTreePtrT prepared = metaTreePrepareForWrite(node, single);
    auto result = write(prepared ? prepared : node);
    S::freeNode(prepared);
    return result;
}

} // namespace

int metaObjectC::writeToString(mzComStringC &text, bool single, int options) const
{
    text.clear();
    if (!m_node)
        return 0;
    QString written;
    writePrepared(m_node, single, [&](metaTreePtrT n) {
        metaTreeTextWriter writer(&written);
        writer.write(n, single, options);
        return 0;
    });
    text = written;
    return 1;
}

mzComStringC metaObjectC::writeToString(bool single, int options) const
{
    mzComStringC text;
    writeToString(text, single, options);
    return text;
}

int metaObjectC::writeToFile(const mzComStringC &path, bool single, int options) const
{
    if (!m_node)
        return 0;
    return writePrepared(m_node, single, [&](metaTreePtrT n) {
        return int(metaTreeTextWriter::writeFile(n, path.qString(), single, options));
    });
}
