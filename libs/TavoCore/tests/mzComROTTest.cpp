#include "PConfigTestUtil.h"
#include "mzComChildProcess.h"
#include "marshalTestSupport.h"

#include "TavoCore/mzcom/marshal/mzChannelId.h"
#include "TavoCore/mzcom/marshal/mzComQueueManager.h"
#include "TavoCore/mzcom/mzComDispatch.h"
#include "TavoCore/mzcom/mzISystemMarshaller.h"
#include "TavoCore/mzcom/mzComClassFactory.h"
#include "TavoCore/mzcom/mzComEngine.h"
#include "TavoCore/mzcom/mzComObject.h"
#include "TavoCore/mzcom/mzComString.h"
#include "TavoCore/mzcom/mzComVariant.h"
#include "TavoCore/mzcom/mzComVariantArray.h"
#include "TavoCore/mzcom/mzComMutex.h"
#include "TavoCore/mzcom/mzComROT.h"
#include "TavoCore/mzcom/mzComSharedMemory.h"
#include "TavoCore/mzcom/rotSharedTable.h"
#include "TavoCore/qt/PPathName.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QTemporaryDir>
#include <QtEndian>

#include <optional>

namespace {

class PlainObject : public mzComBaseC
{
};

mzComPtrC newObject()
{
    return mzComPtrC(static_cast<mzComBaseC *>(new PlainObject));
}

QByteArray uniqueClass(const char *what)
{
    static int counter = 0;
    return QStringLiteral("npo.%1.%2.%3")
        .arg(QLatin1String(what))
        .arg(QCoreApplication::applicationPid())
        .arg(++counter)
        .toLatin1();
}

// A table object held like the engine holds it.
struct Table {
    Table() : holder((new mzIComEngineROTLocal)->unknownInterface()) {}
    mzIComEngineROTLocal *operator->() const
    {
        return static_cast<mzIComEngineROTLocal *>(static_cast<mzComBaseC *>(holder.get()));
    }
    mzComPtrC holder;
};

mzIIDS ownInstanceId()
{
    mzComPtrC instance;
    mzIIDS id;
    if (mzComGetInstanceMutex(instance) == 0)
        static_cast<mzIComMutex *>(instance.get())->id(id);
    return id;
}

// The published entry of a class id, if any.
std::optional<rotSharedEntry> findEntry(const rotSharedTable &table, const mzIIDS &classId)
{
    for (unsigned slot = 0; slot < table.count(); ++slot)
        if (table.at(slot).classId == classId)
            return table.at(slot);
    return std::nullopt;
}

rotSharedTable readTable(Table &table)
{
    QByteArray bytes;
    EXPECT_EQ(table->initSharedMem(), 0u);
    EXPECT_EQ(table->readSharedTable(bytes), 0u);
    EXPECT_EQ(bytes.size(), 11204);
    return rotSharedTable::fromBytes(bytes);
}

// The application object of another program that exports running objects:
// "GetObject" gives the object of the one name it serves.
class ExportingApplication : public mzComDispatchBaseC
{
public:
    unsigned invokeByName(const mzComStringC &name, unsigned, const mzComVariantArrayC &arguments,
                          mzComVariantC &result, mzComPtrT<mzIException> &) override
    {
        if (name.toQString() != QLatin1String("GetObject") || arguments.count() != 1)
            return 1;
        asked << arguments.at(0).toString().toQString();
        if (asked.last() == served)
            result = mzComVariantC(object);
        return 0;
    }

    static QString served;
    static mzComPtrC object;
    static QStringList asked;
};
QString ExportingApplication::served;
mzComPtrC ExportingApplication::object;
QStringList ExportingApplication::asked;

unsigned createExportingApplication(mzComDefaultClassFactory *, mzIUnknown *, mzComPtrC &out)
{
    out = (new ExportingApplication)->unknownInterface();
    return 0;
}

} // namespace

