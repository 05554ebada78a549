#include "TavoCore/mzcom/marshal/mzComArgumentBlock.h"

#include "TavoCore/mzcom/marshal/marshal.h"
#include "TavoCore/mzcom/marshal/mzComDefaultStub.h"
#include "TavoCore/mzcom/mzComDataStream.h"
#include "TavoCore/mzcom/mzComLog.h"
#include "TavoCore/mzcom/mzComObject.h"

#include <QDataStream>
#include <QtEndian>

MZCOM_LOG_CATEGORY(s_log, "tessaro.libs.TavoCore.mzcom.marshaller");
MZCOM_LOG_CATEGORY(s_refLog, "tessaro.libs.TavoCore.mzcom.marshaller.addref");
MZCOM_LOG_CATEGORY(s_v3Log, "tessaro.libs.TavoCore.mzcom.marshaller.v3");

namespace {

// A list holds at most this many elements per level (the count is int16).
constexpr int kMaxElements = 32767;
// Nested lists deeper than this are refused, so that a hostile block
// cannot exhaust the reading thread's stack.
constexpr int kMaxDepth = 256;
// zlib cannot expand data by more than about 1032:1; a larger claimed size
// is a corrupt block, not a reason to allocate.
constexpr qint64 kMaxInflation = 1032;

void logFailure(mzComLogCategory &category, const QString &message)
{
    MZCOM_LOG(g_mzComCodeTrack, mzComLogTrace, message);
    MZCOM_LOG(category, mzComLogError, message);
}

bool ok(const QDataStream &s)
{
    return s.status() == QDataStream::Ok;
}

void writeId(QDataStream &out, const mzIIDS &id)
{
    out << id.toString().toQString();
}

template <class Id> void readId(QDataStream &in, Id &id)
{
    QString text;
    in >> text;
    if (!ok(in))
        return;
    mzIIDS parsed;
    if (parsed.fromString(mzComStringC(text)) != 0) {
        in.setStatus(QDataStream::ReadCorruptData);
        return;
    }
    static_cast<mzIIDS &>(id) = parsed;
}

template <class Id> void writeSet(QDataStream &out, const QSet<Id> &set)
{
    out << quint32(set.size());
    for (const Id &id : set)
        writeId(out, id);
}

template <class Id> void readSet(QDataStream &in, QSet<Id> &set)
{
    set.clear();
    quint32 count = 0;
    in >> count;
    for (quint32 i = 0; i < count && ok(in); ++i) {
        Id id;
        readId(in, id);
        if (ok(in))
            set.insert(id);
    }
}

void writeMap(QDataStream &out, const mzComInterfaceMap &map)
{
    out << quint32(map.size());
    // Last key first, as Qt writes its maps.
    for (auto it = map.constEnd(); it != map.constBegin();) {
        --it;
        writeId(out, it.key());
        writeSet(out, it.value());
    }
}

void readMap(QDataStream &in, mzComInterfaceMap &map)
{
    map.clear();
    quint32 count = 0;
    in >> count;
    for (quint32 i = 0; i < count && ok(in); ++i) {
        mzObjectId key;
        QSet<mzIIDS> value;
        readId(in, key);
        readSet(in, value);
        if (ok(in))
            map.insert(key, value);
    }
    if (!ok(in))
        map.clear();
}

QString mapText(const mzComInterfaceMap &map)
{
    QStringList entries;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        QStringList ids;
        for (const mzIIDS &iid : it.value())
            ids << iid.toString().toQString();
        entries << it.key().toText() + QLatin1Char('[') + ids.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    return entries.join(QLatin1Char(','));
}

// qUncompress, refusing a claimed size that the data cannot hold.
bool uncompress(const QByteArray &compressed, QByteArray &values)
{
    if (compressed.size() < 4)
        return false;
    const quint32 claimed = qFromBigEndian<quint32>(compressed.constData());
    if (qint64(claimed) > kMaxInflation * compressed.size() + 64)
        return false;
    values = qUncompress(compressed);
    return claimed == 0 || !values.isEmpty();
}

mzComDefaultStubC *defaultStub(const mzComPtrC &object)
{
    return object ? dynamic_cast<mzComDefaultStubC *>(object.get()) : nullptr;
}

bool isQObjectPointer(const QVariant &value)
{
    const int type = value.userType();
    if (type == QMetaType::QObjectStar)
        return true;
    return type >= QMetaType::User && qstrcmp(value.metaType().name(), "QWidget*") == 0;
}

} // namespace

const QVector<mzIIDS> &mzComProbedInterfaces()
{
    static const QVector<mzIIDS> probed = {"mzIWeakRef",  "mzIDispatch",        "mzIWeakReferable",
                                           "mzIComNativePointer", "mzIException", "mzScriptSymbolRefI",
                                           "mzScriptModulI"};
    return probed;
}

