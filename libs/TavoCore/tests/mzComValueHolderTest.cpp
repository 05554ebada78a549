#include "mzComTestObjects.h"

#include "TavoCore/mzcom/mzComBinary.h"
#include "TavoCore/mzcom/mzComValueHolder.h"
#include "TavoCore/mzcom/proxyAutoParaList.h"

#include <gtest/gtest.h>

#include <QObject>

namespace {
class Outer : public mzComBaseC
{
public:
    mzComPtrC inner;
    unsigned queryInterface(const mzIIDS &id, mzComPtrC &out) override
    {
        if (id == mzIQVariantHolder::interfaceId() && inner)
            return inner->queryInterface(id, out);
        return mzComBaseC::queryInterface(id, out);
    }
};
} // namespace

TEST(mzComValueHolder, ValueHolderKeepsADetachedValueAndAggregates)
{
    mzComPtrT<mzIClassFactory> factory(mzComCoreServiceFactoryCreate());
    ASSERT_TRUE(factory);
    mzComPtrC made;
    ASSERT_EQ(factory->createInstance(nullptr, mzIIDS("QVariant.ValueHolder"), made), 0u);
    mzComPtrT<mzIQVariantHolder> holder(made);
    ASSERT_TRUE(holder);
    QVariant v;
    holder->getValue(v);
    EXPECT_FALSE(v.isValid());
    holder->setValue(QVariantList{1, 2});
    holder->getValue(v);
    QVariantList list = v.toList();
    list.append(3);
    v = list;
    QVariant again;
    holder->getValue(again);
    EXPECT_EQ(again.toList().size(), 2);

    mzComPtrC outerHolder(static_cast<mzComBaseC *>(new Outer));
    Outer *outer = static_cast<Outer *>(static_cast<mzComBaseC *>(outerHolder.get()));
    ASSERT_EQ(factory->createInstance(outer, mzIIDS("QVariant.ValueHolder"), outer->inner), 0u);
    {
        mzComPtrT<mzIQVariantHolder> aggregated(outerHolder);
        ASSERT_TRUE(aggregated);
        mzComPtrC identity;
        aggregated->queryInterface(mzIUnknown::interfaceId(), identity);
        EXPECT_EQ(identity.get(), outerHolder.get());
    }
    // The default script classes are made by the same factory, never aggregated.
    EXPECT_EQ(factory->createInstance(outer, mzIIDS("prxQObjectBaseC"), made), 1u);
    EXPECT_FALSE(made);
    outer->inner.clear();
    EXPECT_EQ(factory->createInstance(nullptr, mzIIDS("prxQObjectBaseC"), made), 0u);
    EXPECT_TRUE(mzComPtrT<mzIQObjectHolder>(made));
    EXPECT_EQ(factory->createInstance(nullptr, mzIIDS("prxQVariantBaseC"), made), 0u);
    EXPECT_TRUE(mzComPtrT<mzIQVariantStrategy>(made));
}

TEST(mzComValueHolder, PropertyHolderFollowsItsObject)
{
    mzComPtrT<mzIClassFactory> factory(mzComCoreServiceFactoryCreate());
    mzComPtrC made;
    ASSERT_EQ(factory->createInstance(nullptr, mzIIDS("mzIQPropertyHolderC"), made), 0u);
    mzComPtrT<mzIQPropertyHolder> binder(made);
    mzComPtrT<mzIQVariantHolder> holder(made);
    ASSERT_TRUE(binder && holder);
    QObject *object = new QObject;
    object->setObjectName(QStringLiteral("first"));
    const QMetaObject *meta = object->metaObject();
    binder->bind(object, meta->property(meta->indexOfProperty("objectName")));
    QVariant v;
    EXPECT_EQ(holder->getValue(v), 0u);
    EXPECT_EQ(v.toString(), QStringLiteral("first"));
    EXPECT_EQ(holder->setValue(QStringLiteral("second")), 0u);
    EXPECT_EQ(object->objectName(), QStringLiteral("second"));
    delete object;
    EXPECT_EQ(holder->getValue(v), 1u);
    EXPECT_EQ(holder->setValue(QStringLiteral("x")), 1u);
}

TEST(proxyAutoParaList, ArgumentReaders)
{
    auto rejects = [](auto read) {
        try {
            read();
        } catch (const proxyAutoTypeCastExceptionC &e) {
            return e.code == 1;
        }
        return false;
    };
    EXPECT_TRUE(rejects([] { variantToInt(mzComVariantC("12"), false); }));
    EXPECT_EQ(variantToInt(mzComVariantC("12"), true), 12);
    EXPECT_EQ(variantToInt(mzComVariantC(true), false), 1);
    EXPECT_EQ(variantToInt(mzComVariantC(TestValueObject::make(mzComVariantC(7))), false), 7);
    EXPECT_TRUE(rejects([] { variantToString(mzComVariantC(5), false); }));
    EXPECT_EQ(variantToString(mzComVariantC(5), true).toQString(), QStringLiteral("5"));
    EXPECT_TRUE(rejects([] { toVariantArray(mzComVariantC(5), false); }));
    EXPECT_EQ(toQByteArray(mzComVariantC(mzComBinaryC(QByteArray("ab"))), false), QByteArray("ab"));
    EXPECT_TRUE(rejects([] { toQString(mzComVariantC(1.5), false); }));

    mzComVariantArrayC args;
    args.append(mzComVariantC(1));
    proxyAutoParaListC list(args);
    EXPECT_EQ(list.currentIndex(), -1);
    EXPECT_TRUE(rejects([&] { list.at(1); }));
    EXPECT_EQ(list.currentIndex(), 1);

    mzComPtrT<mzIDispatch> none;
    mzComVariantC empty;
    EXPECT_EQ(empty.get(none), 1u);
    EXPECT_FALSE(none);
}