TEST(rotSharedTable, LayoutSlotsAndDamagedBytes)
{
    rotSharedTable table;
    for (unsigned i = 0; i < rotSharedTable::MaxUsed; ++i) {
        const int slot = table.takeSlot();
        ASSERT_EQ(slot, int(i));
        table[unsigned(slot)].owner = mzIIDS("owner");
        table[unsigned(slot)].classId = mzIIDS("Some.Class");
        table[unsigned(slot)].cookie = int32_t(i);
    }
    // 99 slots in use: full, and the count stays.
    EXPECT_EQ(table.takeSlot(), -1);
    EXPECT_EQ(table.count(), 99u);
    table.clearEntries(mzIIDS("owner"), 7, mzIIDS("some.CLASS"));
    EXPECT_TRUE(table.at(7).isFree());
    EXPECT_EQ(table.takeSlot(), 7);

    EXPECT_EQ(table.releaseOwners({ mzIIDS("OWNER") }), 98);
    EXPECT_TRUE(table.at(3).isFree());
    EXPECT_EQ(table.at(3).classId, mzIIDS("Some.Class"));
    EXPECT_EQ(table.at(3).cookie, 3);

    const QByteArray bytes = table.toBytes();
    ASSERT_EQ(bytes.size(), 11204);
    const auto *raw = reinterpret_cast<const uchar *>(bytes.constData());
    EXPECT_EQ(qFromLittleEndian<quint32>(raw), 99u);
    // Slot 3: free owner spelled out, class id text at 36, cookie at 108.
    const uchar *slot3 = raw + 4 + 3 * 112;
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(slot3 + 4), 10), QByteArray("MZIIDEMTPY"));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(slot3 + 40), 10), QByteArray("Some.Class"));
    EXPECT_EQ(qFromLittleEndian<qint32>(slot3 + 108), 3);

    // Damaged bytes: a count past the slots and an impossible id length.
    QByteArray damaged = bytes;
    qToLittleEndian<quint32>(0xFFFFFFFFu, damaged.data());
    qToLittleEndian<quint32>(999u, damaged.data() + 4 + 112 + 36);
    const rotSharedTable read = rotSharedTable::fromBytes(damaged.left(500));
    EXPECT_EQ(read.count(), 100u);
    EXPECT_EQ(read.at(1).classId, mzIID_EMPTY);
    EXPECT_TRUE(read.at(50).isFree());
}

TEST(mzComROT, RegistersFindsAndRevokesInTheProcess)
{
    Table rot;
    const mzIIDS first(uniqueClass("A").constData());
    const mzIIDS second(uniqueClass("B").constData());
    mzComPtrC a = newObject(), b = newObject();

    int32_t cookie = -1;
    ASSERT_EQ(rot->registerActiveObject(a.get(), first, 1, &cookie), 0u);
    EXPECT_EQ(cookie, 0);
    int32_t other = -1;
    EXPECT_EQ(rot->registerActiveObject(b.get(), first, 1, &other), 1u);
    ASSERT_EQ(rot->registerActiveObject(b.get(), second, 1, &other), 0u);
    EXPECT_EQ(other, 1);

    mzComPtrC found;
    ASSERT_EQ(rot->getActiveObject(first, mzIUnknown::interfaceId(), 0, found), 0u);
    EXPECT_EQ(found.get(), a.get());
    // The own registrations left out, and no other process asked.
    EXPECT_EQ(rot->getActiveObject(first, mzIUnknown::interfaceId(), mzComROTSkipOwn, found), 1u);
    EXPECT_FALSE(found);
    EXPECT_EQ(rot->getActiveObject(first, mzIIDS("mzINothing"), 0, found), 1u);

    ASSERT_EQ(rot->getActiveObject(mzIID_EMPTY, mzIUnknown::interfaceId(), mzComROTAll, found), 0u);
    mzComPtrT<mzIComObjectCollection> all(found);
    ASSERT_TRUE(all);
    int count = 0;
    all->count(count);
    EXPECT_EQ(count, 2);

    EXPECT_EQ(rot->revokeActiveObject(99), mzComROTUnknownCookie);
    EXPECT_EQ(rot->revokeActiveObject(cookie), 0u);
    EXPECT_EQ(rot->revokeActiveObject(cookie), mzComROTUnknownCookie);
    EXPECT_EQ(rot->getActiveObject(first, mzIUnknown::interfaceId(), 0, found), 1u);
    ASSERT_EQ(rot->registerActiveObject(a.get(), first, 1, &cookie), 0u);
    EXPECT_EQ(cookie, 2);

    rot->revokeAll();
    EXPECT_EQ(rot->getActiveObject(mzIID_EMPTY, mzIUnknown::interfaceId(), mzComROTAll, found), 1u);
    EXPECT_FALSE(found);
}

