#include "TavoCore/mzcom/mzComVariant.h"
#include "TavoCore/mzcom/proxy/prxQObjectBaseC.h"
#include "TavoCore/mzcom/proxy/prxQVariantBaseC.h"

#include "scriptProxyTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLine>
#include <QPointer>
#include <QSize>
#include <QTimer>

namespace {

mzIVariantService *service()
{
    return mzComGetVariantService();
}

// The script class name of an object made of a value.
QString classOf(const mzComPtrC &object)
{
    mzComPtrT<mzIComNativePointer> native(object);
    mzComStringC name;
    if (!native || native->getClassName(name) != 0)
        return QString();
    return name.qString();
}

mzComPtrC objectOf(const QVariant &value)
{
    mzComPtrC out;
    EXPECT_EQ(service()->getExtObject(value, out), 0u);
    return out;
}

QStringList g_converterOrder;
bool lateConverter(const QVariant &, mzComPtrC &)
{
    g_converterOrder << QStringLiteral("late");
    return false;
}
bool earlyConverter(const QVariant &value, mzComPtrC &out)
{
    g_converterOrder << QStringLiteral("early");
    out = mzComPtrC(static_cast<mzIDispatch *>(new prxQVariantBaseC(QVariant(value.toSize().width()))));
    return true;
}

struct TestUserPoint {
    int x = 0;
};
QDataStream &operator<<(QDataStream &s, const TestUserPoint &p)
{
    return s << qint32(p.x);
}
QDataStream &operator>>(QDataStream &s, TestUserPoint &p)
{
    qint32 x = 0;
    s >> x;
    p.x = x;
    return s;
}

} // namespace

TEST(mzComVariantWrap, PlainValuesAreNoObjectsOtherValuesGetTheirScriptClass)
{
    ensureValueHolders();
    mzComPtrC out;
    for (const QVariant &plain : {QVariant(), QVariant(true), QVariant(3), QVariant(2.5), QVariant(QStringLiteral("t"))})
        EXPECT_EQ(service()->getExtObject(plain, out), 1u) << plain.typeName();

    // A list without a class of its own: the default value class, holding it.
    const QVariantList list{1, QStringLiteral("two")};
    mzComPtrC wrapped = objectOf(list);
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(classOf(wrapped), QStringLiteral("prxQVariantBaseC"));
    ScriptCall read = callMethod(mzComPtrT<mzIDispatch>(wrapped), "", {}, mzComCallGet);
    EXPECT_EQ(read.result.toQVariant().toList(), list);

    // An object value gives its object.
    EXPECT_EQ(objectOf(mzComMakeObjectVariant(wrapped)).get(), wrapped.get());

    // Only registered classes count for the signal bridge.
    mzComPtrC none;
    EXPECT_FALSE(mzComWrapRegisteredValue(mzComVariantC(QVariant(QLine(1, 2, 3, 4))), none));
    EXPECT_FALSE(none);

    mzIIDS found("untouched");
    bool known = true;
    for (int attempt = 0; attempt < 2; ++attempt) {
        service()->typeClass(QMetaType::QLineF, found, known);
        EXPECT_FALSE(known);
        EXPECT_EQ(found.length, 0u);
        EXPECT_EQ(QByteArray(found.body, 32), QByteArray(32, '\0'));
    }
}

TEST(mzComVariantWrap, ConvertersRunByPriorityThenRegisteredClasses)
{
    ensureValueHolders();
    mzComVariantC::registerConverter(QMetaType::QSize, 10, &lateConverter);
    mzComVariantC::registerConverter(QMetaType::QSize, 0, &earlyConverter);
    g_converterOrder.clear();
    mzComPtrC made = objectOf(QSize(42, 1));
    EXPECT_EQ(g_converterOrder, QStringList{QStringLiteral("early")});
    ASSERT_TRUE(made);
    EXPECT_EQ(callMethod(mzComPtrT<mzIDispatch>(made), "", {}, mzComCallGet).result.toQVariant(), QVariant(42));

    // A class registered for a user type wraps its values.
    mzComVariantC point;
    point.setUserValue(TestUserPoint{3});
    mzComVariantC::registerUserTypeClass(mzComUserTypeT<TestUserPoint>::handler().typeIndex,
                                         mzIIDS("prxQObjectBaseC"));
    mzComPtrC wrongHolder;
    // The class cannot hold values: the wrap fails and says so.
    EXPECT_EQ(service()->getExtObject(point.constQVariant(), wrongHolder), 1u);
    mzComVariantC::registerUserTypeClass(mzComUserTypeT<TestUserPoint>::handler().typeIndex,
                                         mzIIDS("prxQVariantBaseC"));
    mzComPtrC wrapped;
    EXPECT_TRUE(mzComWrapRegisteredValue(point, wrapped));
    ASSERT_TRUE(wrapped);
    mzComPtrT<mzIQVariantHolder> holder(wrapped);
    QVariant held;
    holder->getValue(held);
    TestUserPoint back;
    EXPECT_EQ(mzComVariantC(held).getUserValue(back), 0u);
    EXPECT_EQ(back.x, 3);
}

