#include "metaTestUtil.h"

#include "TavoGeomCore/schema/MetaExportData.h"
#include "TavoGeomCore/schema/MetaExportMemberTable.h"

#include <gtest/gtest.h>

TEST(MetaExportMemberTable, SplitMatePaths)
{
    struct Case {
        const char *name1, *name2, *out1, *out2;
        QList<int> common;
    } cases[] = {
        {"C1@5@2@1", "C2@3@1", "C1@5@2", "C2@3", {1}},
        {"C1@4@2@1", "C2@7@2@1", "C1@4", "C2@7", {1, 2}},
        {"C1@3@1", "C2@3@1", "C1@3", "C2@3", {1}},
        {"C1@1", "C2@1", "C1@1", "C2@1", {}}, // fewer than three parts: nothing shared is dropped
        {"C1", "C1@2@1", "C1", "C1@2@1", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name1);
        QString a = QLatin1String(c.name1), b = QLatin1String(c.name2);
        EXPECT_EQ(MetaExportMemberTableC::splitMatePaths(a, b), c.common);
        EXPECT_EQ(a, QLatin1String(c.out1));
        EXPECT_EQ(b, QLatin1String(c.out2));
    }
}

TEST(MetaExportMemberTable, MatesGoToTheCommonAssembly)
{
    // Root with a part (member 1) and a sub-assembly (member 2) of two parts.
    metaTestTree root(QStringLiteral("ASSEMBLY{MEMBER{PART} MEMBER{ASSEMBLY{MEMBER{PART} MEMBER{PART}}}}"));
    const m3dDocumentC rootDocument(root.node, false);
    const metaTreePtrT subAssembly = metaTestChild(metaTestChild(root.node, 1), 0);
    int itemA = 0, itemB = 0, itemC = 0;

    MetaExportMemberTableC flat(false);
    const int a = flat.addPartMember(&itemA, 0, {1, 1});
    flat.countMember(); // the sub-assembly
    const int b = flat.addPartMember(&itemB, 0, {1, 2, 1});
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 3); // serials count every member
    EXPECT_EQ(flat.serialOf(&itemB), 3);
    EXPECT_EQ(flat.serialOf(&itemC), 0);
    EXPECT_EQ(flat.pathOf(b), QStringLiteral("@1@2@1"));
    m3dAsmC target;
    QString n1 = QStringLiteral("old"), n2;
    flat.resolveMateAssembly(target, n1, n2, QStringLiteral("CP1"), QStringLiteral("CP2"), a, b, rootDocument);
    EXPECT_EQ(n1, QStringLiteral("CP1@1"));
    EXPECT_EQ(n2, QStringLiteral("CP2@1"));
    EXPECT_EQ(target.node(), root.node);

    MetaExportMemberTableC nested(true);
    const int p = nested.addPartMember(&itemA, 0, {1, 2, 1});
    const int q = nested.addPartMember(&itemB, 1, {1, 2, 2});
    const int r = nested.addPartMember(&itemC, 0, {1, 1});
    nested.resolveMateAssembly(target, n1, n2, QStringLiteral("CP1"), QStringLiteral("CP2"), p, q, rootDocument);
    EXPECT_EQ(n1, QStringLiteral("CP1@1"));
    EXPECT_EQ(n2, QStringLiteral("CP2@2"));
    EXPECT_EQ(target.node(), subAssembly);
    nested.resolveMateAssembly(target, n1, n2, QStringLiteral("CP1"), QStringLiteral("CP2"), p, r, rootDocument);
    EXPECT_EQ(n1, QStringLiteral("CP1@1@2"));
    EXPECT_EQ(n2, QStringLiteral("CP2@1"));
    EXPECT_EQ(target.node(), root.node);

    // A path into a member that is not there gives no document.
    const int lost = nested.addPartMember(&itemA, 0, {1, 7, 1});
    const int lost2 = nested.addPartMember(&itemB, 1, {1, 7, 2});
    nested.resolveMateAssembly(target, n1, n2, QStringLiteral("A"), QStringLiteral("B"), lost, lost2, rootDocument);
    EXPECT_EQ(target.node(), nullptr);
}

TEST(MetaExportData, CopiesShareTheErrorRecord)
{
    MetaExportDataC plain;
    plain.setError(QStringLiteral("nowhere to go")); // no record: nothing happens
    EXPECT_FALSE(plain.error);

    MetaExportDataC root;
    root.error = PRefPtr<MetaExportErrorC>(new MetaExportErrorC);
    root.memberPath = {1};
    MetaExportDataC child = root;
    child.memberPath.append(3);
    child.nodeKind = MetaExportDataC::MemberNode;
    child.setError(QStringLiteral("part failed"));
    EXPECT_TRUE(root.error->failed);
    EXPECT_EQ(root.error->message, QStringLiteral("part failed"));
    EXPECT_EQ(root.memberPath, QList<int>{1});
    EXPECT_EQ(root.nodeKind, MetaExportDataC::RootNode);
}
