#include "TavoGeomCore/meta/metaObjListContainer.h"

namespace S = metaTreeStore;

int metaObjListContainerC::count() const
{
    return m_cache.count(m_node, nullptr);
}

metaTreePtrT metaObjListContainerC::nodeAt(int index) const
{
    if (index < 0)
        return nullptr;
    return m_cache.fetch(m_node, nullptr, uint64_t(index));
}

metaTreePtrT metaObjListContainerC::nodeAtChecked(int index, int *ok) const
{
    metaTreePtrT n = nodeAt(index);
    *metaObjDummyOk(ok) = n ? 1 : 0;
    return n;
}

metaTreePtrT metaObjListContainerC::lastNode() const
{
    mzComCritSecLocker locker(m_cache.lock());
    return nodeAt(count() - 1);
}

int metaObjListContainerC::countKey(const mzComStringC &key) const
{
    return m_cache.count(m_node, &key.qString());
}

metaTreePtrT metaObjListContainerC::nodeAtKey(const mzComStringC &key, int index) const
{
    if (index < 0)
        return nullptr;
    return m_cache.fetch(m_node, &key.qString(), uint64_t(index));
}

int metaObjListContainerC::nodesWithKey(const mzComStringC &key, QList<metaTreePtrT> &nodes) const
{
    nodes.clear();
    mzComCritSecLocker locker(m_cache.lock());
    const int n = countKey(key);
    nodes.reserve(n);
    for (int i = 0; i < n; ++i)
        nodes.append(nodeAtKey(key, i));
    return n;
}

void metaObjListContainerC::ensureKeyCount(const mzComStringC &key, int n)
{
    if (!m_node)
        return;
    mzComCritSecLocker locker(m_cache.lock());
    int missing = n - countKey(key);
    if (missing <= 0)
        return;
    metaTreePtrT head = S::newName(key.qString());
    metaTreePtrT last = head;
    while (--missing > 0) {
        metaTreePtrT made = S::newName(key.qString());
        S::insertAfter(made, last);
        last = made;
    }
    S::appendChildren(head, m_node);
}

metaTreePtrT metaObjListContainerC::nodeAtKeyEnsured(const mzComStringC &key, int index)
{
    if (index < 0)
        return nullptr;
    mzComCritSecLocker locker(m_cache.lock());
    ensureKeyCount(key, index + 1);
    return nodeAtKey(key, index);
}

void metaObjListContainerC::padStringValues(int n, const mzComStringC &text)
{
    if (!m_node)
        return;
    mzComCritSecLocker locker(m_cache.lock());
    for (int missing = n - count(); missing > 0; --missing)
        S::appendNewStringChild(m_node, text.qString());
}

void metaObjListContainerC::assign(const metaObjectVirtualDataBaseC &other)
{
    metaObjectVirtualDataBaseC::assign(other);
    m_cache.clear();
}

mzComStringC metaObjListStrContainerC::at(int index, int *ok) const
{
    metaTreePtrT n = nodeAt(index);
    *metaObjDummyOk(ok) = n ? 1 : 0;
    return n ? mzComStringC(S::text(n)) : mzComStringC();
}

void metaObjListStrContainerC::setAt(int index, const mzComStringC &text, int *ok)
{
    metaTreePtrT n = nodeAt(index);
    *metaObjDummyOk(ok) = n ? 1 : 0;
    if (n)
        S::setString(n, text.qString());
}

metaTextArray metaObjListStrContainerC::values() const
{
    metaTextArray texts;
    const int n = count();
    for (int i = 0; i < n; ++i)
        texts.append(at(i));
    return texts;
}

int metaObjListStrContainerC::indexOf(const mzComStringC &text) const
{
    const int n = count();
    for (int i = 0; i < n; ++i)
        if (S::text(nodeAt(i)) == text.qString())
            return i;
    return -1;
}
