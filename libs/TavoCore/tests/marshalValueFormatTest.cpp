#include "marshalTestSupport.h"

#include "TavoCore/mzcom/marshal/mzComArgumentBlock.h"
#include "TavoCore/mzcom/mzComClassFactory.h"
#include "TavoCore/qt/PConfig.h"
#include "TavoCore/qt/PConfigService.h"
#include "TavoCore/qt/PConfigValImpl.h"

#include <QDate>
#include <QDataStream>
#include <QIODevice>

#include <gtest/gtest.h>

namespace {

// A block at version 3 with empty id sets around the given value stream.
QByteArray blockAround(const QByteArray &values, qint16 version = 3)
{
    QByteArray block;
    QDataStream s(&block, QIODevice::WriteOnly);
    prepared(s) << version << quint32(0) << quint32(0) << qCompress(values, -1);
    if (version > 2)
        s << quint32(0) << quint32(0);
    return block;
}

template <class F> QByteArray valueBytes(F write)
{
    QByteArray values;
    QDataStream s(&values, QIODevice::WriteOnly);
    write(prepared(s));
    return values;
}

mzComVariantC objectValue(const mzComPtrC &object)
{
    return mzComVariantC(mzComMakeObjectVariant(object));
}

mzComPtrC objectAt(const mzComVariantArrayC &list, int index)
{
    mzComPtrC object;
    list.at(index).get(object);
    return object;
}

mzComPtrC identityOf(mzIUnknown *object)
{
    mzComPtrC identity;
    object->queryInterface(mzIUnknown::interfaceId(), identity);
    return identity;
}

class MarshalValueFormat : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m = serviceMarshaller(holder);
        ASSERT_TRUE(m);
    }
    mzComPtrT<mzISystemMarshallerV3> holder;
    mzISystemMarshallerImplC *m = nullptr;
};

TEST_F(MarshalValueFormat, PlainValuesAndNestedListsRoundTrip)
{
    QVariantList inner{QVariant(QStringLiteral("a")), QVariant(2.0), QVariant(QVariantList{})};
    const QVariantList values{QVariant(7),
                              QVariant(2.5),
                              QVariant(QStringLiteral("Text ä")),
                              QVariant(QByteArray("\0bin", 4)),
                              QVariant(true),
                              QVariant(QDate(2026, 12, 18)),
                              QVariant(),
                              QVariant(inner)};
    mzComVariantArrayC marshalled;
    unsigned status = 1;
    const QByteArray block = marshalBlock(m, mzObjectId(mzComCurrentProcessId() + 1, 0, 1, 0),
                                          mzComVariantArrayC(values), marshalled, &status);
    ASSERT_EQ(status, 0u);
    EXPECT_TRUE(marshalled.isEmpty());
    mzComVariantArrayC out;
    ASSERT_EQ(demarshalBlock(m, block, out), 0u);
    EXPECT_EQ(out.toQList(), values);
}

TEST_F(MarshalValueFormat, EmptyListHasTheDocumentedLayout)
{
    mzComVariantArrayC marshalled;
    const QByteArray block = marshalBlock(m, mzObjectId(), mzComVariantArrayC(), marshalled);
    QByteArray expected("\x03\x00" "\0\0\0\0" "\0\0\0\0", 10);
    const QByteArray compressed = qCompress(QByteArray(2, '\0'), -1);
    const quint32 size = quint32(compressed.size());
    expected.append(reinterpret_cast<const char *>(&size), 4); // little-endian host
    expected.append(compressed);
    expected.append(QByteArray(8, '\0'));
    EXPECT_EQ(block.toHex(), expected.toHex());
    mzComVariantArrayC out;
    EXPECT_EQ(demarshalBlock(m, block, out), 0u);
    EXPECT_TRUE(out.isEmpty());
}

