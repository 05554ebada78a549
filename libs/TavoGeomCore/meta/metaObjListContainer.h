#pragma once
// List containers: meta objects whose children are the list's elements, read
// by index through a child cache (metaObjChildCacheC), and the typed lists
// built on them.

#include "TavoGeomCore/meta/metaObjAttribute.h"
#include "TavoGeomCore/meta/metaObjChildCache.h"
#include "TavoGeomCore/meta/metaTextArray.h"

#include <vector>

class metaObjListContainerC : public metaObjectC
{
public:
    metaObjListContainerC() = default;
    metaObjListContainerC(metaTreePtrT node, bool owns) : metaObjectC(node, owns) {}
    metaObjListContainerC(const metaObjectC &other, int ownOverride = -1)
        : metaObjectC(other, ownOverride)
    {
    }
    metaObjListContainerC(const metaObjListContainerC &other) = default;
    metaObjListContainerC &operator=(const metaObjListContainerC &other)
    {
        assign(other);
        return *this;
    }

    int count() const;
    metaTreePtrT nodeAt(int index) const;
    metaTreePtrT nodeAtChecked(int index, int *ok) const;
    metaTreePtrT lastNode() const;
    int countKey(const mzComStringC &key) const;
    metaTreePtrT nodeAtKey(const mzComStringC &key, int index) const;
    metaTreePtrT firstNodeWithKey(const mzComStringC &key) const { return nodeAtKey(key, 0); }
    int nodesWithKey(const mzComStringC &key, QList<metaTreePtrT> &nodes) const;
    // Adds Name children with the key until there are n of them.
    void ensureKeyCount(const mzComStringC &key, int n);
    // The index-th child with the key, made (with the ones before it) when missing.
    metaTreePtrT nodeAtKeyEnsured(const mzComStringC &key, int index);
    // Appends String children with the text until there are n children.
    void padStringValues(int n, const mzComStringC &text);
    // Assigns the meta object and empties the cache.
    void assign(const metaObjectVirtualDataBaseC &other);

protected:
    mutable metaObjChildCacheC m_cache;
};

class metaObjListStrContainerC : public metaObjListContainerC
{
public:
    using metaObjListContainerC::metaObjListContainerC;

    mzComStringC at(int index, int *ok = nullptr) const;
    void setAt(int index, const mzComStringC &text, int *ok = nullptr);
    metaTextArray values() const;
    int indexOf(const mzComStringC &text) const;
    // Removes the element at the index; false when there is none.
    bool removeAt(int index) { return removeNthChild(index); }
};

// A list of numbers (Value tokens) read as T.
template <class T> class metaObjListValContainerT : public metaObjListContainerC
{
public:
    using metaObjListContainerC::metaObjListContainerC;

    T at(int index, int *ok = nullptr) const
    {
        metaTreePtrT n = nodeAt(index);
        int *flag = metaObjDummyOk(ok);
        *flag = metaTreeStore::isValue(n) ? 1 : 0;
        return *flag ? convert(metaTreeStore::doubleValue(n)) : T();
    }
    void setAt(int index, T value, int *ok = nullptr)
    {
        metaTreePtrT n = nodeAt(index);
        int *flag = metaObjDummyOk(ok);
        *flag = metaTreeStore::isValue(n) ? 1 : 0;
        if (*flag)
            metaTreeStore::setDoubleValue(n, double(value));
    }
    void append(T value)
    {
        if (node())
            metaTreeStore::appendNewDoubleChild(node(), double(value));
    }
    void appendValue(T value) { append(value); }
    // The index of the first element numerically equal to value, or -1.
    int indexOf(T value) const
    {
        const int n = count();
        for (int i = 0; i < n; ++i) {
            int ok = 0;
            if (at(i, &ok) == value && ok)
                return i;
        }
        return -1;
    }
    // Makes the values the list's elements: a list of n children gets the
    // values in order (each child becomes a number, whatever it held; the
    // nodes keep their identity), any other list is replaced.
    void setValues(const T *values, int n)
    {
        if (!node())
            return;
        if (metaTreeStore::chainLengthFrom(node()->firstChild) == n) {
            int i = 0;
            for (metaTreePtrT c = node()->firstChild; c; c = c->next)
                metaTreeStore::setDoubleValue(c, double(values[i++]));
            return;
        }
        metaTreeStore::clearChildren(node());
        appendValues(values, n);
    }
    // Appends one number per value after the last child.
    void appendValues(const T *values, int n)
    {
        if (!node() || n <= 0)
            return;
        metaTreePtrT chain = metaTreeStore::newDoubleValue(double(values[0]));
        metaTreePtrT last = chain;
        for (int i = 1; i < n; ++i) {
            metaTreePtrT next = metaTreeStore::newDoubleValue(double(values[i]));
            metaTreeStore::insertAfter(next, last);
            last = next;
        }
        metaTreeStore::appendChildren(chain, node());
    }
    void setValues(const std::vector<T> &values) { setValues(values.data(), int(values.size())); }
    std::vector<T> values() const
    {
        std::vector<T> result;
        const int n = count();
        result.reserve(size_t(n));
        for (int i = 0; i < n; ++i)
            result.push_back(at(i));
        return result;
    }

private:
    static T convert(double v)
    {
        if constexpr (std::is_same<T, int>::value)
            return metaTreeStore::doubleToInt(v);
        else
            return T(v);
    }
};

class metaObjPoint2dC : public metaObjListValContainerT<double>
{
public:
    using metaObjListValContainerT<double>::metaObjListValContainerT;
    void set(double x, double y) { setValues({x, y}); }
    // The coordinates; (0, 0) and false unless the node holds two numbers.
    bool get(double &x, double &y) const
    {
        x = y = 0.0;
        if (count() != 2)
            return false;
        int ok[2] = {};
        const double vx = at(0, &ok[0]);
        const double vy = at(1, &ok[1]);
        if (!ok[0] || !ok[1])
            return false;
        x = vx;
        y = vy;
        return true;
    }
};

class metaObjPoint3dC : public metaObjListValContainerT<double>
{
public:
    using metaObjListValContainerT<double>::metaObjListValContainerT;
    void set(double x, double y, double z) { setValues({x, y, z}); }
    // The coordinates; false unless the node holds three values.
    bool get(double &x, double &y, double &z) const
    {
        if (count() != 3)
            return false;
        int ok[3] = {};
        x = at(0, &ok[0]);
        y = at(1, &ok[1]);
        z = at(2, &ok[2]);
        return ok[0] && ok[1] && ok[2];
    }
};

class metaObjMatrix4x4C : public metaObjListValContainerT<double>
{
public:
    using metaObjListValContainerT<double>::metaObjListValContainerT;
};

// Elements of any key, each a Name node with its own subtree.
class metaObjListObjectContainerC : public metaObjListContainerC
{
public:
    using metaObjListContainerC::metaObjListContainerC;
};

// The same with every element viewed as T, the common base of the elements.
template <class T> class metaObjListObjectCommonBaseTemplateC : public metaObjListObjectContainerC
{
public:
    using metaObjListObjectContainerC::metaObjListObjectContainerC;

    T at(int index, int *ok = nullptr) const
    {
        metaTreePtrT n = nodeAt(index);
        *metaObjDummyOk(ok) = n ? 1 : 0;
        return T(n, false);
    }
};
