#include "metaTestUtil.h"

#include "TavoGeomCore/meta/prxMTreeObjectC.h"
#include "TavoGeomCore/meta/prxMetaBaseI.h"

#include "TavoCore/mzcom/mzComObject.h"
#include "TavoCore/mzcom/mzComException.h"
#include "TavoCore/mzcom/proxyFactory.h"

#include <gtest/gtest.h>

namespace {

// A script's view of one node object: late-bound calls by name.
struct ScriptNode {
    mzComPtrT<mzIDispatch> dispatch;

    explicit ScriptNode(metaTreePtrT node) : dispatch(mzComPtrC((new prxMTreeObjectC(node))->getControllingUnknown())) {}
    explicit ScriptNode(const mzComVariantC &object) { object.getDispatch(dispatch); }

    unsigned invoke(const char *name, unsigned kind, const mzComVariantArrayC &args, mzComVariantC &result) const
    {
        mzComPtrT<mzIException> exception;
        return dispatch->invokeByName(mzComStringC(name), kind, args, result, exception);
    }
    mzComVariantC call(const char *name, const QVariantList &args = {}) const
    {
        mzComVariantC result;
        EXPECT_EQ(invoke(name, proxyMethod, mzComVariantArrayC(args), result), 0u) << name;
        return result;
    }
    ScriptNode get(const char *name) const
    {
        mzComVariantC result;
        EXPECT_EQ(invoke(name, proxyGet, mzComVariantArrayC(), result), 0u) << name;
        EXPECT_EQ(result.valueClass(), int(mzComValueObject)) << name;
        return ScriptNode(result);
    }
    int flag(const char *name) const
    {
        const mzComVariantC r = call(name);
        EXPECT_TRUE(r.isNumeric() && !r.isBool()) << name << " gives an integer, not a boolean";
        int value = -1;
        r.get(value);
        return value;
    }
    QString text(const char *name) const { return call(name).toString().toQString(); }
    metaTreePtrT node() const
    {
        mzComPtrT<mzIComNativePointer> native(mzComPtrC(dispatch.get()));
        void *pointer = nullptr;
        native->getNativePointer(mzComStringC("prxMTreeObjectC"), proxyModuleToken(), pointer);
        return static_cast<prxMTreeObjectC *>(pointer)->node();
    }
};

class prxMTreeObjectCTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        mzComPtrT<mzIComEngine> engine;
        mzComGetEngine(engine); // starts the server and with it the registrars
    }
};

} // namespace

TEST_F(prxMTreeObjectCTest, RegisteredWithTheMemberTableInOrder)
{
    const proxyClassInfoS *record = proxyFactoryC::instance()->findClass(mzComStringC("prxMTreeObjectC"));
    ASSERT_EQ(record, &prxMTreeObjectC::s_classInfo);
    ASSERT_EQ(record->bases[0], &proxyObjectC::s_classInfo);
    const char *names[] = {"NextNode",       "PrevNode",      "DownNode",     "ParentNode",    "isNameToken",
                           "isValid",        "isEqual",       "isStringToken", "isValueToken", "getNameToken",
                           "getValueToken",  "getStringToken", "setNameToken", "setValueToken", "setStringToken"};
    int i = 0;
    for (; record->members[i].handler; ++i) {
        ASSERT_LT(i, 15);
        EXPECT_STREQ(record->members[i].name, names[i]);
        EXPECT_EQ(record->members[i].argc, (i == 6 || i >= 12) ? 1 : 0) << names[i];
        EXPECT_EQ(record->members[i].kind, i < 4 ? int(proxyGet) : int(proxyMethod)) << names[i];
    }
    EXPECT_EQ(i, 15);
    EXPECT_EQ(record->members[i].name, nullptr);
    // Each handler states its result type; navigation gives node objects.
    const std::type_info *const *types = nullptr;
    record->members[0].handler(nullptr, nullptr, nullptr, &types, false);
    EXPECT_EQ(*types[0], typeid(prxMTreeObjectC *));
    record->members[10].handler(nullptr, nullptr, nullptr, &types, false);
    EXPECT_EQ(*types[0], typeid(double));
}