TEST_F(MarshalValueFormat, MalformedBlocksFailCleanly)
{
    const QByteArray good = blockAround(valueBytes([](QDataStream &s) {
        s << qint16(3) << qint8(0) << QVariant(1) << qint8(1) << qint16(1) << qint8(0) << QVariant(QStringLiteral("x"))
          << qint8(2) << qint8(2);
    }));
    {
        mzComVariantArrayC out;
        ASSERT_EQ(demarshalBlock(m, good, out), 0u);
        ASSERT_EQ(out.count(), 3);
    }
    // Cut anywhere, the block is refused.
    for (int length = 0; length < good.size(); ++length) {
        mzComVariantArrayC out;
        EXPECT_EQ(demarshalBlock(m, good.left(length), out), 1u) << length;
    }

    QByteArray versionOne = good;
    versionOne[0] = 1;
    QByteArray lyingSize = blockAround(QByteArray());
    {
        // A compressed part claiming 2 GB of values.
        QByteArray bomb("\x7f\xff\xff\xff" "garbage", 11);
        QDataStream s(&lyingSize, QIODevice::WriteOnly);
        prepared(s) << qint16(3) << quint32(0) << quint32(0) << bomb << quint32(0) << quint32(0);
    }
    const struct {
        const char *what;
        QByteArray block;
        int appended;
    } cases[] = {
        {"version 1", versionOne, 0},
        {"unknown tag at item 4", blockAround(valueBytes([](QDataStream &s) {
             s << qint16(6);
             for (int i = 0; i < 4; ++i)
                 s << qint8(0) << QVariant(i);
             s << qint8(3);
         })),
         4},
        {"claimed size beyond the data", lyingSize, 0},
        {"nesting without end", blockAround(valueBytes([](QDataStream &s) {
             for (int i = 0; i < 1000; ++i)
                 s << qint16(1) << qint8(1);
             s << qint16(0);
         })),
         0},
        {"object id that is no id", blockAround(valueBytes([](QDataStream &s) {
             s << qint16(1) << qint8(2) << qint8(0) << QStringLiteral("no id");
         })),
         0},
        {"unknown object kind", blockAround(valueBytes([](QDataStream &s) { s << qint16(1) << qint8(2) << qint8(9); })),
         0},
        {"value of a class nobody makes",
         blockAround(valueBytes([](QDataStream &s) {
             s << qint16(1) << qint8(2) << qint8(1) << QStringLiteral("0000:noSuchValueC") << QByteArray("x");
         })),
         0},
        {"unreadable variant", blockAround(valueBytes([](QDataStream &s) {
             s << qint16(1) << qint8(0) << quint32(0x7ffffff0) << qint8(0);
         })),
         0},
        {"id set with a broken id", [] {
             QByteArray block;
             QDataStream s(&block, QIODevice::WriteOnly);
             prepared(s) << qint16(3) << quint32(1) << QStringLiteral("no id") << quint32(0)
                         << qCompress(QByteArray(2, '\0')) << quint32(0) << quint32(0);
             return block;
         }(),
         0},
    };
    for (const auto &c : cases) {
        mzComVariantArrayC out;
        EXPECT_EQ(demarshalBlock(m, c.block, out), 1u) << c.what;
        EXPECT_EQ(out.count(), c.appended) << c.what;
    }
}

TEST_F(MarshalValueFormat, ListsLongerThanTheCountAllowsAreRefused)
{
    QVariantList many;
    for (int i = 0; i < 32768; ++i)
        many << QVariant(i);
    mzComVariantArrayC marshalled;
    unsigned status = 0;
    const QByteArray block = marshalBlock(m, mzObjectId(), mzComVariantArrayC(many), marshalled, &status);
    EXPECT_EQ(status, 1u);
    EXPECT_TRUE(block.isEmpty());
}

