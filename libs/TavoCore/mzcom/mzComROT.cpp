#include "TavoCore/mzcom/mzComROT.h"

#include "TavoCore/mzcom/marshal/marshal.h"
#include "TavoCore/mzcom/mzComDispatch.h"
#include "TavoCore/mzcom/mzComEngine.h"
#include "TavoCore/mzcom/mzComLog.h"
#include "TavoCore/mzcom/mzComObject.h"
#include "TavoCore/mzcom/mzComSharedMemory.h"
#include "TavoCore/mzcom/rotSharedTable.h"
#include "TavoCore/mzcom/scrvbs/mzClassObjectCollectionC.h"
#include "TavoCore/qt/PConfigCache.h"
#include "TavoCore/qt/PConfigValImpl.h"
#include "TavoCore/qt/PPathName.h"
#include "TavoCore/qt/PRecursiveMutex.h"
#include "TavoCore/qt/PSpinLock.h"
#include "TavoCore/qt/PString.h"

#include <QMap>
#include <QVector>

MZCOM_LOG_CATEGORY(s_log, "tessaro.libs.TavoCore.mzcom.rot");

namespace {

// One registration.
struct rotObjectLinkS : PRefObject {
    mzComPtrC stub; // holding it keeps the object exported
    mzIIDS stubId;
    mzIIDS classId;
    int32_t flags = 0;
    int32_t cookie = 0;
};

// The process's marshaller as the class that exports objects; keep holds it.
mzISystemMarshallerImplC *systemMarshaller(mzComPtrC &keep)
{
    if (mzComCreateObject(mzISystemMarshaller::interfaceId(), mzIUnknown::interfaceId(), keep) != 0 || !keep)
        return nullptr;
    return dynamic_cast<mzISystemMarshallerImplC *>(static_cast<mzComBaseC *>(keep.get()));
}

mzIIDS ownInstanceId()
{
    mzComPtrC instance;
    mzIIDS id = mzIID_EMPTY;
    if (mzComGetInstanceMutex(instance) == 0 && instance)
        static_cast<mzIComMutex *>(instance.get())->id(id);
    return id;
}

} // namespace

class mzIComEngineROTLocalPrivate : public PPrivateData<mzIComEngineROTLocal>
{
public:
    using PPrivateData::PPrivateData;

    // Under the block's mutex (callers hold sharedLock): the table's bytes.
    rotSharedTable lockAndRead();
    void writeAndUnlock(const rotSharedTable &table);
    void unlockBlock() { block->unlock(); }

    QMap<QString, QString> exportedObjects;
    int32_t nextCookie = 0;
    PReadWriteSpinLock lock; // also over exportedObjects
    QMap<mzIIDS, PRefPtr<rotObjectLinkS>> byClass;
    QMap<int32_t, PRefPtr<rotObjectLinkS>> byCookie;
    PRecursiveMutex sharedLock;
    mzComPtrT<mzIComSharedMemoryBlock> block;
};

rotSharedTable mzIComEngineROTLocalPrivate::lockAndRead()
{
    block->lock(0, -1);
    QByteArray bytes(int(rotSharedTable::ByteSize), '\0');
    if (block->read(0, rotSharedTable::ByteSize, bytes.data()) != 0)
        bytes.fill('\0');
    return rotSharedTable::fromBytes(bytes);
}

void mzIComEngineROTLocalPrivate::writeAndUnlock(const rotSharedTable &table)
{
    const QByteArray bytes = table.toBytes();
    block->write(0, rotSharedTable::ByteSize, bytes.constData());
    block->unlock();
}

mzIComEngineROTLocal::mzIComEngineROTLocal() : d(new mzIComEngineROTLocalPrivate(this))
{
    loadExportedObjects();
}

mzIComEngineROTLocal::~mzIComEngineROTLocal()
{
    revokeAll();
    d->block.clear();
    delete d;
}

unsigned mzIComEngineROTLocal::queryInterface(const mzIIDS &id, mzComPtrC &out)
{
    if (id == mzIComEngineROT::interfaceId()) {
        out = static_cast<mzIUnknown *>(static_cast<mzIComEngineROT *>(this));
        return 0;
    }
    return mzComBaseC::queryInterface(id, out);
}

