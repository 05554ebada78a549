#include "TavoCore/mzcom/mzComUserValue.h"

#include "TavoCore/mzcom/mzComAtomic.h"
#include "TavoCore/qt/PRecursiveMutex.h"

#include <QHash>
#include <QStringList>

#include <map>

namespace {

// Kept for the life of the process: handlers are static data of their
// modules and user type indexes never change.
class UserTypeRegistry
{
public:
    void registerHandler(const void *moduleKey, mzComUserTypeHandlerS &handler)
    {
        const QString name = handler.name ? handler.name().qString() : QString();
        PRecursiveMutexLocker guard(&m_lock);
        int index = m_indexOfName.value(name, 0);
        if (index == 0) {
            m_names.append(name);
            index = int(m_names.size());
            m_indexOfName.insert(name, index);
        }
        handler.typeIndex = index;
        m_tables[moduleKey].insert(index, &handler);
    }

    const mzComUserTypeHandlerS *handlerOf(const void *moduleKey, int32_t index)
    {
        PRecursiveMutexLocker guard(&m_lock);
        auto table = m_tables.find(moduleKey);
        return table == m_tables.end() ? nullptr : table->second.value(index, nullptr);
    }

    const mzComUserTypeHandlerS *find(const QString &name, int32_t format)
    {
        PRecursiveMutexLocker guard(&m_lock);
        const int index = m_indexOfName.value(name, 0);
        if (index == 0)
            return nullptr;
        for (const auto &table : m_tables) {
            const mzComUserTypeHandlerS *handler = table.second.value(index, nullptr);
            if (handler && handler->format == format)
                return handler;
        }
        return nullptr;
    }

private:
    PRecursiveMutex m_lock;
    QStringList m_names;
    QHash<QString, int> m_indexOfName;
    // Ordered by module key, so that a look-up by name is repeatable.
    std::map<const void *, QHash<int, const mzComUserTypeHandlerS *>> m_tables;
};

UserTypeRegistry &registry()
{
    static UserTypeRegistry *r = new UserTypeRegistry;
    return *r;
}

void freePayload(mzComUserValueS *record)
{
    if (!record->payload)
        return;
    if (record->isSaved())
        delete static_cast<mzComUserValueSavedS *>(record->payload);
    else if (record->handler)
        record->handler->destroy(record->payload);
    record->payload = nullptr;
}

} // namespace

void mzComRegisterUserTypeHandler(const void *moduleKey, mzComUserTypeHandlerS &handler)
{
    registry().registerHandler(moduleKey, handler);
}

const mzComUserTypeHandlerS *mzComUserTypeHandlerOf(const void *moduleKey, int32_t typeIndex)
{
    return registry().handlerOf(moduleKey, typeIndex);
}

const mzComUserTypeHandlerS *mzComFindUserTypeHandler(const QString &name, int32_t format)
{
    return registry().find(name, format);
}

void mzComUserValueRelease(mzComUserValueS **record)
{
    if (!record || !*record)
        return;
    mzComUserValueS *r = *record;
    *record = nullptr;
    if (mzAtomicAdd(&r->refCount, -1) != 0)
        return;
    freePayload(r);
    delete r;
}

void mzComUserValueDetach(mzComUserValueS **record)
{
    if (!record || !*record || mzAtomicLoad(&(*record)->refCount) == 1)
        return;
    const mzComUserValueS *old = *record;
    mzComUserValueS *copy = new mzComUserValueS;
    copy->flags = old->flags;
    copy->handler = old->handler;
    if (old->payload) {
        if (old->isSaved())
            copy->payload = new mzComUserValueSavedS(*old->saved());
        else if (old->handler)
            copy->payload = old->handler->cloneValue(old->payload, old->handler);
    }
    mzComUserValueRelease(record);
    *record = copy;
}

void mzComUserValueReset(mzComUserValueS **record)
{
    if (!record)
        return;
    if (!*record) {
        *record = new mzComUserValueS;
        return;
    }
    mzComUserValueDetach(record);
    freePayload(*record);
    (*record)->flags = 0;
    (*record)->handler = nullptr;
}