TEST_F(MarshalValueFormat, ReferencesHandedToAPeerAreCountedUntilItsChannelCloses)
{
    mzComPtrC targetHolder;
    MarshalTargetC *target = MarshalTargetC::make(targetHolder);
    const mzChannelId peer = peerChannel(7);
    const int countBefore = mzComExternalConnectionCount();
    const int64_t tagBefore = mzComExternalConnectionTag();

    mzObjectId id;
    {
        mzComVariantArrayC args;
        args.append(objectValue(targetHolder));
        args.append(objectValue(targetHolder));
        args.append(objectValue(mzComPtrC()));
        mzComVariantArrayC marshalled;
        unsigned status = 1;
        const mzObjectId peerObject = mzObjectId::make(peer.number(), 0, 0x40, peer.getNodeId());
        const QByteArray block = marshalBlock(m, peerObject, args, marshalled, &status);
        ASSERT_EQ(status, 0u);
        // The same object twice: one id, one reference, one count.
        const BlockHead head = headOf(block);
        EXPECT_EQ(head.version, 3);
        EXPECT_EQ(head.exported, 1u);
        EXPECT_EQ(head.passedOn, 0u);
        EXPECT_TRUE(head.hasMaps);
        ASSERT_EQ(marshalled.count(), 1);
        mzComPtrC proxy;
        ASSERT_EQ(m->getProxyForObject(target->unknownInterface(), proxy, id), 0u);
        EXPECT_EQ(objectAt(marshalled, 0), proxy);
        EXPECT_EQ(m->channelRefCount(peer, id), 1);
        EXPECT_EQ(mzComExternalConnectionCount(), countBefore + 1);
        EXPECT_EQ(target->takeConnectionEvents(), QStringList{QStringLiteral("add")});
    }
    // The peer still holds its reference, so the proxy lives on.
    mzComPtrC stillThere;
    EXPECT_EQ(m->getObjectForId(id, stillThere), 0u);
    stillThere.clear();

    EXPECT_EQ(m->onChannelClosed(peer, mzComStringC()), 0u);
    EXPECT_EQ(m->channelRefCount(peer, id), 0);
    EXPECT_EQ(mzComExternalConnectionCount(), countBefore);
    EXPECT_EQ(mzComExternalConnectionTag(), tagBefore + 2);
    EXPECT_EQ(target->takeConnectionEvents(), QStringList{QStringLiteral("release:2")});
    mzComPtrC gone;
    EXPECT_EQ(m->getObjectForId(id, gone), 1u);
    EXPECT_EQ(target->refCount(), 1);
    // A second close finds nothing more to give back.
    EXPECT_EQ(m->onChannelClosed(peer, mzComStringC()), 0u);
    EXPECT_TRUE(target->takeConnectionEvents().isEmpty());
}

TEST_F(MarshalValueFormat, ObjectsHandedBackToTheirThreadResolveToThemselves)
{
    mzComPtrC targetHolder;
    MarshalTargetC *target = MarshalTargetC::make(targetHolder);
    const mzObjectId here = mzObjectId::make(mzComCurrentProcessId(), mzComCurrentThreadId(), 1, 0);
    mzObjectId id;
    {
        mzComVariantArrayC args;
        args.append(objectValue(targetHolder));
        mzComVariantArrayC nested;
        nested.append(objectValue(targetHolder));
        args.append(mzComVariantC(nested));
        mzComVariantArrayC marshalled;
        const QByteArray block = marshalBlock(m, here, args, marshalled);
        mzComPtrC proxy;
        ASSERT_EQ(m->getProxyForObject(target->unknownInterface(), proxy, id), 0u);
        EXPECT_EQ(m->channelRefCount(mzChannelId::current(), id), 0);
        mzComVariantArrayC out;
        ASSERT_EQ(demarshalBlock(m, block, out), 0u);
        ASSERT_EQ(out.count(), 2);
        EXPECT_EQ(objectAt(out, 0), identityOf(target->unknownInterface()));
        mzComVariantArrayC list;
        ASSERT_EQ(out.at(1).get(list), 0u);
        EXPECT_EQ(objectAt(list, 0), identityOf(target->unknownInterface()));
    }
    // The receiver gave the surplus reference back: nothing keeps the proxy.
    mzComPtrC gone;
    EXPECT_EQ(m->getObjectForId(id, gone), 1u);
    EXPECT_EQ(target->refCount(), 1);
}

