// Parametric entities: the annotation instance references of an entity.

#include "metaTestUtil.h"

#include "TavoGeomCore/schema/m3dParamEntity.h"

#include <gtest/gtest.h>

TEST(m3dParamEntity, AnnotationInstanceReferences)
{
    m3dParamEntityC entity(metaTreeTextReader().parse(QStringLiteral("PMODELI{NAME{\"a\"}}")), true);

    // Counting adds the empty list, like every access through the accessor.
    EXPECT_EQ(entity.countAnnotationInstances(), 0);
    EXPECT_EQ(entity.childCount(), 2);
    const m3dParamAnnotationInstanceReferencesC refs = entity.objAnnotationInstanceReferences();
    EXPECT_EQ(refs.node()->parent, entity.node());
    EXPECT_FALSE(refs.ownsNode());
    EXPECT_EQ(entity.objAnnotationInstanceReferences().node(), refs.node()); // found, not added again

    EXPECT_EQ(entity.addAnnotationInstanceRef(4), 1);
    EXPECT_EQ(entity.addAnnotationInstanceRef(0), 1);
    EXPECT_EQ(entity.countAnnotationInstances(), 2);
    EXPECT_EQ(entity.annotationInstanceRef(0), 4);
    EXPECT_EQ(entity.annotationInstanceRef(1), 0);
    EXPECT_EQ(entity.annotationInstanceRef(2), 0); // missing entry: id 0
    EXPECT_EQ(metaTestWrite(entity.node(), true), QStringLiteral("PMODELI{NAME{\"a\"}PANNOIREFS{4,0}}"));
}

TEST(m3dParamEntity, StoredReferencesAndViews)
{
    metaTestTree tree(QStringLiteral("PFEATI{PANNOIREFS{1,5,2.7}}"));
    m3dParamEntityC entity(tree.node, false);
    EXPECT_EQ(entity.countAnnotationInstances(), 3);
    EXPECT_EQ(entity.annotationInstanceRef(2), 2); // cut toward zero

    // A copy of a non-owning view writes into the same node.
    m3dParamEntityC copy(entity);
    copy.addAnnotationInstanceRef(9);
    EXPECT_EQ(entity.countAnnotationInstances(), 4);

    // No geometry of its own: scaling and transforming change nothing.
    const double m[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 1, 1, 1};
    EXPECT_EQ(entity.scale(3.0), 1);
    EXPECT_EQ(entity.transform(m), 1);
    EXPECT_EQ(metaTestWrite(tree.node, true), QStringLiteral("PFEATI{PANNOIREFS{1,5,2.7,9}}"));

    // A view of no node: nothing to count, appending leaves nothing behind.
    m3dParamEntityC none;
    EXPECT_EQ(none.countAnnotationInstances(), 0);
    EXPECT_EQ(none.addAnnotationInstanceRef(5), 1);
    EXPECT_EQ(none.objAnnotationInstanceReferences().node(), nullptr);
}
