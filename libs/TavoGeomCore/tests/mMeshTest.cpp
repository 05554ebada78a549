// The mesh meta schema and the mesh documents, through the meta-tree text
// form.

#include "metaTestUtil.h"

#include "TavoGeomCore/schema/mMesh.h"

#include <gtest/gtest.h>

namespace {

std::string textOf(metaTreePtrT node)
{
    return metaTestWrite(node, true).toStdString();
}

// A mesh document read from text, owned by the view.
template <class T> T readDocument(const char *text)
{
    return T(metaTreeTextReader().parse(QString::fromLatin1(text)), true);
}

const char *kSquare = "MESHPART{MESHPARTPREFS{UNITBASE{1}}MESH3DPKS{POINT3D{10,20,30}POINT3D{0,0,0}POINT3D{1,0,0}"
                      "POINT3D{0,1,0}}MESH3DNORS{POINT3D{1,0,0}POINT3D{0,0,-1}}MESHPATCHES{MESHPATCH{"
                      "MPKNRS{1,2,3}MNORNRS{1,1,1}}}MESHSIZE{MINPK{0,0,0}MAXPK{10,20,30}}}";

} // namespace

TEST(mMeshSchema, KeysAndAccessors)
{
    EXPECT_EQ(keyMESHSIZE().toQString(), QLatin1String("MESHSIZE"));
    EXPECT_EQ(keyMINPK().toQString(), QLatin1String("MINPK"));
    EXPECT_EQ(keyMAXPK().toQString(), QLatin1String("MAXPK"));
    EXPECT_EQ(keyMESH3DPKS().toQString(), QLatin1String("MESH3DPKS"));
    EXPECT_EQ(keyMESH3DNORS().toQString(), QLatin1String("MESH3DNORS"));
    EXPECT_EQ(keyMESHPATCHES().toQString(), QLatin1String("MESHPATCHES"));
    EXPECT_EQ(keyMESHPATCH().toQString(), QLatin1String("MESHPATCH"));
    EXPECT_EQ(keyMPKNRS().toQString(), QLatin1String("MPKNRS"));
    EXPECT_EQ(keyMNORNRS().toQString(), QLatin1String("MNORNRS"));

    // Asking twice for the points adds one empty list.
    mMeshPartC part = mMeshPartC::newNode(true);
    const mMeshPartPointsC first = part.objMESH3DPKS();
    const mMeshPartPointsC second = part.objMESH3DPKS();
    EXPECT_EQ(first.node(), second.node());
    EXPECT_FALSE(first.ownsNode());
    EXPECT_EQ(textOf(part.node()), "MESHPART{MESH3DPKS}");
}

TEST(mMeshSchema, BuiltDocumentRoundTripsThroughText)
{
    mMeshPartC part = mMeshPartC::newNode(true);
    part.NAME(mzComStringC("Bracket"));
    mMeshPartPointsC points = part.objMESH3DPKS();
    points.append().set(0, 0, 0);
    points.append().set(2, 0, 0);
    points.append().set(0, 2, 0);
    part.objMESH3DNORS().append().set(0, 0, 1);
    mMeshPatchC patch = part.objMESHPATCHES().append();
    patch.objMPKNRS().setValues({0, 1, 2});
    patch.objMNORNRS().setValues({0, 0, 0});
    mMeshSizeC size = part.objMESHSIZE();
    size.objMINPK().set(0, 0, 0);
    size.objMAXPK().set(2, 2, 0);

    const QString text = metaTestWrite(part.node(), true);
    EXPECT_EQ(text.toStdString(), "MESHPART{NAME{\"Bracket\"}MESH3DPKS{POINT3D{0,0,0}POINT3D{2,0,0}POINT3D{0,2,0}}"
                                  "MESH3DNORS{POINT3D{0,0,1}}MESHPATCHES{MESHPATCH{MPKNRS{0,1,2}MNORNRS{0,0,0}}}"
                                  "MESHSIZE{MINPK{0,0,0}MAXPK{2,2,0}}}");

    mMeshPartC back(metaTreeTextReader().parse(text), true);
    EXPECT_EQ(back.NAME().toQString(), QLatin1String("Bracket"));
    ASSERT_EQ(back.objMESH3DPKS().count(), 3);
    double x, y, z;
    ASSERT_TRUE(back.objMESH3DPKS().at(1).get(x, y, z));
    EXPECT_EQ(x, 2.0);
    mMeshPatchC readPatch = back.objMESHPATCHES().at(0);
    EXPECT_EQ(readPatch.objMPKNRS().values(), std::vector<int>({0, 1, 2}));
    EXPECT_EQ(readPatch.patches().part().node(), back.node());
    double n[3];
    ASSERT_TRUE(readPatch.normal(n));
    EXPECT_EQ(n[2], 1.0);
    ASSERT_TRUE(back.objMESHSIZE().objMAXPK().get(x, y, z));
    EXPECT_EQ(y, 2.0);
    EXPECT_EQ(metaTestWrite(back.node(), true), text);
}