void mzComReadExportedObjects(const QString &item, QMap<QString, QString> &out)
{
    const PPathName self(executablePath());
    PRefPtr<PConfig> config = PConfigCache::instance()->getConfig(QStringLiteral("$TESSARO_SETUP/ordomain.cfg"));
    if (!config)
        return;
    const QStringList blocks = config->blocks();
    for (const QString &block : blocks) {
        if (!config->hasItem(item, block))
            continue;
        const QString exe = expandVariables(config->value(QStringLiteral("EXE"), block)->toString());
        const QString exe64 = expandVariables(config->value(QStringLiteral("EXE64"), block)->toString());
        // An application never routes its own objects to itself.
        if ((!exe.isEmpty() && PPathName(exe).isEqual(self)) || (!exe64.isEmpty() && PPathName(exe64).isEqual(self)))
            continue;
        for (const QString &name : splitQuoted(config->value(item, block)->toString(), QLatin1Char(','), QLatin1Char('"')))
            out.insert(name, block);
    }
}

void mzIComEngineROTLocal::loadExportedObjects()
{
    QMap<QString, QString> exported;
    mzComReadExportedObjects(QStringLiteral("ExportedROTObjects"), exported);
    PWriteSpinLocker guard(&d->lock);
    for (auto it = exported.constBegin(); it != exported.constEnd(); ++it)
        d->exportedObjects.insert(it.key(), it.value());
}

unsigned mzIComEngineROTLocal::registerActiveObject(mzIUnknown *object, const mzIIDS &classId, int flags,
                                                   int32_t *cookie)
{
    mzComPtrC keep;
    mzISystemMarshallerImplC *marshaller = systemMarshaller(keep);
    if (!marshaller || !object)
        return 1;

    PRefPtr<rotObjectLinkS> link;
    {
        PWriteSpinLocker guard(&d->lock);
        if (d->byClass.contains(classId))
            return 1;
        link = new rotObjectLinkS;
        if (marshaller->exportObject(object, link->stub, link->stubId) != 0) {
            MZCOM_LOG(s_log, mzComLogInfo, QStringLiteral("failed to register an object on the rot"));
            return 1;
        }
        link->classId = classId;
        link->flags = flags;
        link->cookie = d->nextCookie++;
        if (cookie)
            *cookie = link->cookie;
        d->byClass.insert(classId, link);
        d->byCookie.insert(link->cookie, link);
    }

    if (flags & mzComROTPublish) {
        PRecursiveMutexLocker guard(&d->sharedLock);
        initSharedMem();
        purgeDeadEntries();
        // A full table leaves the registration local to the process.
        writeSharedEntry(link->classId, link->stubId, link->cookie);
        MZCOM_LOG(s_log, mzComLogInfo, QStringLiteral("an object was registered successfullyon the rot"));
    }
    return 0;
}

unsigned mzIComEngineROTLocal::revokeActiveObject(int32_t cookie)
{
    PRefPtr<rotObjectLinkS> link;
    {
        PWriteSpinLocker guard(&d->lock);
        link = d->byCookie.take(cookie);
        if (!link)
            return mzComROTUnknownCookie;
        d->byClass.remove(link->classId);
    }
    if (link->flags & mzComROTPublish) {
        PRecursiveMutexLocker guard(&d->sharedLock);
        removeSharedEntry(link->classId, link->cookie);
    }
    MZCOM_LOG(s_log, mzComLogInfo, QStringLiteral("object from rot removed successfully"));
    return 0;
}

void mzIComEngineROTLocal::revokeAll()
{
    QMap<mzIIDS, PRefPtr<rotObjectLinkS>> dropped;
    {
        PWriteSpinLocker guard(&d->lock);
        dropped.swap(d->byClass);
        d->byCookie.clear();
    }
    // The stubs are released here, outside the lock.
}

unsigned mzIComEngineROTLocal::getActiveObjectSingle(const mzIIDS &classId, const mzIIDS &iid, int flags,
                                                     mzComPtrC &object)
{
    object.clear();
    // Objects another application exports are fetched from it, whatever runs here.
    const QString name = classId.isText() ? classId.toString().toQString().mid(5) : QString();
    QString application;
    {
        PReadSpinLocker guard(&d->lock);
        application = d->exportedObjects.value(name);
    }
    if (!application.isEmpty()) {
        mzComPtrC server;
        if (mzComCreateObject(application.toLatin1().constData(), mzIDispatch::interfaceId(), server) != 0
            || !server)
            return 1;
        mzComVariantArrayC arguments;
        arguments.append(mzComVariantC(name));
        const mzComVariantC result = mzIDispatchC(server)._invoke(mzComStringC("GetObject"), arguments);
        mzComPtrC found;
        if (result.getExt(found) != 0 || !found)
            return 1;
        return found->queryInterface(iid, object);
    }

    if ((flags & mzComROTSkipOwn) != mzComROTSkipOwn) {
        mzIIDS stubId;
        bool registered = false;
        {
            PReadSpinLocker guard(&d->lock);
            const PRefPtr<rotObjectLinkS> link = d->byClass.value(classId);
            if (link) {
                registered = true;
                stubId = link->stubId;
            }
        }
        if (registered) {
            mzComPtrC keep;
            mzISystemMarshallerImplC *marshaller = systemMarshaller(keep);
            mzComPtrC stub;
            if (!marshaller || marshaller->acquireStubForId(stubId, stub) != 0 || !stub)
                return 1;
            return stub->queryInterface(iid, object);
        }
    }

    if (flags & mzComROTOtherProcesses) {
        mzComPtrC found;
        int hit = 0;
        {
            PRecursiveMutexLocker guard(&d->sharedLock);
            initSharedMem();
            hit = lookupRemote(classId, found);
        }
        if (hit && found)
            return found->queryInterface(iid, object);
    }

    if (flags & mzComROTCreate)
        return mzComCreateObject(classId, iid, object);

    MZCOM_LOG(s_log, mzComLogInfo,
              QStringLiteral("neither getActiveObject() nor getActiveObjectSingle() found a suitable object"));
    return 1;
}

