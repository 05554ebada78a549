#include "mzComTestObjects.h"

#include "TavoCore/mzcom/mzComBinary.h"
#include "TavoCore/mzcom/mzComDataStream.h"
#include "TavoCore/mzcom/mzComVariant.h"
#include "TavoCore/mzcom/mzComVariantArray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(mzComVariant, StrictAndConvertingReads)
{
    int i = -1;
    EXPECT_EQ(mzComVariantC(QStringLiteral("12")).getExt(i), 0u);
    EXPECT_EQ(i, 12);
    EXPECT_EQ(mzComVariantC(QString()).getExt(i), 0u);
    EXPECT_EQ(i, 0);
    EXPECT_NE(mzComVariantC(QStringLiteral("abc")).getExt(i), 0u);
    EXPECT_EQ(mzComVariantC(2.9).getExt(i), 0u);
    EXPECT_EQ(i, 2);
    EXPECT_EQ(mzComVariantC(-2.9).getExt(i), 0u);
    EXPECT_EQ(i, -2);
    EXPECT_EQ(mzComVariantC(1e300).getExt(i), 0u); // saturates
    EXPECT_EQ(i, std::numeric_limits<int>::max());
    EXPECT_NE(mzComVariantC(2.5).get(i), 0u);
    EXPECT_EQ(mzComVariantC(QVariant(qulonglong(7))).get(i), 0u);
    EXPECT_EQ(i, 7);
    EXPECT_NE(mzComVariantC(QVariant(1.5f)).get(i), 0u);

    bool b = true;
    EXPECT_EQ(mzComVariantC(0.0).getExt(b), 0u);
    EXPECT_FALSE(b);
    EXPECT_EQ(mzComVariantC(0.5).getExt(b), 0u);
    EXPECT_TRUE(b);
    EXPECT_EQ(mzComVariantC(std::nan("")).getExt(b), 0u);
    EXPECT_TRUE(b);
    EXPECT_EQ(mzComVariantC(QString()).getExt(b), 0u);
    EXPECT_FALSE(b);

    mzComStringC s("unchanged");
    EXPECT_EQ(mzComVariantC(QString()).getExt(s), 0u);
    EXPECT_TRUE(s.isEmpty());
    EXPECT_NE(mzComVariantC(mzComPtrC()).getExt(s), 0u);
    EXPECT_NE(mzComVariantC(5).get(s), 0u);

    // Objects are read through their default value.
    EXPECT_EQ(mzComVariantC(TestValueObject::make(mzComVariantC(5))).getExt(i), 0u);
    EXPECT_EQ(i, 5);
    mzComPtrC chained = TestValueObject::make(mzComVariantC(TestValueObject::make(mzComVariantC(3.5))));
    double d = 0;
    EXPECT_EQ(mzComVariantC(chained).getExt(d), 0u);
    EXPECT_DOUBLE_EQ(d, 3.5);
    EXPECT_NE(mzComVariantC(TestPlainObject::make()).getExt(i), 0u);
}

TEST(mzComVariant, ClassesKindsAndObjects)
{
    EXPECT_EQ(mzComVariantC().valueClass(), 0);
    EXPECT_EQ(mzComVariantC(true).valueClass(), 1);
    EXPECT_EQ(mzComVariantC(QVariant(qlonglong(1))).valueClass(), 1);
    EXPECT_EQ(mzComVariantC(1.0).valueClass(), 2);
    EXPECT_EQ(mzComVariantC("x").valueClass(), 4);
    EXPECT_EQ(mzComVariantC(mzComPtrC()).valueClass(), 8);
    EXPECT_EQ(mzComVariantC(mzComBinaryC("ab", 2)).valueClass(), 64);
    EXPECT_EQ(mzComVariantC(mzComVariantArrayC()).valueClass(), 0x8000);
    QObject qobject;
    mzComVariantC holdsQObject(&qobject);
    EXPECT_TRUE(holdsQObject.isEmpty());
    EXPECT_EQ(holdsQObject.valueClass(), 0);
    EXPECT_TRUE(mzComVariantC(QVariant(short(2))).isNumeric());
    EXPECT_TRUE(mzComVariantC(mzComPtrC()).isObjectType());
    EXPECT_FALSE(mzComVariantC(mzComPtrC()).isObject());

    mzComPtrC object = TestPlainObject::make();
    mzComVariantC v(object);
    mzComPtrC back;
    EXPECT_EQ(v.get(back), 0u);
    EXPECT_EQ(back.get(), object.get());
    mzComPtrT<mzIDispatch> dispatch;
    EXPECT_EQ(v.getDispatch(dispatch), 1u);
    mzComVariantC assigned(1);
    assigned.assignObject(mzComPtrT<mzIDispatch>());
    EXPECT_TRUE(assigned.isEmpty());
    assigned.assignObject(mzComPtrT<mzIUnknown>(object));
    assigned.get(back);
    EXPECT_EQ(back.get(), object.get());

    mzComVariantC c(QStringLiteral("42"));
    EXPECT_TRUE(c.convert(0x8001)); // the array bit is ignored
    EXPECT_EQ(c.toQVariant(), QVariant(qlonglong(42)));
    EXPECT_FALSE(c.convert(0x8000));
}

