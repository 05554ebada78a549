#include "TavoCore/mzcom/proxy/prxQVariantBaseC.h"

#include "scriptProxyTestSupport.h"

#include <gtest/gtest.h>

namespace {
mzComPtrT<mzIDispatch> dispatchOf(prxQVariantBaseC *proxy)
{
    return mzComPtrT<mzIDispatch>(proxy->getControllingUnknown());
}
} // namespace

TEST(prxQVariantBaseC, DefaultMemberReadsAndAssignsTheValue)
{
    ensureValueHolders();
    prxQVariantBaseC *proxy = new prxQVariantBaseC;
    mzComPtrT<mzIDispatch> object = dispatchOf(proxy);
    EXPECT_FALSE(proxy->holder());

    ScriptCall read = callMethod(object, "", {}, mzComCallGet);
    EXPECT_EQ(read.status, 0u);
    EXPECT_TRUE(read.result.isEmpty());

    EXPECT_EQ(callMethod(object, "", {5}, mzComCallPut).status, 0u);
    EXPECT_TRUE(proxy->holder());
    EXPECT_EQ(callMethod(object, "", {}, mzComCallGet).result.toQVariant(), QVariant(5));
    EXPECT_EQ(callMethod(object, "", {}, mzComCallMethod).result.toQVariant(), QVariant(5));
    // With an argument a method call is no read of the value.
    EXPECT_NE(callMethod(object, "", {1}, mzComCallMethod).status, 0u);

    // The proxy offers its value to whoever asks for a holder.
    mzComPtrT<mzIQVariantHolder> asHolder(object);
    ASSERT_TRUE(asHolder);
    QVariant seen;
    asHolder->getValue(seen);
    EXPECT_EQ(seen, QVariant(5));
    asHolder->setValue(QVariant(QStringLiteral("six")));
    EXPECT_EQ(proxy->value(), QVariant(QStringLiteral("six")));

    prxQVariantBaseC *made = new prxQVariantBaseC(QVariant(2.5));
    mzComPtrT<mzIDispatch> keep = dispatchOf(made);
    EXPECT_EQ(made->variantValue().toQVariant(), QVariant(2.5));
}

TEST(prxQVariantBaseC, AHolderBoundToAPropertyKeepsTheProxyLive)
{
    ensureValueHolders();
    QObject widget;
    widget.setObjectName(QStringLiteral("before"));
    mzComPtrT<mzIQPropertyHolder> binder;
    ASSERT_EQ(mzComCreateObject(mzIIDS("mzIQPropertyHolderC"), binder), 0u);
    const QMetaObject *meta = widget.metaObject();
    binder->bind(&widget, meta->property(meta->indexOfProperty("objectName")));

    prxQVariantBaseC *proxy = new prxQVariantBaseC;
    mzComPtrT<mzIDispatch> object = dispatchOf(proxy);
    proxy->setHolder(mzComPtrT<mzIQVariantHolder>(binder));
    EXPECT_EQ(callMethod(object, "", {}, mzComCallGet).result.toQVariant(), QVariant(QStringLiteral("before")));
    callMethod(object, "", {QStringLiteral("put")}, mzComCallPut);
    EXPECT_EQ(widget.objectName(), QStringLiteral("put"));
    widget.setObjectName(QStringLiteral("changed"));
    EXPECT_EQ(proxy->value(), QVariant(QStringLiteral("changed")));

    proxy->setHolder(mzComPtrT<mzIQVariantHolder>());
    EXPECT_FALSE(proxy->value().isValid());
}