// --- writing -----------------------------------------------------------------------

mzComArgumentWriterC::mzComArgumentWriterC(mzISystemMarshallerImplC *marshaller, const mzObjectId &target)
    : m_marshaller(marshaller), m_target(target), m_counted(!target.isLocalProcess())
{
}

mzComArgumentWriterC::~mzComArgumentWriterC() = default;

unsigned mzComArgumentWriterC::write(const mzComVariantArrayC &args, int version, QByteArray &block)
{
    mzComDataStreamC values;
    QDataStream &valueStream = *values.qDataStream();
    if (writeArray(valueStream, args.constList(), 0) != 0 || !ok(valueStream)) {
        giveBack();
        return 1;
    }
    mzComDataStreamC head;
    QDataStream &out = *head.qDataStream();
    out << qint16(version);
    writeSet(out, m_exported);
    writeSet(out, m_passedOn);
    out << qCompress(values.data().constBytes(), -1);
    if (version > 2) {
        writeMap(out, m_supported);
        writeMap(out, m_unsupported);
    }
    block = head.data().toQByteArray();
    m_taken.clear();
    return 0;
}

void mzComArgumentWriterC::giveBack()
{
    // A failed run hands nothing out: the references taken for the receiver
    // go back, and so do the channel's counts.
    for (const auto &taken : qAsConst(m_taken)) {
        if (m_counted)
            m_marshaller->countChannelRef(mzChannelId::channelOf(m_target), taken.first, taken.second, -1);
        taken.second->release();
    }
    m_taken.clear();
    m_marshalled.clear();
}

unsigned mzComArgumentWriterC::writeArray(QDataStream &out, const QVariantList &values, int depth)
{
    if (values.size() > kMaxElements || depth > kMaxDepth) {
        logFailure(s_log, QStringLiteral("cannot marshal a list of %1 elements").arg(values.size()));
        return 1;
    }
    out << qint16(values.size());
    for (const QVariant &original : values) {
        QVariant value = original;
        if (isQObjectPointer(value)) {
            mzComPtrC object;
            mzComVariantC(value).getExt(object);
            value = mzComMakeObjectVariant(object);
        }
        if (value.userType() == mzComObjectTypeId()) {
            out << qint8(2);
            mzComPtrC object;
            mzComVariantC(value).get(object);
            if (writeObject(out, object) != 0)
                return 1;
        } else if (value.userType() == QMetaType::QVariantList) {
            out << qint8(1);
            if (writeArray(out, value.toList(), depth + 1) != 0)
                return 1;
        } else {
            out << qint8(0) << value;
            // A type without stream operators cannot travel.
            if (!ok(out)) {
                logFailure(s_log, QStringLiteral("cannot marshal a value of type %1")
                                      .arg(QLatin1String(value.metaType().name())));
                return 1;
            }
        }
    }
    return 0;
}

void mzComArgumentWriterC::probe(const mzObjectId &id, mzIUnknown *object)
{
    QSet<mzIIDS> &supported = m_supported[id];
    QSet<mzIIDS> &unsupported = m_unsupported[id];
    for (const mzIIDS &iid : mzComProbedInterfaces()) {
        mzComPtrC answer;
        if (object && object->queryInterface(iid, answer) == 0 && answer)
            supported.insert(iid);
        else
            unsupported.insert(iid);
    }
}

unsigned mzComArgumentWriterC::writeObject(QDataStream &out, const mzComPtrC &object)
{
    if (mzComPtrT<mzIMarshalByValue> byValue = mzComPtrT<mzIMarshalByValue>(object)) {
        mzIIDS classId;
        byValue->getClassId(classId);
        mzComDataStreamC state;
        byValue->saveToStream(state);
        out << qint8(1);
        writeId(out, classId);
        out << state.data().constBytes();
        return 0;
    }
    if (!object) {
        out << qint8(2);
        return 0;
    }

    mzObjectId id;
    mzComPtrT<mzIComObjectStub> stub(object);
    if (stub)
        stub->getObjectId(id);
    if (stub && !id.isLocalProcess()) {
        // Passing on: the receiver asks the owner for its own reference.
        if (!m_passedOn.contains(id)) {
            m_passedOn.insert(id);
            probe(id, object.get());
        }
    } else {
        mzComPtrC exported = object;
        if (stub) {
            // A stub of another thread: the object that its id names.
            mzComPtrC proxy;
            if (m_marshaller->getObjectForId(id, proxy) != 0 || !proxy) {
                logFailure(s_log, QStringLiteral("no proxy for oid=%1").arg(id.toText()));
                return 1;
            }
            exported = proxy;
        }
        mzComPtrC proxy;
        if (m_marshaller->getProxyForObject(exported.get(), proxy, id) != 0 || !proxy)
            return 1;
        if (!m_exported.contains(id)) {
            mzComVariantC held;
            held.assignObject(proxy);
            m_marshalled.append(held);
            // The reference that the receiver's stub will own.
            proxy->addRef();
            m_taken.append({id, proxy});
            m_exported.insert(id);
            mzComPtrC real;
            if (mzComPtrT<mzIComObjectProxy> p = mzComPtrT<mzIComObjectProxy>(proxy))
                p->getBoundObject(real);
            probe(id, real.get());
            if (m_counted)
                m_marshaller->countChannelRef(mzChannelId::channelOf(m_target), id, proxy, 1);
        }
    }
    out << qint8(0);
    writeId(out, id);
    return 0;
}