TEST(mzComROT, OnlyPublishedRegistrationsEnterTheSharedBlock)
{
    Table rot;
    const mzIIDS local(uniqueClass("Local").constData());
    const mzIIDS published(uniqueClass("Published").constData());
    mzComPtrC object = newObject();
    int32_t localCookie = -1, publishedCookie = -1;
    ASSERT_EQ(rot->registerActiveObject(object.get(), local, 1, &localCookie), 0u);
    ASSERT_EQ(rot->registerActiveObject(object.get(), published, mzComROTPublish, &publishedCookie), 0u);

    rotSharedTable table = readTable(rot);
    EXPECT_FALSE(findEntry(table, local).has_value());
    const std::optional<rotSharedEntry> entry = findEntry(table, published);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->owner, ownInstanceId());
    EXPECT_EQ(entry->cookie, publishedCookie);
    EXPECT_FALSE(rot->isOwnerAlive(mzIIDS("npo.no.such.owner")));

    ASSERT_EQ(rot->revokeActiveObject(publishedCookie), 0u);
    table = readTable(rot);
    EXPECT_FALSE(findEntry(table, published).has_value());
}

TEST(mzComROT, AnotherProcessPublishesRevokesAndIsPurgedAfterItWasKilled)
{
    Table rot;
    const QByteArray className = uniqueClass("Remote");
    const mzIIDS classId(className.constData());
    // Text class ids match without regard to case.
    const mzIIDS otherCase(className.toUpper().constData());

    mzIIDS owner;
    {
        mzComChildProcess child;
        ASSERT_TRUE(child.start("publish", { QString::fromLatin1(className) }));
        QByteArray registered;
        ASSERT_TRUE(child.waitFor("registered", &registered));
        EXPECT_EQ(registered, QByteArray("0 0"));

        const rotSharedTable table = readTable(rot);
        const std::optional<rotSharedEntry> entry = findEntry(table, otherCase);
        ASSERT_TRUE(entry.has_value());
        owner = entry->owner;
        EXPECT_TRUE(rot->isOwnerAlive(owner));
        mzObjectId stub;
        static_cast<mzIIDS &>(stub) = entry->stubId;
        EXPECT_EQ(stub.getProcessId(), int32_t(child.processId()));
        // A lookup leaves the entry of a live owner in place.
        mzComPtrC found;
        rot->getActiveObject(classId, mzIUnknown::interfaceId(), mzComROTOtherProcesses, found);
        EXPECT_TRUE(findEntry(readTable(rot), classId).has_value());

        child.send("revoke");
        QByteArray revoked;
        ASSERT_TRUE(child.waitFor("revoked", &revoked));
        EXPECT_EQ(revoked, QByteArray("0"));
        EXPECT_FALSE(findEntry(readTable(rot), classId).has_value());
        child.send("exit");
    }

    mzComChildProcess crashing;
    ASSERT_TRUE(crashing.start("publish", { QString::fromLatin1(className) }));
    ASSERT_TRUE(crashing.waitFor("registered"));
    const std::optional<rotSharedEntry> entry = findEntry(readTable(rot), classId);
    ASSERT_TRUE(entry.has_value());
    owner = entry->owner;
    crashing.kill();

    // The next remote lookup meets the dead owner and frees its slot; the
    // slot keeps class id and cookie.
    EXPECT_FALSE(rot->isOwnerAlive(owner));
    mzComPtrC found;
    EXPECT_EQ(rot->getActiveObject(classId, mzIUnknown::interfaceId(), mzComROTOtherProcesses, found), 1u);
    const rotSharedTable after = readTable(rot);
    const std::optional<rotSharedEntry> purged = findEntry(after, classId);
    ASSERT_TRUE(purged.has_value());
    EXPECT_TRUE(purged->isFree());
    EXPECT_EQ(purged->stubId, mzIID_EMPTY);
    EXPECT_EQ(purged->cookie, 0);
}

