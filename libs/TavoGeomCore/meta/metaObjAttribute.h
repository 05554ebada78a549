#pragma once
// Typed views of attributes: an attribute is a child node named by an
// upper-case key whose first child is the value (a String for texts, a Value
// for ints and doubles, a Name for keys). The node variants view a value
// token itself, as elements of lists are.
//
// A schema class gives each of its keys K the accessors K(ok) (read),
// K(value) (write), hasK() (test, adds nothing) and objK() (the child as its
// class, not owning it); reads, writes and objK() add a missing K child as
// the last child. The META_ATTR_* macros below write them.
//
// Every class of a meta schema has a static classKey() and three
// constructors: from a node with an ownership flag, from another handle, and
// empty; META_OBJECT_CLASS writes them.

#include "TavoGeomCore/meta/metaObject.h"

// The dummy flag of readers whose caller passes no ok pointer.
int *metaObjDummyOk(int *ok);

class metaObjStrC : public metaObjectC
{
public:
    metaObjStrC() = default;
    metaObjStrC(metaTreePtrT node, bool owns) : metaObjectC(node, owns) {}
    metaObjStrC(const metaObjectC &other, int ownOverride = -1) : metaObjectC(other, ownOverride) {}
    mzComStringC get(int *ok = nullptr) const;
    void set(const mzComStringC &value);
};

class metaObjIntC : public metaObjectC
{
public:
    metaObjIntC() = default;
    metaObjIntC(metaTreePtrT node, bool owns) : metaObjectC(node, owns) {}
    metaObjIntC(const metaObjectC &other, int ownOverride = -1) : metaObjectC(other, ownOverride) {}
    int get(int *ok = nullptr) const;
    void set(int value);
};

class metaObjDoubleC : public metaObjectC
{
public:
    metaObjDoubleC() = default;
    metaObjDoubleC(metaTreePtrT node, bool owns) : metaObjectC(node, owns) {}
    metaObjDoubleC(const metaObjectC &other, int ownOverride = -1) : metaObjectC(other, ownOverride) {}
    double get(int *ok = nullptr) const;
    void set(double value);
};

// A value that is a Name token (an unquoted word in meta-tree text).
class metaObjKeyC : public metaObjectC
{
public:
    metaObjKeyC() = default;
    metaObjKeyC(metaTreePtrT node, bool owns) : metaObjectC(node, owns) {}
    metaObjKeyC(const metaObjectC &other, int ownOverride = -1) : metaObjectC(other, ownOverride) {}
    mzComStringC get(int *ok = nullptr) const;
    void set(const mzComStringC &value);
};

class metaObjStrNodeC : public metaObjectC
{
public:
    metaObjStrNodeC() = default;
    metaObjStrNodeC(metaTreePtrT node, bool owns) : metaObjectC(node, owns) {}
    mzComStringC get(int *ok = nullptr) const;
    void set(const mzComStringC &value);
};

class metaObjIntNodeC : public metaObjectC
{
public:
    metaObjIntNodeC() = default;
    metaObjIntNodeC(metaTreePtrT node, bool owns) : metaObjectC(node, owns) {}
    int get(int *ok = nullptr) const;
    void set(int value);
};

class metaObjDoubleNodeC : public metaObjectC
{
public:
    metaObjDoubleNodeC() = default;
    metaObjDoubleNodeC(metaTreePtrT node, bool owns) : metaObjectC(node, owns) {}
    double get(int *ok) const;
    double get() const { return get(nullptr); }
    void set(double value);
};

// The three constructors of a schema class, for classes whose node key is
// the one of a concrete class below them.
#define META_OBJECT_CONSTRUCTORS(Class, Base)                                                      \
public:                                                                                            \
    Class() = default;                                                                             \
    Class(metaTreePtrT node, bool owns) : Base(node, owns) {}                                      \
    Class(const metaObjectC &other, int ownOverride = -1) : Base(other, ownOverride) {}

#define META_OBJECT_CLASS(Class, Base, Key)                                                        \
    META_OBJECT_CONSTRUCTORS(Class, Base)                                                          \
    static mzComStringC classKey() { return mzComStringC(Key); }                                   \
    /* A view of a new parentless node named by the class key. */                                  \
    static Class newNode(bool owns) { return Class(metaTreeStore::newName(QStringLiteral(Key)), owns); }

// The accessors of an attribute key K with the view class View.
#define META_ATTR(K, Type, ArgType, View)                                                          \
    Type K(int *ok = nullptr) { return View(getOrAddChild(mzComStringC(#K)), false).get(ok); }     \
    void K(ArgType value) { View(getOrAddChild(mzComStringC(#K)), false).set(value); }             \
    int has##K() const { return hasChild(mzComStringC(#K)) ? 1 : 0; }                              \
    View obj##K() { return View(getOrAddChild(mzComStringC(#K)), false); }

#define META_ATTR_STR(K) META_ATTR(K, mzComStringC, const mzComStringC &, metaObjStrC)
#define META_ATTR_INT(K) META_ATTR(K, int, int, metaObjIntC)
#define META_ATTR_DOUBLE(K) META_ATTR(K, double, double, metaObjDoubleC)
#define META_ATTR_KEY(K) META_ATTR(K, mzComStringC, const mzComStringC &, metaObjKeyC)

// A child that is itself a schema object or a container.
#define META_CHILD(K, Class)                                                                       \
    int has##K() const { return hasChild(mzComStringC(#K)) ? 1 : 0; }                              \
    Class obj##K() { return Class(getOrAddChild(mzComStringC(#K)), false); }

// A class with two meta bases holds two metaObjectC parts over its one node,
// so the node operations are ambiguous in it. This takes the ones that the
// accessors and most callers use from the first base, and meta() hands that
// part to code that expects a meta object.
#define META_OBJECT_TWO_BASES(Base)                                                                \
public:                                                                                            \
    metaObjectC &meta() { return static_cast<Base &>(*this); }                                     \
    const metaObjectC &meta() const { return static_cast<const Base &>(*this); }                   \
    metaTreePtrT getOrAddChild(const mzComStringC &key) { return Base::getOrAddChild(key); }       \
    metaTreePtrT findChild(const mzComStringC &key) const { return Base::findChild(key); }         \
    bool hasChild(const mzComStringC &key) const { return Base::hasChild(key); }                   \
    int childCount() const { return Base::childCount(); }                                          \
    bool isKey(const mzComStringC &key) const { return Base::isKey(key); }                         \
    const QString &keyText() const { return Base::keyText(); }                                     \
    metaTreePtrT parentNode() const { return Base::parentNode(); }                                 \
    bool detachNode(bool owns) { return Base::detachNode(owns); }                                  \
    mzComStringC writeToString(bool single = false, int options = 0) const                         \
    {                                                                                              \
        return Base::writeToString(single, options);                                               \
    }