// --- reading -----------------------------------------------------------------------

mzComArgumentReaderC::mzComArgumentReaderC(mzISystemMarshallerImplC *marshaller) : m_marshaller(marshaller) {}

mzComArgumentReaderC::~mzComArgumentReaderC() = default;

void mzComArgumentReaderC::keepStub(const mzComPtrC &stub, const mzObjectId &id, const mzComInterfaceMap &supported,
                                    const mzComInterfaceMap &unsupported, bool merge)
{
    if (merge) {
        if (mzComDefaultStubC *made = defaultStub(stub))
            made->mergeInterfaces(supported.value(id), unsupported.value(id));
    }
    m_stubs.append(stub);
}

void mzComArgumentReaderC::settleExported(const mzComObjectIdSet &ids, const mzComInterfaceMap &supported,
                                          const mzComInterfaceMap &unsupported)
{
    mzComVariantArrayC surplus;
    mzObjectId lastForeign;
    for (const mzObjectId &id : ids) {
        mzComPtrC found;
        if (m_marshaller->lookupStubForId(id, found) != 0 || !found) {
            // The new stub owns the reference the sender took.
            if (m_marshaller->createStubForId(id, found) == 0 && found)
                keepStub(found, id, supported, unsupported, true);
            continue;
        }
        m_stubs.append(found);
        if (id.isLocalProcess()) {
            MZCOM_LOG(s_refLog, mzComLogDebug, QStringLiteral("decref on oid=%1").arg(id.toText()));
            mzComPtrC proxy;
            if (m_marshaller->getObjectForId(id, proxy) == 0 && proxy)
                proxy->release();
            else
                logFailure(s_refLog, QStringLiteral("error no proxy found for oid=%1").arg(id.toText()));
        } else {
            surplus.append(mzComVariantC(id.toString()));
            lastForeign = id;
        }
    }
    if (!surplus.isEmpty())
        m_marshaller->invokeCallAsync(lastForeign, mzIUnknown::interfaceId(), mzComStringC("batchRelease"), surplus);
}

void mzComArgumentReaderC::settlePassedOn(const mzComObjectIdSet &ids, const mzComInterfaceMap &supported,
                                          const mzComInterfaceMap &unsupported)
{
    for (const mzObjectId &id : ids) {
        mzComPtrC found;
        if (m_marshaller->lookupStubForId(id, found) == 0 && found) {
            m_stubs.append(found);
            continue;
        }
        if (!id.isLocalProcess()) {
            // Our own reference from the owner comes first.
            mzComVariantArrayC results;
            if (m_marshaller->invokeCall(id, mzIUnknown::interfaceId(), mzComStringC("addRef"), mzComVariantArrayC(),
                                         results)
                != 0)
                continue;
        }
        const int flags = id.isLocalProcess() ? mzISystemMarshallerImplC::CreateStub | mzISystemMarshallerImplC::TellOwner
                                              : mzISystemMarshallerImplC::CreateStub;
        if (m_marshaller->getStubForId(id, found, flags) != 0 || !found) {
            logFailure(s_log, QStringLiteral("error no proxy found for oid=%1").arg(id.toText()));
            continue;
        }
        keepStub(found, id, supported, unsupported, true);
    }
}

