#include "metaTestUtil.h"

#include "TavoGeomCore/meta/metaObjEnum.h"
#include "TavoGeomCore/meta/metaObject.h"

#include <gtest/gtest.h>

namespace S = metaTreeStore;

namespace {

// Walks the enumerator to its end, calling change after the first visit.
template <class F> QString walk(metaObjEnumC &e, F change)
{
    QString seen;
    bool first = true;
    while (e.isValid()) {
        seen += S::text(e.current());
        if (first) {
            change();
            first = false;
        }
        if (!e.next())
            break;
    }
    return seen;
}

} // namespace

TEST(metaObjEnum, WalksOnceWhileTheTreeChanges)
{
    metaObjectC plain(mzComStringC("P{A,B,C}"), true, false);
    metaObjEnumC e = plain.childEnum();
    EXPECT_EQ(walk(e, [] {}), QStringLiteral("ABC"));
    EXPECT_EQ(e.next(), 0);
    EXPECT_EQ(e.isValid(), 1); // stays on C
    EXPECT_TRUE(e.isKey(mzComStringC("C")));
    e.reset();
    EXPECT_EQ(walk(e, [] {}), QStringLiteral("ABC"));

    metaObjectC inserted(mzComStringC("P{A,B,C}"), true, false);
    metaObjEnumC e2 = inserted.childEnum();
    EXPECT_EQ(walk(e2, [&] { S::insertBefore(S::newName(QStringLiteral("X")), inserted.nthChild(0)); }),
              QStringLiteral("AXBC"));

    metaObjectC appended(mzComStringC("P{A,B,C}"), true, false);
    metaObjEnumC e3 = appended.childEnum();
    e3.next(); // on B
    S::appendChildren(S::newName(QStringLiteral("D")), appended.node());
    EXPECT_EQ(S::text(e3.current()), QStringLiteral("B"));
    EXPECT_EQ(walk(e3, [] {}), QStringLiteral("BCD"));

    metaObjectC removed(mzComStringC("P{A,B,C}"), true, false);
    metaObjEnumC e4 = removed.childEnum();
    e4.next(); // on B
    metaTreePtrT b = S::detach(removed.nthChild(1));
    EXPECT_EQ(S::text(e4.current()), QStringLiteral("C"));
    EXPECT_EQ(e4.next(), 0);
    S::freeNode(b);

    // Everything removed: the walk ends instead of standing on a freed node.
    metaObjectC cleared(mzComStringC("P{A,B}"), true, false);
    metaObjEnumC e5 = cleared.childEnum();
    cleared.clearChildren();
    EXPECT_EQ(e5.isValid(), 0);
    EXPECT_EQ(e5.current(), nullptr);
}

TEST(metaObjEnum, WithoutResyncAndWithoutParent)
{
    metaObjectC p(mzComStringC("P{A,B,C}"), true, false);
    metaObjEnumC e(p.nthChild(0), true);
    EXPECT_EQ(walk(e, [&] { S::insertBefore(S::newName(QStringLiteral("X")), p.nthChild(0)); }),
              QStringLiteral("ABC"));

    metaTestTree chain(QStringLiteral("A,B,C"));
    metaObjEnumC loose(chain.node->next, false);
    EXPECT_EQ(walk(loose, [] {}), QStringLiteral("BC"));
    metaObjEnumC copy(loose);
    EXPECT_EQ(S::text(copy.current()), QStringLiteral("C"));
    metaObjEnumC empty;
    EXPECT_EQ(empty.isValid(), 0);
    EXPECT_EQ(empty.next(), 0);
    EXPECT_EQ(metaObjectC().childEnum().isValid(), 0);
}
