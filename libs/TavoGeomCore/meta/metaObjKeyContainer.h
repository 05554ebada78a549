#pragma once
// Element containers whose elements are found by their key, with a child
// cache for counting and indexed access.

#include "TavoGeomCore/meta/metaObjAttribute.h"
#include "TavoGeomCore/meta/metaObjChildCache.h"

class metaObjKeyContainerC : public metaObjectC
{
public:
    metaObjKeyContainerC() = default;
    metaObjKeyContainerC(metaTreePtrT node, bool owns) : metaObjectC(node, owns) {}
    metaObjKeyContainerC(const metaObjectC &other, int ownOverride = -1)
        : metaObjectC(other, ownOverride)
    {
    }
    metaObjKeyContainerC(const metaObjKeyContainerC &other) = default;
    metaObjKeyContainerC &operator=(const metaObjKeyContainerC &other)
    {
        assign(other);
        m_cache.clear();
        return *this;
    }

    int countKey(const mzComStringC &key) const { return m_cache.count(m_node, &key.qString()); }
    metaTreePtrT nodeAtKey(const mzComStringC &key, int index) const
    {
        return index < 0 ? nullptr : m_cache.fetch(m_node, &key.qString(), uint64_t(index));
    }
    using metaObjectC::addChild;
    // A new child with the key and no value, appended as the last child.
    metaTreePtrT addChild(const mzComStringC &key) { return addEmptyChild(key); }
    // Removes the index-th child with the key; 1 when one was removed.
    int removeAtKey(const mzComStringC &key, int index);
    // Removes every child with the key; the number removed.
    int removeAllKey(const mzComStringC &key) { return removeAllChildren(key); }

protected:
    mutable metaObjChildCacheC m_cache;
};

// The elements named by T's key, viewed as T.
template <class T> class metaObjKeyContainerTemplateC : public metaObjKeyContainerC
{
public:
    using metaObjKeyContainerC::metaObjKeyContainerC;

    int count() const { return countKey(T::classKey()); }
    // A view without node when there is no such element.
    T at(int index) const { return T(nodeAtKey(T::classKey(), index), false); }
    // A new element without value as the last child.
    T append()
    {
        return T(m_node ? metaTreeStore::appendNewNameChild(m_node, T::classKey().qString()) : nullptr,
                 false);
    }
};

// One entry of a dictionary: a "PAIR" node with a key part (K's child) and
// a value part (V's child), each made when first asked for.
template <class K, class V> class metaObjDictPairTemplateC : public metaObjectC
{
    META_OBJECT_CLASS(metaObjDictPairTemplateC, metaObjectC, "PAIR")

    K key() { return K(getOrAddChild(K::classKey()), false); }
    V value() { return V(getOrAddChild(V::classKey()), false); }
    int hasKey() const { return hasChild(K::classKey()) ? 1 : 0; }
    int hasValue() const { return hasChild(V::classKey()) ? 1 : 0; }
};

// A dictionary: an element container of pairs.
template <class K, class V>
class metaObjDictTemplateC : public metaObjKeyContainerTemplateC<metaObjDictPairTemplateC<K, V>>
{
public:
    typedef metaObjDictPairTemplateC<K, V> PairType;
    using metaObjKeyContainerTemplateC<PairType>::metaObjKeyContainerTemplateC;
};
