#include "TavoCore/mzcom/mzComDataStream.h"
#include "TavoCore/mzcom/mzComUserValue.h"
#include "TavoCore/mzcom/mzComVariant.h"
#include "TavoCore/mzcom/mzComVariantArray.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QIODevice>
#include <QPointF>
#include <QRect>

namespace {

// A value type of the program, as one module describes it.
struct TestVec {
    double x = 0, y = 0, z = 0;
    bool operator==(const TestVec &o) const { return x == o.x && y == o.y && z == o.z; }
};
QDataStream &operator<<(QDataStream &s, const TestVec &v)
{
    return s << v.x << v.y << v.z;
}
QDataStream &operator>>(QDataStream &s, TestVec &v)
{
    return s >> v.x >> v.y >> v.z;
}

// The same type as another module carries it: its own code, its own
// handler record, the same name and stream form.
struct OtherModule {
    static int copies;
    static int loads;
    static mzComStringC name() { return mzComTypeNameOf(typeid(TestVec)); }
    static void *clone(const void *source, const mzComUserTypeHandlerS *)
    {
        return source ? new TestVec(*static_cast<const TestVec *>(source)) : new TestVec;
    }
    static void copyTo(const void *object, void *target)
    {
        ++copies;
        *static_cast<TestVec *>(target) = *static_cast<const TestVec *>(object);
    }
    static void destroy(void *object) { delete static_cast<TestVec *>(object); }
    static bool load(void *object, mzComDataStreamC &stream)
    {
        ++loads;
        *stream.qDataStream() >> *static_cast<TestVec *>(object);
        return stream.isOk();
    }
    static bool save(const void *object, mzComDataStreamC &stream)
    {
        *stream.qDataStream() << *static_cast<const TestVec *>(object);
        return stream.isOk();
    }
    static mzComUserTypeHandlerS handler;
    static const char key;
};
int OtherModule::copies = 0;
int OtherModule::loads = 0;
const char OtherModule::key = 0;
mzComUserTypeHandlerS OtherModule::handler = {0,
                                              int32_t(sizeof(TestVec)),
                                              &OtherModule::name,
                                              &OtherModule::clone,
                                              &OtherModule::copyTo,
                                              &OtherModule::destroy,
                                              &OtherModule::load,
                                              &OtherModule::save};

mzIVariantService *service()
{
    return mzComGetVariantService();
}

// The variant written into a component-model data stream and read back.
mzComVariantC throughStream(const mzComVariantC &value)
{
    mzComDataStreamC writer;
    writer << value;
    mzComDataStreamC reader(writer.data());
    mzComVariantC back;
    reader >> back;
    EXPECT_TRUE(reader.isOk());
    return back;
}

// The stream form of a user value, written by hand.
QByteArray savedForm(const QString &name, qint32 format, const QByteArray &bytes)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s << qint8(0) << name << format << bytes;
    return out;
}

// Makes this module's handler of TestVec known, as its first use does.
void registerTestVec()
{
    mzComVariantC first;
    first.setUserValue(TestVec{});
}

QByteArray vecBytes(const TestVec &v)
{
    mzComDataStreamC s;
    *s.qDataStream() << v;
    return s.data().constBytes();
}

} // namespace