int mzIComEngineROTLocal::lookupRemote(const mzIIDS &classId, mzComPtrC &object)
{
    object.clear();
    PRecursiveMutexLocker guard(&d->sharedLock);
    if (!d->block)
        return 0;
    const rotSharedTable table = d->lockAndRead();
    d->unlockBlock();

    mzComPtrC keep;
    mzISystemMarshallerImplC *marshaller = systemMarshaller(keep);
    if (!marshaller)
        return 0;
    bool deadSeen = false;
    for (unsigned slot = 0; slot < table.count(); ++slot) {
        const rotSharedEntry &entry = table.at(slot);
        if (entry.isFree() || entry.classId != classId)
            continue;
        if (!isOwnerAlive(entry.owner)) {
            deadSeen = true;
            continue;
        }
        mzComPtrC stub;
        if (marshaller->acquireStubForId(entry.stubId, stub) == 0 && stub) {
            object = stub;
            return 1;
        }
    }
    if (deadSeen)
        purgeDeadEntries();
    MZCOM_LOG(s_log, mzComLogInfo, QStringLiteral("lookupRemote() no stub with such an id"));
    return 0;
}

unsigned mzIComEngineROTLocal::getActiveObject(const mzIIDS &classId, const mzIIDS &iid, int flags,
                                               mzComPtrC &object)
{
    object.clear();
    if (!(flags & mzComROTAll))
        return getActiveObjectSingle(classId, iid, flags, object);

    QVector<mzIIDS> classes;
    {
        PReadSpinLocker guard(&d->lock);
        classes.reserve(d->byClass.size());
        for (auto it = d->byClass.constBegin(); it != d->byClass.constEnd(); ++it)
            classes.append(it.key());
    }
    if (flags & mzComROTOtherProcesses) {
        PRecursiveMutexLocker guard(&d->sharedLock);
        initSharedMem();
        if (d->block) {
            const rotSharedTable table = d->lockAndRead();
            d->unlockBlock();
            for (unsigned slot = 0; slot < table.count(); ++slot) {
                const rotSharedEntry &entry = table.at(slot);
                if (!entry.isFree() && !classes.contains(entry.classId))
                    classes.append(entry.classId);
            }
        }
    }

    auto *running = new mzClassObjectCollectionC;
    mzComPtrC keep(running->unknownInterface());
    for (const mzIIDS &id : qAsConst(classes)) {
        mzComPtrC found;
        if (getActiveObjectSingle(id, iid, flags & ~mzComROTAll, found) != 0 || !found)
            continue;
        mzComPtrC unknown;
        if (found->queryInterface(mzIUnknown::interfaceId(), unknown) == 0 && unknown)
            running->append(mzComVariantC(unknown));
    }
    int count = 0;
    if (running->count(count) != 0 || count == 0)
        return 1;
    object = keep;
    return 0;
}

unsigned mzIComEngineROTLocal::initSharedMem()
{
    PRecursiveMutexLocker guard(&d->sharedLock);
    if (!d->block) {
        mzComPtrC block;
        if (mzComGetSharedMemory(rotSharedBlockId, rotSharedTable::ByteSize, mzComOpenExisting | mzComOpenCreate,
                                 block)
                != 0
            || !block) {
            MZCOM_LOG(s_log, mzComLogInfo, QStringLiteral("unable to initialize shared memory"));
            return 1;
        }
        d->block = static_cast<mzIComSharedMemoryBlock *>(block.get());
    }
    MZCOM_LOG(s_log, mzComLogInfo, QStringLiteral("shared memory initialized successfully"));
    return 0;
}