TEST_F(prxMTreeObjectCTest, ScriptsWalkTheTreeAndReadTokens)
{
    metaTestTree tree(QStringLiteral("ROOT{KEY{\"text\" 2.5} OTHER}"));
    ScriptNode root(tree.node);
    EXPECT_EQ(root.flag("isValid"), 1);
    EXPECT_EQ(root.flag("isNameToken"), 1);
    EXPECT_EQ(root.text("getNameToken"), QStringLiteral("ROOT"));

    ScriptNode key = root.get("DownNode");
    EXPECT_EQ(key.text("getNameToken"), QStringLiteral("KEY"));
    ScriptNode str = key.get("DownNode");
    EXPECT_EQ(str.flag("isStringToken"), 1);
    EXPECT_EQ(str.flag("isNameToken"), 0);
    EXPECT_EQ(str.text("getStringToken"), QStringLiteral("text"));
    EXPECT_EQ(str.text("getNameToken"), QString()); // a string node has no name
    ScriptNode value = str.get("NextNode");
    EXPECT_EQ(value.flag("isValueToken"), 1);
    EXPECT_DOUBLE_EQ(value.call("getValueToken").toQVariant().toDouble(), 2.5);
    EXPECT_EQ(value.get("PrevNode").node(), str.node());
    EXPECT_EQ(value.get("NextNode").flag("isValid"), 0);
    EXPECT_EQ(key.get("NextNode").text("getNameToken"), QStringLiteral("OTHER"));
    EXPECT_EQ(key.call("getValueToken").toQVariant().toDouble(), 0.0); // a name node has no value

    // The root has no parent: an object without node that answers quietly.
    ScriptNode none = root.get("ParentNode");
    EXPECT_EQ(none.flag("isValid"), 0);
    EXPECT_EQ(none.flag("isNameToken"), 0);
    EXPECT_EQ(none.text("getNameToken"), QString());
    EXPECT_EQ(none.call("getValueToken").toQVariant().toDouble(), 0.0);
    EXPECT_EQ(none.get("DownNode").flag("isValid"), 0);
}

TEST_F(prxMTreeObjectCTest, ScriptsChangeTokens)
{
    metaTestTree tree(QStringLiteral("ROOT{A B C}"));
    ScriptNode a = ScriptNode(tree.node).get("DownNode");
    EXPECT_EQ(a.call("setStringToken", {QStringLiteral("now text")}).toQVariant().toInt(), 1);
    EXPECT_EQ(a.flag("isNameToken"), 0);
    EXPECT_EQ(a.flag("isStringToken"), 1);

    ScriptNode b = a.get("NextNode");
    EXPECT_EQ(b.call("setValueToken", {7}).toQVariant().toInt(), 1);
    ScriptNode c = b.get("NextNode");
    EXPECT_EQ(c.call("setNameToken", {QStringLiteral("RENAMED")}).toQVariant().toInt(), 1);
    EXPECT_EQ(metaTestWrite(tree.node), QStringLiteral("ROOT{\"now text\",7,RENAMED}"));

    // A number given as text: a strict read rejects it, a converting one stores it.
    const proxyMemberInfoS &setValue = prxMTreeObjectC::s_classInfo.members[13];
    ASSERT_STREQ(setValue.name, "setValueToken");
    proxyAutoParaListC textArg(mzComVariantArrayC(QVariantList{QStringLiteral("2.5")}));
    mzComVariantC result;
    const std::type_info *const *types = nullptr;
    prxMTreeObjectC direct(b.node());
    EXPECT_THROW(setValue.handler(&direct, &textArg, &result, &types, false), proxyAutoTypeCastExceptionC);
    EXPECT_DOUBLE_EQ(metaTreeStore::doubleValue(b.node()), 7.0);
    setValue.handler(&direct, &textArg, &result, &types, true);
    EXPECT_DOUBLE_EQ(metaTreeStore::doubleValue(b.node()), 2.5);
    // A script call tries the strict read first, then the converting one.
    EXPECT_EQ(b.call("setValueToken", {QStringLiteral("-1.25")}).toQVariant().toInt(), 1);
    EXPECT_DOUBLE_EQ(metaTreeStore::doubleValue(b.node()), -1.25);
    proxyAutoParaListC wordArg(mzComVariantArrayC(QVariantList{QStringLiteral("abc")}));
    EXPECT_THROW(setValue.handler(&direct, &wordArg, &result, &types, true), proxyAutoTypeCastExceptionC);

    // Without a node nothing changes and the answer is 0.
    ScriptNode none(nullptr);
    EXPECT_EQ(none.call("setNameToken", {QStringLiteral("X")}).toQVariant().toInt(), 0);
    EXPECT_EQ(none.call("setValueToken", {1.0}).toQVariant().toInt(), 0);
    EXPECT_EQ(none.call("setStringToken", {QStringLiteral("X")}).toQVariant().toInt(), 0);
}