TEST(mzComUserValue, ModulesShareTheTypeByNameAndReadThroughTheStreamForm)
{
    mzComVariantC mine;
    const TestVec value{1.5, -2, 3};
    ASSERT_EQ(mine.setUserValue(value), 0u);
    EXPECT_TRUE(mine.isUserValue<TestVec>());
    EXPECT_TRUE(mine.isUserValueHolder());

    // The other module registers the same name: same index.
    service()->registerUserType(&OtherModule::key, OtherModule::handler);
    EXPECT_EQ(OtherModule::handler.typeIndex, mzComUserTypeT<TestVec>::handler().typeIndex);
    const int id = OtherModule::handler.typeIndex;

    // Made here, read there: through save and load, never a raw copy.
    OtherModule::copies = OtherModule::loads = 0;
    TestVec there;
    EXPECT_EQ(service()->getUserValue(mine.constQVariant(), id, &OtherModule::key, &there), 0u);
    EXPECT_EQ(there, value);
    EXPECT_EQ(OtherModule::copies, 0);
    EXPECT_EQ(OtherModule::loads, 1);
    bool own = true;
    service()->isUserValue(mine.constQVariant(), id, &OtherModule::key, own);
    EXPECT_FALSE(own);

    // Made there, read there: a copy. Read here: the stream form again.
    mzComVariantC theirs;
    const TestVec other{7, 8, 9};
    ASSERT_EQ(service()->setUserValue(*theirs.qVariant(), id, &OtherModule::key, &other), 0u);
    OtherModule::loads = 0;
    TestVec back;
    EXPECT_EQ(service()->getUserValue(theirs.constQVariant(), id, &OtherModule::key, &back), 0u);
    EXPECT_EQ(OtherModule::copies, 1);
    EXPECT_EQ(OtherModule::loads, 0);
    TestVec here;
    EXPECT_EQ(theirs.getUserValue(here), 0u);
    EXPECT_EQ(here, other);

    // A module that registered nothing under the index gets nothing.
    const char stranger = 0;
    TestVec untouched{4, 4, 4};
    EXPECT_EQ(service()->getUserValue(mine.constQVariant(), id, &stranger, &untouched), 1u);
    EXPECT_EQ(service()->setUserValue(*theirs.qVariant(), id, &stranger, &other), 1u);
    EXPECT_EQ(untouched, (TestVec{4, 4, 4}));
}

TEST(mzComUserValue, WrongTypesAndIdsFailWithoutTouchingTheDestination)
{
    mzComVariantC vec;
    vec.setUserValue(TestVec{1, 2, 3});
    const int id = mzComUserTypeT<TestVec>::handler().typeIndex;
    QPointF point(5, 6);
    mzComVariantC pointValue;
    ASSERT_EQ(pointValue.setUserValue(point), 0u);
    ASSERT_NE(mzComUserTypeT<QPointF>::handler().typeIndex, id);

    TestVec target{9, 9, 9};
    EXPECT_EQ(pointValue.getUserValue(target), 1u);
    EXPECT_EQ(target, (TestVec{9, 9, 9}));
    EXPECT_FALSE(pointValue.isUserValue<TestVec>());

    const mzComVariantC plain[] = {mzComVariantC(), mzComVariantC(3), mzComVariantC(QStringLiteral("text")),
                                   mzComVariantC(QVariant(QRect(1, 2, 3, 4)))};
    for (const mzComVariantC &v : plain) {
        EXPECT_EQ(v.getUserValue(target), 1u);
        EXPECT_FALSE(v.isUserValueHolder());
        EXPECT_EQ(service()->getUserValue(v.constQVariant(), id, mzComModuleKey(), &target), 1u);
    }
    EXPECT_EQ(target, (TestVec{9, 9, 9}));
    // An unknown index is refused when storing as well.
    mzComVariantC none;
    EXPECT_EQ(service()->setUserValue(*none.qVariant(), 9999, mzComModuleKey(), &target), 1u);
    EXPECT_TRUE(none.isEmpty());
}

TEST(mzComUserValue, VariantsOfQtAndUserValuesSurviveADataStream)
{
    mzComVariantC vec;
    vec.setUserValue(TestVec{0.25, 1e300, -7});
    mzComVariantArrayC list;
    list.append(mzComVariantC(QVariant(QRect(1, 2, 30, 40))));
    list.append(vec);
    list.append(mzComVariantC(QStringLiteral("tail")));

    const mzComVariantC back = throughStream(mzComVariantC(list));
    const QVariantList items = back.constQVariant().toList();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items.at(0).toRect(), QRect(1, 2, 30, 40));
    EXPECT_EQ(items.at(2).toString(), QStringLiteral("tail"));
    TestVec read;
    EXPECT_EQ(mzComVariantC(items.at(1)).getUserValue(read), 0u);
    EXPECT_EQ(read, (TestVec{0.25, 1e300, -7}));
}