// An object that travels as a copy of its number.
class ValueObjectC : public mzComObjectT<mzIMarshalByValue>
{
public:
    int number = 0;
    unsigned loadFromStream(mzComDataStreamC &stream) override
    {
        qint32 n = 0;
        stream >> n;
        number = n;
        return stream.isOk() ? 0 : 1;
    }
    unsigned saveToStream(mzComDataStreamC &stream) override
    {
        stream << qint32(number);
        return 0;
    }
    unsigned getClassId(mzIIDS &classId) override
    {
        classId = mzIIDS("marshalTestValueC");
        return 0;
    }
};

unsigned createValueObject(mzComDefaultClassFactory *, mzIUnknown *, mzComPtrC &out)
{
    out = (new ValueObjectC)->unknownInterface();
    return 0;
}

TEST_F(MarshalValueFormat, ValueObjectsTravelAsCopies)
{
    mzComDefaultClassFactory *factory = new mzComDefaultClassFactory;
    mzComPtrC factoryHolder(factory->unknownInterface());
    factory->registerCreator(mzIIDS("marshalTestValueC"), &createValueObject);
    int32_t cookie = -1;
    ASSERT_EQ(mzComRegisterClassFactory(factoryHolder.get(), cookie), 0u);

    ValueObjectC *original = new ValueObjectC;
    original->number = 42;
    mzComPtrC originalHolder(original->unknownInterface());
    mzComVariantArrayC args;
    args.append(objectValue(originalHolder));
    mzComVariantArrayC marshalled;
    const QByteArray block = marshalBlock(m, mzObjectId(mzComCurrentProcessId() + 1, 0, 1, 0), args, marshalled);
    EXPECT_EQ(headOf(block).exported, 0u);
    EXPECT_TRUE(marshalled.isEmpty());
    mzComVariantArrayC out;
    ASSERT_EQ(demarshalBlock(m, block, out), 0u);
    mzComPtrT<mzIMarshalByValue> copy(objectAt(out, 0));
    ASSERT_TRUE(copy);
    EXPECT_NE(identityOf(copy.get()).get(), original->unknownInterface());
    EXPECT_EQ(static_cast<ValueObjectC *>(copy.get())->number, 42);
    copy.clear();
    out.clear();
    mzComRevokeClassFactory(cookie);
}

TEST_F(MarshalValueFormat, WireProtocolSettingChoosesTheBlockVersion)
{
    PRefPtr<PConfig> app = PConfigHandler::getAppConfig(PConfigHandler::ProductSetup);
    if (!app)
        GTEST_SKIP() << "no application configuration here";
    PRefPtr<PConfigValImpl> setting = app->value(QStringLiteral("WireProtocol"), QStringLiteral("MZCOM"));
    const QString before = setting->toString();
    struct Restore {
        PRefPtr<PConfigValImpl> setting;
        QString text;
        ~Restore() { setting->setValue(text); }
    } restore{setting, before};

    for (const char *version : {"2", "1"}) {
        setting->setValue(QString::fromLatin1(version));
        mzComPtrC factoryHolder = mzComMarshalFactoryCreate();
        mzComPtrT<mzIClassFactory> factory(factoryHolder);
        mzComPtrC made;
        ASSERT_EQ(factory->createInstance(nullptr, mzISystemMarshaller::interfaceId(), made), 0u);
        mzISystemMarshallerImplC *writer = mzComSystemMarshallerImpl(made.get());
        ASSERT_TRUE(writer);
        EXPECT_EQ(writer->wireProtocol(), QByteArray(version).toInt());
        mzComVariantArrayC marshalled;
        const QByteArray block = marshalBlock(writer, mzObjectId(), mzComVariantArrayC(QVariantList{QVariant(5)}),
                                              marshalled);
        const BlockHead head = headOf(block);
        EXPECT_EQ(head.version, QByteArray(version).toInt());
        EXPECT_FALSE(head.hasMaps);
        mzComVariantArrayC out;
        // Read by this process's marshaller at version 3.
        EXPECT_EQ(demarshalBlock(m, block, out), qstrcmp(version, "2") == 0 ? 0u : 1u) << version;
    }
}

} // namespace
