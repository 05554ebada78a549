// The attribute text of a colour face info, read back through the meta-tree
// text form.

#include "metaTestUtil.h"

#include "TavoGeomCore/meshlib/FEMeshFaceInfoColorC.h"
#include "TavoGeomCore/schema/mRCClass.h"

#include <gtest/gtest.h>

namespace S = metaTreeStore;

namespace {

struct Component
{
    QString name;
    double value;
    QString expression;
};

// The class instance inside the attribute text, read back.
struct ParsedColour
{
    QString className;
    QList<Component> components;
    int elements = 0;
};

ParsedColour parse(const QString &text)
{
    ParsedColour out;
    metaTestTree list(text);
    EXPECT_TRUE(S::isName(list.node) && S::text(list.node) == QLatin1String("TMPLIST")) << text.toStdString();
    if (!list.node)
        return out;
    out.elements = S::chainLengthFrom(list->firstChild);
    const metaTreePtrT element = list->firstChild;
    EXPECT_TRUE(S::isString(element));
    metaTestTree instanceTree(S::text(element));
    mRCClassInstanceC instance(instanceTree.node, false);
    EXPECT_TRUE(instance.isKey(mRCClassInstanceC::classKey()));
    out.className = instance.NAME().toQString();
    const mRCClassInstancePropertiesC properties = instance.objRCIPL();
    for (int i = 0; i < properties.count(); ++i) {
        mRCClassInstanceDoublePropertyC p(properties.nodeAt(i), false);
        EXPECT_TRUE(p.isKey(mRCClassInstanceDoublePropertyC::classKey()));
        const metaTreePtrT expr = p.findChild(mzComStringC("EXPR"));
        out.components.append({p.NAME().toQString(), p.VALUE(),
                               expr ? metaObjStrC(expr, false).get().toQString() : QString()});
    }
    return out;
}

} // namespace

TEST(FEMeshFaceInfoColor, AttributeTextRoundTrip)
{
    struct Case
    {
        float r, g, b;
        const char *texts[3];
    } cases[] = {
            {1.0f, 0.0f, 0.0f, {"1", "0", "0"}},
            {0.5f, 0.1f, 0.7f, {"0.5", "0.1", "0.7"}},
            {0.123456789f, 1.0f / 3.0f, 0.999999f, {"0.123457", "0.333333", "0.999999"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.texts[1]);
        const FEMeshFaceInfoColorC info(PColor(c.r, c.g, c.b, 1.0f));
        const QString text = info.attributeText();
        EXPECT_EQ(text.count(QLatin1String("SYS_FaceAttributeColor")), 1);
        const ParsedColour parsed = parse(text);
        EXPECT_EQ(parsed.elements, 1);
        EXPECT_EQ(parsed.className, QLatin1String("SYS_FaceAttributeColor"));
        ASSERT_EQ(parsed.components.size(), 3);
        const float expected[3] = {c.r, c.g, c.b};
        const char *names[3] = {"R", "G", "B"};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(parsed.components.at(i).name, QLatin1String(names[i]));
            // The value is the float widened to double, to the writer's digits.
            EXPECT_NEAR(parsed.components.at(i).value, double(expected[i]), 1e-13);
            EXPECT_EQ(parsed.components.at(i).expression, QLatin1String(c.texts[i]));
        }
    }
}

TEST(FEMeshFaceInfoColor, CloneKeepsTheColour)
{
    const FEMeshFaceInfoColorC info(PColor(0.25f, 0.5f, 0.75f, 1.0f));
    FEMeshFaceInfoI *copy = info.clone();
    EXPECT_EQ(copy->attributeText(), info.attributeText());
    EXPECT_EQ(copy->sourceFaceId(), -1);
    delete copy;
}