TEST(mzComVariantWrap, QObjectsWithAParentKeepTheirProxy)
{
    ensureValueHolders();
    QObject parent;
    QObject *child = new QObject(&parent);
    QObject loose;

    mzComPtrC c1 = objectOf(QVariant::fromValue(child));
    mzComPtrC c2 = objectOf(QVariant::fromValue(child));
    EXPECT_EQ(c1.get(), c2.get());
    EXPECT_TRUE(child->property("_p_proxy").isValid());
    mzComPtrC l1 = objectOf(QVariant::fromValue(&loose));
    mzComPtrC l2 = objectOf(QVariant::fromValue(&loose));
    EXPECT_NE(l1.get(), l2.get());
    EXPECT_EQ(classOf(l1), QStringLiteral("prxQObjectBaseC"));
    QObject *held = nullptr;
    mzComPtrT<mzIQObjectHolder>(l1)->getObject(held);
    EXPECT_EQ(held, &loose);

    // A null QObject makes no object: the converting read fails.
    mzComPtrC null, none;
    EXPECT_EQ(service()->getExtObject(QVariant::fromValue(static_cast<QObject *>(nullptr)), null), 1u);
    EXPECT_FALSE(null);

    // A cached property that is no object is ignored; a pointer back to the
    // object itself does not send the wrap round in circles.
    child->setProperty("_p_proxy", QVariant::fromValue(child));
    mzComPtrC fresh = objectOf(QVariant::fromValue(child));
    EXPECT_TRUE(fresh);
    EXPECT_NE(fresh.get(), c1.get());

    // Registered by class name: the timer's class is found up its chain.
    struct Derived : QTimer {
    } timer;
    EXPECT_FALSE(mzComWrapRegisteredValue(mzComVariantC(QVariant::fromValue(static_cast<QObject *>(&timer))),
                                          none));
    mzComVariantC::registerTypeClass(QStringLiteral("QTimer"), mzIIDS("prxQObjectBaseC"));
    mzComPtrC registered;
    EXPECT_TRUE(mzComWrapRegisteredValue(mzComVariantC(QVariant::fromValue(static_cast<QObject *>(&timer))),
                                         registered));
    EXPECT_TRUE(registered);
}

TEST(mzComVariantWrap, APropertyBoundObjectReadsAndWritesTheProperty)
{
    ensureValueHolders();
    QObject object;
    object.setObjectName(QStringLiteral("first"));
    const QMetaObject *meta = object.metaObject();
    const QMetaProperty property = meta->property(meta->indexOfProperty("objectName"));
    mzComVariantC bound = mzComVariantC::fromProperty(&object, property);
    mzComPtrT<mzIDispatch> proxy = bound.toDispatch();
    ASSERT_TRUE(proxy);
    EXPECT_EQ(callMethod(proxy, "", {}, mzComCallGet).result.toQVariant(), QVariant(QStringLiteral("first")));
    callMethod(proxy, "", {QStringLiteral("second")}, mzComCallPut);
    EXPECT_EQ(object.objectName(), QStringLiteral("second"));
    object.setObjectName(QStringLiteral("third"));
    EXPECT_EQ(callMethod(proxy, "", {}, mzComCallGet).result.toQVariant(), QVariant(QStringLiteral("third")));

    QVariant *out = nullptr;
    EXPECT_EQ(service()->wrapProperty(nullptr, &property, out), 1u);
    QMetaProperty invalid;
    EXPECT_EQ(service()->wrapProperty(&object, &invalid, out), 1u);
    EXPECT_EQ(out, nullptr);
}

TEST(prxQObjectBaseC, OwnershipDecidesWhatHappensToTheObject)
{
    QObject parent;
    QPointer<QObject> owned = new QObject;
    QPointer<QObject> child = new QObject(&parent);
    QPointer<QObject> kept = new QObject;
    {
        prxQObjectBaseC *a = new prxQObjectBaseC(owned);
        mzComPtrC ka(a->getControllingUnknown());
        prxQObjectBaseC *b = new prxQObjectBaseC(child);
        mzComPtrC kb(b->getControllingUnknown());
        prxQObjectBaseC *c = new prxQObjectBaseC(kept);
        c->setOwnership(prxQObjectBaseC::ownNever);
        mzComPtrC kc(c->getControllingUnknown());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(owned);
    EXPECT_TRUE(child);
    EXPECT_TRUE(kept);
    delete kept;

    // An object that is gone fails every call.
    QObject *gone = new QObject;
    prxQObjectBaseC *proxy = new prxQObjectBaseC(gone);
    mzComPtrT<mzIDispatch> object(proxy->getControllingUnknown());
    delete gone;
    EXPECT_EQ(proxy->getObject(), nullptr);
    EXPECT_EQ(callMethod(object, "anything").status, 1u);
}