mzComUserValueS *mzComUserValueOf(const QVariant &value)
{
    if (value.userType() != mzComUserValueTypeId())
        return new mzComUserValueS;
    mzComUserValueS *r = static_cast<const QVariantUserType *>(value.constData())->record();
    mzAtomicAdd(&r->refCount, 1);
    return r;
}

mzComUserValueS *mzComUserValueCreate(const mzComUserTypeHandlerS *handler, const void *source)
{
    mzComUserValueS *r = new mzComUserValueS;
    if (handler) {
        r->payload = handler->cloneValue(source, handler);
        r->handler = r->payload ? handler : nullptr;
    }
    return r;
}

bool mzComUserValueGet(const mzComUserValueS *record, const mzComUserTypeHandlerS *handler, void *target)
{
    if (!record || !record->isLive() || !handler || !target)
        return false;
    if (record->handler == handler) {
        handler->copyTo(record->payload, target);
        return true;
    }
    if (record->handler->typeIndex != handler->typeIndex)
        return false;
    // Another module's code for the same type: its memory layout may differ,
    // so the value goes through the stream form both agree on.
    mzComDataStreamC writer;
    if (!record->handler->save(record->payload, writer))
        return false;
    mzComDataStreamC reader(writer.data());
    return handler->load(target, reader);
}

void mzComUserValueSave(QDataStream &stream, const mzComUserValueS *record)
{
    QString name;
    qint32 format = 0;
    QByteArray bytes;
    if (record && record->isSaved()) {
        const mzComUserValueSavedS *saved = record->saved();
        name = saved->name;
        format = saved->format;
        bytes = saved->bytes;
    } else if (record && record->isLive()) {
        name = record->handler->name().qString();
        format = record->handler->format;
        mzComDataStreamC writer;
        record->handler->save(record->payload, writer);
        bytes = writer.data().constBytes();
    }
    stream << qint8(0) << name << format << bytes;
}

bool mzComUserValueLoad(QDataStream &stream, mzComUserValueS **record)
{
    mzComUserValueReset(record);
    qint8 marker = 0;
    QString name;
    qint32 format = 0;
    QByteArray bytes;
    stream >> marker >> name >> format >> bytes;
    if (stream.status() != QDataStream::Ok)
        return false;
    mzComUserValueS *r = *record;
    if (const mzComUserTypeHandlerS *handler = mzComFindUserTypeHandler(name, format)) {
        void *value = handler->cloneValue(nullptr, handler);
        mzComDataStreamC reader{mzComBinaryC(bytes)};
        if (!value || !handler->load(value, reader)) {
            // Bytes the handler cannot read make no live value.
            if (value)
                handler->destroy(value);
            return false;
        }
        r->payload = value;
        r->handler = handler;
        return true;
    }
    r->flags = mzComUserValueS::Saved;
    r->payload = new mzComUserValueSavedS{name, format, bytes};
    return true;
}

QVariantUserType::QVariantUserType() : m_record(new mzComUserValueS) {}

QVariantUserType::QVariantUserType(mzComUserValueS *adopted) : m_record(adopted ? adopted : new mzComUserValueS) {}

QVariantUserType::QVariantUserType(const QVariantUserType &other) : m_record(other.m_record)
{
    mzAtomicAdd(&m_record->refCount, 1);
}

QVariantUserType &QVariantUserType::operator=(const QVariantUserType &other)
{
    if (m_record != other.m_record) {
        mzAtomicAdd(&other.m_record->refCount, 1);
        mzComUserValueRelease(&m_record);
        m_record = other.m_record;
    }
    return *this;
}

QVariantUserType::~QVariantUserType()
{
    mzComUserValueRelease(&m_record);
}

QDataStream &operator<<(QDataStream &stream, const QVariantUserType &value)
{
    mzComUserValueSave(stream, value.record());
    return stream;
}

QDataStream &operator>>(QDataStream &stream, QVariantUserType &value)
{
    if (!mzComUserValueLoad(stream, value.recordRef()) && stream.status() == QDataStream::Ok)
        stream.setStatus(QDataStream::ReadCorruptData);
    return stream;
}

int mzComUserValueTypeId()
{
    static const int id = qRegisterMetaType<QVariantUserType>("QVariantUserType");
    return id;
}
