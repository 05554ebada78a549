#pragma once
// Checks of the keyed accessors of schema classes, used as tables: one line
// per key, each running the same read / write / has / obj sequence.

#include "metaTestUtil.h"

#include "TavoGeomCore/meta/metaObjAttribute.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <type_traits>
#include <utility>

// The node of any schema view, also of classes with two meta bases.
template <class C> metaTreePtrT metaSchemaNode(const C &view)
{
    return static_cast<const metaObjectVirtualDataBaseC &>(view).node();
}

// Each class key against the text the files hold.
inline void metaSchemaCheckClassKeys(std::initializer_list<std::pair<mzComStringC, const char *>> keys)
{
    for (const auto &k : keys)
        EXPECT_EQ(k.first.toQString(), QLatin1String(k.second));
}

// A value attribute K of class C: absent at first, a read adds it empty
// (ok 0), a write stores the value as K's first child, has... adds nothing,
// obj... views the child without owning it.
// The accessors come as callables taking the object first.
template <class C, class T, class Read, class Write, class Has, class Obj>
void metaSchemaCheckValueKey(const char *key, Read read, Write write, Has has, Obj obj, const T &value,
                             const T &empty, const QString &stored)
{
    SCOPED_TRACE(key);
    C object(metaTreeStore::newName(QStringLiteral("OWNER")), true);
    const metaTreePtrT owner = metaSchemaNode(object);
    EXPECT_EQ(has(object), 0);
    EXPECT_EQ(owner->firstChild, nullptr);
    int ok = 7;
    EXPECT_EQ(read(object, &ok), empty);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(has(object), 1);
    EXPECT_EQ(metaTestWrite(owner), QStringLiteral("OWNER{%1}").arg(QLatin1String(key)));
    write(object, value);
    write(object, value); // overwrites, adds nothing
    EXPECT_EQ(read(object, &ok), value);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(metaTestWrite(owner), QStringLiteral("OWNER{%1{%2}}").arg(QLatin1String(key), stored));
    auto child = obj(object);
    EXPECT_EQ(metaSchemaNode(child), owner->firstChild);
    EXPECT_FALSE(child.ownsNode());

    C none;
    write(none, value);
    EXPECT_EQ(read(none, &ok), empty);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(has(none), 0);
    EXPECT_EQ(metaSchemaNode(obj(none)), nullptr);
}

// A child K that is itself a schema object or container, viewed as V
// under V's key.
template <class C, class Has, class Obj> void metaSchemaCheckChildKey(const char *key, Has has, Obj obj)
{
    SCOPED_TRACE(key);
    C object(metaTreeStore::newName(QStringLiteral("OWNER")), true);
    EXPECT_EQ(has(object), 0);
    auto child = obj(object);
    EXPECT_EQ(has(object), 1);
    EXPECT_TRUE(metaTreeStore::nameEquals(metaSchemaNode(child), QLatin1String(key)));
    EXPECT_EQ(metaSchemaNode(child)->parent, metaSchemaNode(object));
    EXPECT_FALSE(child.ownsNode());
    EXPECT_EQ(metaSchemaNode(obj(object)), metaSchemaNode(child)); // found, not added again
}

// The accessors of K, obj... checked to give the view class V.
#define META_TEST_ACCESSORS(C, K, V)                                                               \
    [](C &o, int *ok) { return o.K(ok); }, [](C &o, const auto &v) { o.K(v); },                    \
        [](C &o) { return o.has##K(); },                                                           \
        [](C &o) {                                                                                 \
            static_assert(std::is_same<decltype(o.obj##K()), V>::value, #K " has another class");  \
            return o.obj##K();                                                                     \
        }
#define META_TEST_STR_KEY(C, K)                                                                    \
    metaSchemaCheckValueKey<C>(#K, META_TEST_ACCESSORS(C, K, metaObjStrC), mzComStringC("t\"x"),     \
                               mzComStringC(), QStringLiteral("\"t\\\"x\""))
#define META_TEST_INT_KEY(C, K)                                                                    \
    metaSchemaCheckValueKey<C>(#K, META_TEST_ACCESSORS(C, K, metaObjIntC), -7, 0, QStringLiteral("-7"))
#define META_TEST_DOUBLE_KEY(C, K)                                                                 \
    metaSchemaCheckValueKey<C>(#K, META_TEST_ACCESSORS(C, K, metaObjDoubleC), 2.5, 0.0,             \
                               QStringLiteral("2.5"))
#define META_TEST_CHILD_KEY(C, K, V)                                                               \
    metaSchemaCheckChildKey<C>(#K, [](C &o) { return o.has##K(); }, [](C &o) {                     \
        static_assert(std::is_same<decltype(o.obj##K()), V>::value, #K " has another class");      \
        return o.obj##K();                                                                         \
    })