TEST(mzComUserValue, ValuesWithoutAHandlerKeepTheirSavedForm)
{
    // Unknown name, and a known name with another format number.
    const QByteArray bytes = vecBytes(TestVec{1, 2, 3});
    const QString vecName = mzComTypeNameOf(typeid(TestVec)).qString();
    struct Case {
        QString name;
        qint32 format;
    } cases[] = {{QStringLiteral("nobody.Knows"), 5}, {vecName, 2}};
    for (const Case &c : cases) {
        const QByteArray form = savedForm(c.name, c.format, bytes);
        QDataStream in(form);
        QVariantUserType value;
        in >> value;
        EXPECT_EQ(in.status(), QDataStream::Ok);
        ASSERT_TRUE(value.record()->isSaved());
        EXPECT_EQ(value.record()->saved()->name, c.name);

        // Travels on unchanged, and cannot be read into a variable.
        QByteArray again;
        QDataStream out(&again, QIODevice::WriteOnly);
        out << value;
        EXPECT_EQ(again, form);
        TestVec target{8, 8, 8};
        EXPECT_EQ(mzComVariantC(QVariant::fromValue(value)).getUserValue(target), 1u);
        EXPECT_EQ(target, (TestVec{8, 8, 8}));
    }

    // Where the handler exists, the saved form becomes live.
    registerTestVec();
    QDataStream in(savedForm(vecName, int32_t(sizeof(TestVec)), bytes));
    QVariantUserType live;
    in >> live;
    ASSERT_TRUE(live.record()->isLive());
    TestVec read;
    EXPECT_EQ(mzComVariantC(QVariant::fromValue(live)).getUserValue(read), 0u);
    EXPECT_EQ(read, (TestVec{1, 2, 3}));
}

TEST(mzComUserValue, EmptyAndDamagedStreamForms)
{
    QByteArray form;
    {
        QDataStream out(&form, QIODevice::WriteOnly);
        out << QVariantUserType();
    }
    EXPECT_EQ(form, savedForm(QString(), 0, QByteArray()));
    {
        QDataStream in(form);
        QVariantUserType value;
        in >> value;
        EXPECT_TRUE(value.record()->isSaved());
        EXPECT_TRUE(value.record()->saved()->name.isEmpty());
    }

    // Cut anywhere: the load fails, the value stays empty, nothing crashes.
    const QByteArray full = savedForm(mzComTypeNameOf(typeid(TestVec)).qString(), int32_t(sizeof(TestVec)),
                                      vecBytes(TestVec{1, 2, 3}));
    for (int cut : {0, 1, 5, int(full.size()) - 1}) {
        QDataStream in(full.left(cut));
        QVariantUserType value;
        in >> value;
        EXPECT_NE(in.status(), QDataStream::Ok) << cut;
        EXPECT_FALSE(value.record()->isLive());
        EXPECT_FALSE(value.record()->isSaved());
    }
    // Bytes too short for the handler: refused, not a half-read value.
    registerTestVec();
    QDataStream shortBytes(savedForm(mzComTypeNameOf(typeid(TestVec)).qString(), int32_t(sizeof(TestVec)),
                                     QByteArray(4, '\0')));
    QVariantUserType value;
    shortBytes >> value;
    EXPECT_NE(shortBytes.status(), QDataStream::Ok);
    EXPECT_FALSE(value.record()->isLive());
}

TEST(mzComUserValue, CopiesShareUntilOneChanges)
{
    mzComUserTypeHandlerS &handler = mzComUserTypeT<TestVec>::handler();
    const TestVec source{1, 1, 1};
    mzComUserValueS *record = mzComUserValueCreate(&handler, &source);
    QVariantUserType a(record);
    QVariantUserType b = a;
    EXPECT_EQ(a.record(), b.record());
    EXPECT_EQ(record->refCount, 2);

    mzComUserValueDetach(b.recordRef());
    ASSERT_NE(a.record(), b.record());
    static_cast<TestVec *>(b.record()->payload)->x = 5;
    EXPECT_EQ(static_cast<TestVec *>(a.record()->payload)->x, 1);

    mzComUserValueReset(b.recordRef());
    EXPECT_FALSE(b.record()->isLive());
    EXPECT_TRUE(a.record()->isLive());
}