// Asks the child until its count of external connections is the expected
// one; the references travel without waiting for an answer.
bool waitForConnections(mzComChildProcess &child, int expected)
{
    QDeadlineTimer deadline(10000);
    QByteArray count;
    do {
        child.send("connections");
        if (!child.waitFor("connections", &count))
            return false;
        if (count.trimmed().toInt() == expected)
            return true;
        QThread::msleep(50);
    } while (!deadline.hasExpired());
    return false;
}

TEST(mzComROT, AnObjectPublishedByAnotherProcessIsCalledThroughItsStub)
{
    mzComEnsureMarshalling();
    std::unique_ptr<mzComLocalCommunicationC> channel = startLocalChannel();
    Table rot;
    const QByteArray className = uniqueClass("Callable");
    mzComChildProcess child;
    ASSERT_TRUE(child.start("publish-callable", { QString::fromLatin1(className) }));
    ASSERT_TRUE(child.waitFor("registered"));
    {
        mzComPtrC found;
        ASSERT_EQ(rot->getActiveObject(mzIIDS(className.constData()), mzIUnknown::interfaceId(),
                                       mzComROTOtherProcesses, found),
                  0u);
        mzComPtrT<mzIComObjectStub> stub(found);
        ASSERT_TRUE(stub);
        int location = -1;
        stub->getLocation(location);
        EXPECT_EQ(location, 2);
        // Every remote step gets a time-out, so that a lost peer fails the
        // test instead of hanging it.
        mzComSetCallTimeout(found.get(), 10000);
        mzComPtrT<mzIDispatch> dispatch(found);
        ASSERT_TRUE(dispatch);
        mzComSetCallTimeout(found.get(), 10000);
        mzComVariantC result;
        mzComPtrT<mzIException> exception;
        ASSERT_EQ(dispatch->invokeByName(mzComStringC("add"), mzComCallMethod,
                                         mzComVariantArrayC(QVariantList{ QVariant(2), QVariant(40) }), result,
                                         exception),
                  0u);
        EXPECT_EQ(result.toQVariant().toInt(), 42);
        EXPECT_TRUE(waitForConnections(child, 1)) << "the stub holds the object";
    }
    EXPECT_TRUE(waitForConnections(child, 0)) << "the stub's last release gave it back";

    // A peer whose channel goes away loses what it held.
    if (channel) {
        mzComPtrC found;
        ASSERT_EQ(rot->getActiveObject(mzIIDS(className.constData()), mzIUnknown::interfaceId(),
                                       mzComROTOtherProcesses, found),
                  0u);
        EXPECT_TRUE(waitForConnections(child, 1));
        channel.reset();
        EXPECT_TRUE(waitForConnections(child, 0)) << "closing the channel released the reference";
    }
    child.send("revoke");
    ASSERT_TRUE(child.waitFor("revoked"));
    child.send("exit");
}