TEST(mMeshSchema, PatchNormal)
{
    mMeshPartC part = readDocument<mMeshPartC>(kSquare);
    double n[3];
    // The first corner's normal points to negative z.
    ASSERT_TRUE(part.objMESHPATCHES().at(0).normal(n));
    EXPECT_EQ(n[0], 0.0);
    EXPECT_EQ(n[1], 0.0);
    EXPECT_EQ(n[2], -1.0);

    struct Case
    {
        const char *name;
        const char *patch;
        bool ok;
        double z;
    } cases[] = {
            {"outward normal", "MPKNRS{1,2,3}MNORNRS{0}", true, 1.0},
            {"no normal numbers", "MPKNRS{1,2,3}", true, 1.0},
            {"two points", "MPKNRS{1,2}", false, 0.0},
            {"number past the points", "MPKNRS{1,2,9}", false, 0.0},
            {"negative number", "MPKNRS{-1,2,3}", false, 0.0},
            {"points on a line", "MPKNRS{1,2,2}", false, 0.0},
            {"junk number", "MPKNRS{\"a\",2,3}", false, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        mMeshPatchC patch = part.objMESHPATCHES().append();
        metaTestTree content(QString::fromLatin1(c.patch));
        metaTreeStore::appendChildren(metaTreeStore::copyChain(content.node), patch.node());
        EXPECT_EQ(patch.normal(n), c.ok);
        EXPECT_EQ(n[2], c.z);
        metaTreeStore::freeNode(metaTreeStore::detach(patch.node()));
    }
}

TEST(mMeshDocuments, PartUnitBaseAndTransform)
{
    mMeshPartC part = readDocument<mMeshPartC>(kSquare);
    // Through a plain document view, which reaches the part's own version.
    mMeshDocC document(part.node(), false);
    document.setUnitBase(10.0, false);
    const std::string once = textOf(part.node());
    EXPECT_NE(once.find("UNITBASE{10}"), std::string::npos);
    EXPECT_NE(once.find("MESH3DPKS{POINT3D{1,2,3}"), std::string::npos);
    EXPECT_NE(once.find("MAXPK{1,2,3}"), std::string::npos);
    document.setUnitBase(10.0, false);
    EXPECT_EQ(textOf(part.node()), once);

    mMeshPartC bare = mMeshPartC::newNode(true);
    bare.setUnitBase(0.0, false);
    EXPECT_EQ(textOf(bare.node()), "MESHPART");

    // A translation moves points and corners, not normals; a mirror turns
    // the normals; a point with four values comes back with three; a
    // missing size appears at the image of the origin.
    mMeshPartC moved = readDocument<mMeshPartC>(
            "MESHPART{MESH3DPKS{POINT3D{1,2,3}POINT3D{1,1,1,1}}MESH3DNORS{POINT3D{1,0,0}}}");
    const double shift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1};
    moved.transform(shift);
    EXPECT_EQ(textOf(moved.node()), "MESHPART{MESH3DPKS{POINT3D{6,2,3}POINT3D{5,0,0}}MESH3DNORS{POINT3D{1,0,0}}"
                                    "MESHSIZE{MINPK{5,0,0}MAXPK{5,0,0}}}");
    const double mirror[16] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    mMeshDocC(moved.node(), false).transform(mirror);
    EXPECT_NE(textOf(moved.node()).find("MESH3DNORS{POINT3D{-1,0,0}}"), std::string::npos);
}

TEST(mMeshDocuments, AssemblyUnitBaseAndTransform)
{
    mMeshAsmC assembly = readDocument<mMeshAsmC>(
            "MESHASM{MESHMEMS{MESHMEM{MAT{1,0,0,0,0,1,0,0,0,0,1,0,20,30,40,1}"
            "EXPMAT{1,0,0,0,0,1,0,0,0,0,1,0,100,0,0,1}MESHPART{MESH3DPKS{POINT3D{10,20,30}}}}"
            "MESHMEM{MAT{1,0,0,0,0,1,0,0,0,0,1,0,10,0,0,1}}}MESHSIZE{MINPK{0,0,0}MAXPK{50,50,50}}}");
    assembly.setUnitBase(10.0, false);
    const std::string once = textOf(assembly.node());
    EXPECT_EQ(once, "MESHASM{MESHMEMS{MESHMEM{MAT{1,0,0,0,0,1,0,0,0,0,1,0,2,3,4,1}"
                    "EXPMAT{1,0,0,0,0,1,0,0,0,0,1,0,10,0,0,1}MESHPART{MESH3DPKS{POINT3D{1,2,3}}"
                    "MESHPARTPREFS{UNITBASE{10}}MESH3DNORS,MESHSIZE{MINPK{0,0,0}MAXPK{0,0,0}}}}"
                    "MESHMEM{MAT{1,0,0,0,0,1,0,0,0,0,1,0,1,0,0,1}EXPMAT{1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1}}}"
                    "MESHSIZE{MINPK{0,0,0}MAXPK{5,5,5}}MESHASMPREFS{UNITBASE{10}}}");
    assembly.setUnitBase(10.0, false);
    EXPECT_EQ(textOf(assembly.node()), once);

    // A member without a document reaches nothing.
    EXPECT_EQ(assembly.objMESHMEMS().at(1).document().node(), nullptr);

    const double shift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 7, 1};
    mMeshDocC(assembly.node(), false).transform(shift);
    const std::string moved = textOf(assembly.node());
    EXPECT_NE(moved.find("MAT{1,0,0,0,0,1,0,0,0,0,1,0,2,3,11,1}"), std::string::npos);
    EXPECT_NE(moved.find("POINT3D{1,2,3}"), std::string::npos); // member geometry stays
    EXPECT_NE(moved.find("MESHSIZE{MINPK{0,0,7}MAXPK{5,5,12}}"), std::string::npos);
}