TEST_F(prxMTreeObjectCTest, EqualityIsIdentityOfNodes)
{
    metaTestTree tree(QStringLiteral("ROOT{A} ROOT{A}"));
    ScriptNode root(tree.node);
    ScriptNode again = root.get("DownNode").get("ParentNode");
    EXPECT_NE(again.dispatch.get(), root.dispatch.get());
    EXPECT_EQ(root.call("isEqual", {mzComVariantC(mzComPtrC(root.dispatch.get())).toQVariant()}).toQVariant().toInt(), 1);
    EXPECT_EQ(root.call("isEqual", {mzComVariantC(mzComPtrC(again.dispatch.get())).toQVariant()}).toQVariant().toInt(), 1);
    ScriptNode twin = root.get("NextNode"); // equal content, another node
    EXPECT_EQ(root.call("isEqual", {mzComVariantC(mzComPtrC(twin.dispatch.get())).toQVariant()}).toQVariant().toInt(), 0);

    // Anything but a node object is a type error that reaches the script.
    for (const QVariant &bad : {QVariant(3), QVariant(QStringLiteral("ROOT")), QVariant()}) {
        mzComVariantC result;
        EXPECT_NE(root.invoke("isEqual", proxyMethod, mzComVariantArrayC(QVariantList{bad}), result), 0u);
    }
}

namespace {

// A meta-object proxy as far as other code sees it: the node behind it.
class MetaProxyStandIn : public mzComObjectT<prxMetaBaseI>
{
public:
    unsigned getNode(metaTreePtrT &out, int copy) override
    {
        out = copy && node ? metaTreeStore::copyChain(node) : node;
        return 0;
    }
    unsigned setNode(metaTreePtrT n, int) override
    {
        node = n;
        return 0;
    }
    metaTreePtrT node = nullptr;
};

} // namespace

TEST_F(prxMTreeObjectCTest, NodeBehindAMetaObjectProxy)
{
    metaTestTree tree(QStringLiteral("ROOT{A}"));
    auto *meta = new MetaProxyStandIn;
    mzComPtrC holder(meta->unknownInterface());
    meta->node = tree.node;
    EXPECT_EQ(prxMetaNodeOf(holder.get()), tree.node); // the node itself, no copy
    meta->node = nullptr;
    EXPECT_EQ(prxMetaNodeOf(holder.get()), nullptr);
    // Objects that are no meta-object proxies, a node object among them.
    ScriptNode other(tree.node);
    EXPECT_EQ(prxMetaNodeOf(other.dispatch.get()), nullptr);
    EXPECT_EQ(prxMetaNodeOf(nullptr), nullptr);
}
