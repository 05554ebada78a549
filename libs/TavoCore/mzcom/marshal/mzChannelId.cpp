#include "TavoCore/mzcom/marshal/mzChannelId.h"

#include "TavoCore/mzcom/mzComThread.h"

#include <QHostInfo>
#include <QtEndian>

#include <cstring>
#include <unistd.h>

namespace {

enum : size_t {
    ObjectOffset = 0,
    ThreadLowOffset = 8,
    ProcessOffset = 12,
    NodeOffset = 16,
    ThreadHighOffset = 24,
    FieldsLength = 28,
};

template <class T> T readField(const mzIIDS &id, size_t offset)
{
    return qFromLittleEndian<T>(id.body + offset);
}

template <class T> void writeField(mzIIDS &id, size_t offset, T value)
{
    qToLittleEndian<T>(value, id.body + offset);
}

QString dnsHostName()
{
    char buffer[256] = {};
    if (gethostname(buffer, sizeof(buffer) - 1) == 0 && buffer[0]) {
        // The host label only, as the DNS host name of the machine is.
        QString name = QString::fromLocal8Bit(buffer);
        return name.left(name.indexOf(QLatin1Char('.')));
    }
    return QHostInfo::localHostName();
}

} // namespace

uint32_t mzComNodeHash(const QString &text)
{
    uint32_t h = 0;
    for (QChar c : text) {
        h = (h << 4) + c.unicode();
        h ^= (h & 0xf0000000u) >> 23;
        h &= 0x0fffffffu;
    }
    return h;
}

uint64_t mzComHostHash()
{
    static const uint64_t hash = mzComNodeHash(dnsHostName());
    return hash;
}

int32_t mzComIdFieldsS::getProcessId() const
{
    return readField<int32_t>(*this, ProcessOffset);
}

uint64_t mzComIdFieldsS::getThreadId() const
{
    uint64_t id = readField<uint32_t>(*this, ThreadLowOffset);
    if (length == FieldsLength)
        id |= uint64_t(readField<uint32_t>(*this, ThreadHighOffset)) << 32;
    return id;
}

uint64_t mzComIdFieldsS::getObjectPtr() const
{
    return readField<uint64_t>(*this, ObjectOffset);
}

uint64_t mzComIdFieldsS::getNodeId() const
{
    return readField<uint64_t>(*this, NodeOffset);
}

bool mzComIdFieldsS::isLocalProcess() const
{
    return length >= 24 && getNodeId() == mzComHostHash() && getProcessId() == mzComCurrentProcessId();
}

bool mzComIdFieldsS::isLocalThread() const
{
    if (!isLocalProcess())
        return false;
    const uint64_t thread = getThreadId();
    return thread == 0 || thread == mzComCurrentThreadId();
}

void mzComIdFieldsS::setFields(int32_t processId, uint64_t threadId, uint64_t objectPtr, uint64_t nodeId)
{
    length = FieldsLength;
    memset(body, 0, sizeof(body));
    writeField<uint64_t>(*this, ObjectOffset, objectPtr);
    writeField<uint32_t>(*this, ThreadLowOffset, uint32_t(threadId));
    writeField<int32_t>(*this, ProcessOffset, processId);
    writeField<uint64_t>(*this, NodeOffset, nodeId ? nodeId : mzComHostHash());
    writeField<uint32_t>(*this, ThreadHighOffset, uint32_t(threadId >> 32));
}

void mzComIdFieldsS::parse(const QString &text)
{
    mzIIDS parsed;
    if (parsed.fromString(mzComStringC(text)) != 0)
        parsed = mzIIDS();
    static_cast<mzIIDS &>(*this) = parsed;
}

mzObjectId::mzObjectId(int32_t processId, uint64_t threadId, uint64_t objectPtr, uint64_t nodeId)
{
    setFields(processId, threadId, objectPtr, nodeId);
}

mzObjectId mzObjectId::make(int32_t processId, uint64_t threadId, uint64_t objectPtr, uint64_t nodeId)
{
    return mzObjectId(processId ? processId : mzComCurrentProcessId(), threadId, objectPtr, nodeId);
}

mzObjectId mzObjectId::fromText(const QString &text)
{
    mzObjectId id;
    id.parse(text);
    return id;
}

mzChannelId::mzChannelId(int32_t processId)
{
    setFields(processId, 0, 0, 0);
}

mzChannelId::mzChannelId(const mzObjectId &id)
{
    setFields(id.getProcessId(), 0, 0, id.getNodeId());
}

mzChannelId mzChannelId::current()
{
    return mzChannelId(mzComCurrentProcessId());
}

mzChannelId mzChannelId::channelOf(const mzIIDS &id)
{
    mzChannelId channel;
    channel.setFields(readField<int32_t>(id, ProcessOffset), 0, 0, readField<uint64_t>(id, NodeOffset));
    return channel;
}

mzChannelId mzChannelId::fromText(const QString &text)
{
    mzChannelId id;
    id.parse(text);
    return id;
}

bool mzChannelId::isLocalHost() const
{
    return length >= 24 && getNodeId() == mzComHostHash();
}

size_t mzComIdHash(const mzIIDS &id, size_t seed) noexcept
{
    if (id.length == 0) {
        char folded[sizeof(id.body)];
        size_t n = strnlen(id.body, sizeof(id.body));
        for (size_t i = 0; i < n; ++i) {
            const char c = id.body[i];
            folded[i] = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        }
        return qHashBits(folded, n, seed);
    }
    const size_t n = id.length > sizeof(id.body) ? sizeof(id.body) : id.length;
    return qHashBits(id.body, n, seed);
}

int mzChannelIdMetaTypeId()
{
    static const int id = qRegisterMetaType<mzChannelId>("mzChannelId");
    return id;
}

int mzObjectIdMetaTypeId()
{
    static const int id = qRegisterMetaType<mzObjectId>("mzObjectId");
    return id;
}

namespace {
template <class Id> Id idFromVariant(const QVariant &value, int typeId)
{
    if (value.userType() == typeId)
        return value.value<Id>();
    QVariant converted = value;
    if (value.isValid() && converted.convert(QMetaType(typeId)))
        return converted.value<Id>();
    return Id();
}
} // namespace

mzChannelId mzChannelIdFromVariant(const QVariant &value)
{
    return idFromVariant<mzChannelId>(value, mzChannelIdMetaTypeId());
}

mzObjectId mzObjectIdFromVariant(const QVariant &value)
{
    return idFromVariant<mzObjectId>(value, mzObjectIdMetaTypeId());
}