unsigned mzComArgumentReaderC::read(QDataStream &in, mzComVariantArrayC &out)
{
    qint16 version = 0;
    in >> version;
    if (!ok(in)) {
        logFailure(s_log, QStringLiteral("input stream not ok -> read past end of data"));
        return 1;
    }
    if (version < 2) {
        logFailure(s_log, QStringLiteral("version is not 2 -> unknown format"));
        return 1;
    }
    mzComObjectIdSet exported, passedOn;
    QByteArray compressed;
    mzComInterfaceMap supported, unsupported;
    readSet(in, exported);
    readSet(in, passedOn);
    in >> compressed;
    if (version > 2) {
        readMap(in, supported);
        readMap(in, unsupported);
        if (!exported.isEmpty() || !passedOn.isEmpty())
            MZCOM_LOG(s_v3Log, mzComLogDebug,
                      QStringLiteral("demarshal: v3 interfaces: %1/%2").arg(mapText(supported), mapText(unsupported)));
    }
    if (!ok(in)) {
        logFailure(s_log, QStringLiteral("input stream not ok -> read past end of data"));
        return 1;
    }
    QByteArray values;
    const bool unpacked = uncompress(compressed, values);

    settleExported(exported, supported, unsupported);
    settlePassedOn(passedOn, supported, unsupported);

    mzComDataStreamC valueStream{mzComBinaryC(values)};
    if (!unpacked || readArray(*valueStream.qDataStream(), out, 0) != 0) {
        logFailure(s_log, QStringLiteral("demarshal array failed"));
        return 1;
    }
    if (!ok(in)) {
        logFailure(s_log, QStringLiteral("input stream not ok -> read past end of data"));
        return 1;
    }
    return 0;
}

unsigned mzComArgumentReaderC::readArray(QDataStream &in, mzComVariantArrayC &out, int depth)
{
    qint16 count = 0;
    in >> count;
    if (!ok(in)) {
        logFailure(s_log, QStringLiteral("after reading count: input stream not ok"));
        return 1;
    }
    for (int i = 0; i < count; ++i) {
        qint8 tag = 0;
        in >> tag;
        if (!ok(in)) {
            logFailure(s_log, QStringLiteral("stream not ok at element %1").arg(i));
            return 1;
        }
        switch (tag) {
        case 0: {
            QVariant value;
            in >> value;
            if (!ok(in)) {
                logFailure(s_log, QStringLiteral("demarshal variant failed, at item %1").arg(i));
                return 1;
            }
            out.append(mzComVariantC(value));
            break;
        }
        case 1: {
            mzComVariantArrayC nested;
            if (depth >= kMaxDepth || readArray(in, nested, depth + 1) != 0) {
                logFailure(s_log, QStringLiteral("demarshal subarray failed, at item %1").arg(i));
                return 1;
            }
            out.append(mzComVariantC(nested));
            break;
        }
        case 2: {
            mzComPtrC object;
            if (readObject(in, object) != 0) {
                logFailure(s_log, QStringLiteral("demarshal object failed, at item %1").arg(i));
                return 1;
            }
            out.append(mzComVariantC(mzComMakeObjectVariant(object)));
            break;
        }
        default:
            logFailure(s_log, QStringLiteral("demarshal failed, at item %1. unknown type %2").arg(i).arg(tag));
            return 1;
        }
    }
    return 0;
}

unsigned mzComArgumentReaderC::readObject(QDataStream &in, mzComPtrC &object)
{
    object.clear();
    qint8 kind = 0;
    in >> kind;
    if (!ok(in)) {
        logFailure(s_log, QStringLiteral("stream not ok anymore"));
        return 1;
    }
    switch (kind) {
    case 0: {
        QString text;
        in >> text;
        mzIIDS parsed;
        if (!ok(in) || parsed.fromString(mzComStringC(text)) != 0) {
            logFailure(s_log, QStringLiteral("stream not ok anymore, oidstr=%1").arg(text));
            return 1;
        }
        mzObjectId id;
        static_cast<mzIIDS &>(id) = parsed;
        const unsigned status = m_marshaller->lookupStubForId(id, object);
        if (status != 0)
            logFailure(s_log, QStringLiteral("getstubfor id failed, oidstr=%1").arg(text));
        return status;
    }
    case 1: {
        QString classText;
        QByteArray state;
        in >> classText >> state;
        mzIIDS classId;
        if (!ok(in) || classId.fromString(mzComStringC(classText)) != 0) {
            logFailure(s_log, QStringLiteral("stream not ok for %1").arg(classText));
            return 1;
        }
        mzComPtrT<mzIMarshalByValue> made;
        if (mzComCreateObject(classId, made) != 0 || !made) {
            logFailure(s_log, QStringLiteral("cannot create object %1 for value marshalling").arg(classText));
            return 1;
        }
        mzComDataStreamC stateStream{mzComBinaryC(state)};
        if (made->loadFromStream(stateStream) != 0) {
            logFailure(s_log, QStringLiteral("load from stream faild for %1").arg(classText));
            return 1;
        }
        made->queryInterface(mzIUnknown::interfaceId(), object);
        return 0;
    }
    case 2:
        return 0;
    default:
        logFailure(s_log, QStringLiteral("unknown object type %1").arg(kind));
        return 1;
    }
}