TEST(mzComVariant, Comparison)
{
    const struct {
        mzComVariantC a, b;
        bool strict, loose;
    } cases[] = {
        {mzComVariantC(1), mzComVariantC(1.0), false, true},
        {mzComVariantC(5), mzComVariantC("5"), false, true},
        {mzComVariantC("abc"), mzComVariantC("ABC"), false, false},
        {mzComVariantC("abc"), mzComVariantC("abc"), true, true},
        {mzComVariantC(7), mzComVariantC(TestValueObject::make(mzComVariantC(7))), false, true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.a.equals(c.b, false), c.strict) << qPrintable(c.a.toString().toQString());
        EXPECT_EQ(c.a.equals(c.b, true), c.loose) << qPrintable(c.a.toString().toQString());
    }
}

TEST(mzComVariant, ReferencesDefaultValuesAndTexts)
{
    mzComVariantC seven(7);
    mzComVariantC inner(TestSymbol::make(seven));
    mzComVariantC outer(TestSymbol::make(inner));
    int v = 0;
    EXPECT_EQ(outer.derefSymbols().get(v), 0u);
    EXPECT_EQ(v, 7);
    EXPECT_TRUE(outer.derefVariable().isVariable()); // one level: the inner reference
    EXPECT_TRUE(outer.isVariable());

    mzComVariantC valueProxy(TestSymbol::make(seven, 0));
    EXPECT_FALSE(valueProxy.isVariable());
    mzComPtrC same, copied;
    valueProxy.get(same);
    valueProxy.derefVariable().get(copied);
    EXPECT_EQ(same.get(), copied.get());

    // A variable holding a number derefs to the variable itself.
    mzComVariantC numberVariable(TestSymbol::make(mzComVariantC(3)));
    mzComPtrC variableObject, derefed;
    numberVariable.get(variableObject);
    numberVariable.derefObject().get(derefed);
    EXPECT_EQ(derefed.get(), variableObject.get());
    // A chain of variables that ends at a dispatch object yields that object.
    mzComPtrC target = TestValueObject::make(mzComVariantC(1));
    mzComVariantC chain(TestSymbol::make(mzComVariantC(TestSymbol::make(mzComVariantC(target)))));
    chain.derefObject().get(derefed);
    EXPECT_EQ(derefed.get(), target.get());

    EXPECT_EQ(mzComVariantC(TestValueObject::make(mzComVariantC("d"))).defaultValue().toString().toQString(),
              QStringLiteral("d"));
    EXPECT_EQ(mzComVariantC(4).defaultValue().toString().toQString(), QStringLiteral("4"));

    EXPECT_EQ(mzComVariantC(TestSymbol::make(mzComVariantC("s"))).typeDescription().toQString(),
              QStringLiteral("BYREF string"));
    EXPECT_EQ(mzComVariantC(mzComVariantArrayC()).typeDescription().toQString(), QStringLiteral("array"));
    EXPECT_TRUE(mzComVariantC().typeDescription().isEmpty());
    EXPECT_EQ(mzComVariantC(mzComPtrC()).typeDescription().toQString(), QStringLiteral("object"));
    EXPECT_EQ(mzComVariantC(2.5).toDisplayString().toQString(), QStringLiteral("2.5"));

    // A default value that leads back to its own object ends.
    TestValueObject *loop = new TestValueObject();
    mzComPtrC loopObject(loop->unknownInterface());
    loop->value = mzComVariantC(loopObject);
    mzComVariantC resolved = mzComVariantC(loopObject).defaultValue();
    EXPECT_TRUE(resolved.isObject());
    loop->value.clear(); // break the reference cycle
}