TEST(mzComROT, ExportedObjectsAreFetchedFromTheApplicationThatExportsThem)
{
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QString application = QStringLiteral("npo.Exporter.") + pid;
    const QString exported = QStringLiteral("Npo.Exported.") + pid;
    const QString unserved = QStringLiteral("Npo.Unserved.") + pid;
    const QString own = QStringLiteral("Npo.Own.") + pid;
    QTemporaryDir setup;
    ASSERT_TRUE(setup.isValid());
    PConfigTest::ScopedVariables variables{ { "TESSARO_SETUP", setup.path() } };
    const QString text = QStringLiteral("[%1]\nEXE=/opt/elsewhere/exporter\nExportedROTObjects=\"%2\",%3\n"
                                        "[npo.Self]\nEXE=%4\nExportedROTObjects=%5\n")
                             .arg(application, exported, unserved, executablePath(), own);
    ASSERT_TRUE(PConfigTest::writeBytes(setup.filePath(QStringLiteral("ordomain.cfg")), text.toUtf8()));

    class Factory : public mzComDefaultClassFactory
    {
    public:
        explicit Factory(const QString &classId)
        {
            registerCreator(mzIIDS(classId.toLatin1().constData()), &createExportingApplication);
        }
    };
    int32_t factoryCookie = -1;
    {
        mzComPtrC factory(static_cast<mzComBaseC *>(new Factory(application)));
        ASSERT_EQ(mzComRegisterClassFactory(factory.get(), factoryCookie), 0u);
    }
    mzComPtrC remote = newObject(), local = newObject();
    ExportingApplication::served = exported;
    ExportingApplication::object = remote;

    Table rot;
    int32_t cookie = -1;
    const mzIIDS exportedId(exported.toLatin1().constData());
    ASSERT_EQ(rot->registerActiveObject(local.get(), exportedId, 1, &cookie), 0u);
    mzComPtrC found;
    // The exporting application answers, although an object runs here.
    ASSERT_EQ(rot->getActiveObject(exportedId, mzIUnknown::interfaceId(), 0, found), 0u);
    EXPECT_EQ(found.get(), remote.get());
    EXPECT_EQ(ExportingApplication::asked, QStringList{ exported });
    EXPECT_EQ(rot->getActiveObject(mzIIDS(unserved.toLatin1().constData()), mzIUnknown::interfaceId(),
                                   mzComROTCreate, found),
              1u);

    // The block that names this program contributes nothing.
    const mzIIDS ownId(own.toLatin1().constData());
    ASSERT_EQ(rot->registerActiveObject(local.get(), ownId, 1, &cookie), 0u);
    ASSERT_EQ(rot->getActiveObject(ownId, mzIUnknown::interfaceId(), 0, found), 0u);
    EXPECT_EQ(found.get(), local.get());
    EXPECT_EQ(ExportingApplication::asked.size(), 2);

    mzComRevokeClassFactory(factoryCookie);
    ExportingApplication::object.clear();
}

TEST(mzComROT, AHolderOfTheTableKilledWhileItHoldsTheLockLeavesTheTableUsable)
{
    mzComChildProcess holder;
    ASSERT_TRUE(holder.start("hold-table", { QStringLiteral("-") }));
    ASSERT_TRUE(holder.waitFor("locked"));
    mzComPtrC opened;
    ASSERT_EQ(mzComGetSharedMemory(rotSharedBlockId, rotSharedTable::ByteSize, mzComOpenExisting, opened), 0u);
    auto *block = static_cast<mzIComSharedMemoryBlock *>(opened.get());
    EXPECT_EQ(block->lock(1, 0), unsigned(mzComLockTryFailed));
    holder.kill();

    // Publishing waits for the table's lock without limit: it must be free.
    Table rot;
    const mzIIDS classId(uniqueClass("AfterKill").constData());
    mzComPtrC object = newObject();
    int32_t cookie = -1;
    ASSERT_EQ(rot->registerActiveObject(object.get(), classId, mzComROTPublish, &cookie), 0u);
    EXPECT_TRUE(findEntry(readTable(rot), classId).has_value());
    EXPECT_EQ(rot->revokeActiveObject(cookie), 0u);
}