unsigned mzIComEngineROTLocal::writeSharedEntry(const mzIIDS &classId, const mzIIDS &stubId, int32_t cookie)
{
    PRecursiveMutexLocker guard(&d->sharedLock);
    if (!d->block)
        return 1;
    const mzIIDS owner = ownInstanceId();
    rotSharedTable table = d->lockAndRead();
    const int slot = table.takeSlot();
    if (slot < 0) {
        d->unlockBlock();
        return 1;
    }
    rotSharedEntry &entry = table[unsigned(slot)];
    entry.owner = owner;
    entry.classId = classId;
    entry.stubId = stubId;
    entry.cookie = cookie;
    d->writeAndUnlock(table);
    return 0;
}

unsigned mzIComEngineROTLocal::removeSharedEntry(const mzIIDS &classId, int32_t cookie)
{
    PRecursiveMutexLocker guard(&d->sharedLock);
    if (!d->block)
        return 0;
    const mzIIDS owner = ownInstanceId();
    rotSharedTable table = d->lockAndRead();
    table.clearEntries(owner, cookie, classId);
    d->writeAndUnlock(table);
    return 0;
}

unsigned mzIComEngineROTLocal::purgeDeadEntries()
{
    PRecursiveMutexLocker guard(&d->sharedLock);
    if (!d->block)
        return 0;
    const mzIIDS own = ownInstanceId();
    const rotSharedTable before = d->lockAndRead();
    d->unlockBlock();

    // The liveness tests open mutexes, so they run with the block unlocked.
    QVector<mzIIDS> alive;
    QVector<mzIIDS> dead;
    for (unsigned slot = 0; slot < before.count(); ++slot) {
        const mzIIDS &owner = before.at(slot).owner;
        if (owner == mzIID_EMPTY || owner == own || alive.contains(owner) || dead.contains(owner))
            continue;
        (isOwnerAlive(owner) ? alive : dead).append(owner);
    }
    if (dead.isEmpty())
        return 0;

    // Another process may have changed the table meanwhile: match by owner.
    rotSharedTable table = d->lockAndRead();
    if (table.releaseOwners(dead) > 0)
        d->writeAndUnlock(table);
    else
        d->unlockBlock();
    return 0;
}

bool mzIComEngineROTLocal::isOwnerAlive(const mzIIDS &owner)
{
    mzComPtrC opened;
    if (mzComGetMutex(owner, mzComOpenExisting, opened) != 0 || !opened)
        return false;
    auto *mutex = static_cast<mzIComMutex *>(opened.get());
    const unsigned status = mutex->lock(1, 0);
    if (status == mzComLockTryFailed)
        return true;
    if (status == 0) {
        // The owner is gone and its instance mutex will never be used again;
        // a mutex of this process that the calling thread holds stays.
        if (owner != ownInstanceId())
            static_cast<mutexC *>(mutex)->removeName();
        mutex->unlock();
    }
    return false;
}

unsigned mzIComEngineROTLocal::readSharedTable(QByteArray &out)
{
    PRecursiveMutexLocker guard(&d->sharedLock);
    out.clear();
    if (!d->block)
        return 1;
    QByteArray bytes(int(rotSharedTable::ByteSize), '\0');
    d->block->lock(0, -1);
    const unsigned status = d->block->read(0, rotSharedTable::ByteSize, bytes.data());
    d->unlockBlock();
    if (status == 0)
        out = bytes;
    return status;
}

namespace {

mzComPtrT<mzIComEngineROT> engineTable()
{
    mzComPtrT<mzIComEngine> engine;
    mzComGetEngine(engine);
    return mzComPtrT<mzIComEngineROT>(engine);
}

} // namespace

unsigned mzComGetActiveObject(const mzIIDS &classId, const mzIIDS &iid, int flags, mzComPtrC &out)
{
    out.clear();
    mzComPtrT<mzIComEngineROT> table = engineTable();
    return table ? table->getActiveObject(classId, iid, flags, out) : 1;
}

unsigned mzComGetActiveObject(const char *progId, const mzIIDS &iid, int flags, mzComPtrC &out)
{
    return mzComGetActiveObject(progId ? mzIIDS(progId) : mzIID_EMPTY, iid, flags, out);
}

unsigned mzComRegisterActiveObject(mzIUnknown *object, const mzIIDS &classId, int flags, int32_t *cookie)
{
    mzComPtrT<mzIComEngineROT> table = engineTable();
    return table ? table->registerActiveObject(object, classId, flags, cookie) : 1;
}

unsigned mzComRegisterActiveObject(mzIUnknown *object, const char *progId, int flags, int32_t *cookie)
{
    return mzComRegisterActiveObject(object, progId ? mzIIDS(progId) : mzIID_EMPTY, flags, cookie);
}

unsigned mzComRevokeActiveObject(int32_t cookie)
{
    mzComPtrT<mzIComEngineROT> table = engineTable();
    return table ? table->revokeActiveObject(cookie) : 1;
}
