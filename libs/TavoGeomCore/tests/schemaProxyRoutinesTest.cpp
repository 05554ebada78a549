// Key tests on bare node handles, the late-bound call with three integers
// and list containers built over the nodes of other meta objects.

#include "metaTestUtil.h"

#include "TavoGeomCore/meshlib/schemaProxyRoutines.h"
#include "TavoGeomCore/meta/metaObjListContainer.h"
#include "TavoCore/mzcom/mzComBase.h"
#include "TavoCore/mzcom/mzComException.h"
#include "TavoCore/mzcom/mzComVariantArray.h"

#include <gtest/gtest.h>

namespace S = metaTreeStore;

namespace {

// Records the method and the arguments of every call.
class Recorder : public mzComDispatchBaseC
{
public:
    unsigned invokeByName(const mzComStringC &name, unsigned, const mzComVariantArrayC &args, mzComVariantC &result,
                          mzComPtrT<mzIException> &) override
    {
        method = name.toQString();
        arguments.clear();
        for (int i = 0; i < args.count(); ++i)
            arguments << args.at(i).toQVariant().toInt();
        result = mzComVariantC(QStringLiteral("header"));
        return 0;
    }
    QString method;
    QList<int> arguments;
};

} // namespace

TEST(schemaProxyRoutines, KeyTests)
{
    EXPECT_EQ(keyDOCUMENT().toQString(), QLatin1String("DOCUMENT"));
    EXPECT_EQ(keyCHECKINOUT().toQString(), QLatin1String("CHECKINOUT"));
    EXPECT_EQ(keyPANNOIREFS().toQString(), QLatin1String("PANNOIREFS"));

    struct Case
    {
        const char *text;
        bool document, checkinout;
    } cases[] = {
            {"DOCUMENT{NAME{\"checkin\"}}", true, false},
            {"CHECKINOUT{HEADER}", false, true},
            {"document", false, false},
            {"\"DOCUMENT\"", false, false},
            {"12", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        metaTestTree tree(QString::fromLatin1(c.text));
        ASSERT_TRUE(tree.node);
        EXPECT_EQ(isKeyDOCUMENT(tree.node), c.document);
        EXPECT_EQ(isKeyCHECKINOUT(tree.node), c.checkinout);
    }
    EXPECT_FALSE(isKeyDOCUMENT(nullptr));
    EXPECT_FALSE(isKeyCHECKINOUT(nullptr));
}

TEST(schemaProxyRoutines, InvokeWithThreeIntegers)
{
    Recorder *recorder = new Recorder;
    mzComPtrC holder(recorder->unknownInterface());
    mzIDispatchC target(recorder->dispatchInterface());
    // A header request: section 2, vertical, role 0.
    const mzComVariantC result = invokeDispatchMethod(target, mzComStringC("headerData"), 2, 2, 0);
    EXPECT_EQ(recorder->method, QLatin1String("headerData"));
    EXPECT_EQ(recorder->arguments, QList<int>({2, 2, 0}));
    EXPECT_EQ(result.toQVariant().toString(), QLatin1String("header"));

    mzIDispatchC empty;
    EXPECT_TRUE(invokeDispatchMethod(empty, mzComStringC("headerData"), 1, 1, 0).isEmpty());
    mzComStringC error;
    ASSERT_TRUE(mzComGetLastErrorText(error));
    EXPECT_TRUE(error.toQString().contains(QLatin1String("Empty Object")));
    EXPECT_TRUE(error.toQString().contains(QLatin1String("Dispatch Call")));
}

TEST(schemaProxyRoutines, ListContainerOverAnotherObject)
{
    // A source that owns its node: the container owns a deep copy.
    metaObjectC owner(metaTreeTextReader().parse(QStringLiteral("LIST{1,2,3}")), true);
    metaObjListContainerC copy(owner, -1);
    EXPECT_TRUE(copy.ownsNode());
    EXPECT_NE(copy.node(), owner.node());
    EXPECT_EQ(copy.count(), 3);
    copy.appendStringValue(mzComStringC("x"));
    EXPECT_EQ(metaTestWrite(owner.node(), true), QStringLiteral("LIST{1,2,3}"));

    // A source that only views its node: the node is shared.
    metaObjectC view(owner.node(), false);
    metaObjListContainerC shared(view, -1);
    EXPECT_FALSE(shared.ownsNode());
    EXPECT_EQ(shared.node(), owner.node());
    view.appendStringValue(mzComStringC("y"));
    EXPECT_EQ(shared.count(), 4);
    EXPECT_TRUE(S::isString(shared.nodeAt(3)));

    // No node: count 0 and no child anywhere.
    metaObjListContainerC none((metaObjectC()), -1);
    EXPECT_EQ(none.count(), 0);
    EXPECT_EQ(none.nodeAt(0), nullptr);
}