TEST(mzComVariantArray, ListOperations)
{
    mzComVariantArrayC a;
    a.append(mzComVariantC(1));
    a.append(mzComVariantC("b"));
    a.append(mzComVariantC(2.5));
    EXPECT_EQ(a.toStringList(), (QStringList{QStringLiteral("1"), QStringLiteral("b"), QStringLiteral("2.5")}));
    EXPECT_TRUE(a[7].isEmpty());

    mzComVariantArrayC shared(a);
    shared[0] = mzComVariantC(42);
    int v = 0;
    EXPECT_EQ(a[0].get(v), 0u);
    EXPECT_EQ(v, 1); // the copy changed alone
    auto ref = shared[0];
    EXPECT_EQ(ref.get(v), 0u);
    EXPECT_EQ(v, 42);
    ref = mzComVariantC(43);
    EXPECT_EQ(ref.get(v), 0u);
    EXPECT_EQ(v, 43);
    EXPECT_EQ(shared.at(0).toString().toQString(), QStringLiteral("43"));

    mzComVariantArrayC four;
    for (int i = 0; i < 4; ++i)
        four.append(mzComVariantC(i));
    EXPECT_EQ(four.mid(1, -1).count(), 3);
    EXPECT_EQ(four.mid(3, 10).count(), 1);
    four.prepend(mzComVariantC(-1));
    four.insert(100, mzComVariantC(9));
    four.removeAt(99);
    EXPECT_EQ(four.count(), 6);
    four.resize(1);
    EXPECT_EQ(four.count(), 1);
    four.resize(3);
    EXPECT_EQ(four.count(), 3);
    EXPECT_TRUE(four.at(2).isEmpty());
    EXPECT_EQ(stringListToVariantArray(QStringList{QStringLiteral("x"), QStringLiteral("y")}).count(), 2);
}

TEST(mzComDataStream, FormatAndReadErrors)
{
    mzComDataStreamC empty{mzComBinaryC()};
    EXPECT_TRUE(empty.atEnd());
    double d = 0;
    empty >> d;
    EXPECT_TRUE(empty.hasReadError());
    EXPECT_FALSE(empty.isOk());

    mzComDataStreamC out;
    out << mzComStringC("abc");
    const QByteArray bytes = out.data().toQByteArray();
    EXPECT_EQ(bytes, QByteArray("\x06\x00\x00\x00" "a\x00" "b\x00" "c\x00", 10));

    mzComDataStreamC objects;
    objects << mzComVariantC(TestPlainObject::make()) << mzComVariantC(QStringLiteral("after"));
    mzComDataStreamC in(objects.data());
    mzComVariantC object, after;
    in >> object >> after;
    EXPECT_TRUE(in.isOk());
    EXPECT_TRUE(object.isObjectType());
    EXPECT_FALSE(object.isObject()); // an object never travels in a stream
    EXPECT_EQ(after.toString().toQString(), QStringLiteral("after"));

    mzComDataStreamC truncated{mzComBinaryC(bytes.constData(), 5)};
    mzComStringC s;
    truncated >> s;
    EXPECT_TRUE(truncated.hasReadError());
}

TEST(mzComBinary, SharingAndEmptyValues)
{
    EXPECT_EQ(mzComBinaryC("x", 0).size(), 0);
    EXPECT_EQ(mzComBinaryC(nullptr, 4).size(), 0);
    mzComBinaryC a(QByteArray("abc"));
    mzComBinaryC b(a);
    EXPECT_EQ(a.constBytes().constData(), b.constBytes().constData()); // shared bytes
    b = QByteArray("xyz");
    EXPECT_EQ(a.toQByteArray(), QByteArray("abc"));
    EXPECT_EQ(b.toQByteArray(), QByteArray("xyz"));
}
