#pragma once
// User values: the program's own value types (vectors, matrices, points of the
// 2D database and similar plain structures) carried inside variants as the Qt
// type "QVariantUserType". A module describes each type by a handler record
// and registers it with the variant service under its module key (the address
// of its mzComGetEngine). Types are known across modules by name: a value made
// by one module's handler is read by another's through the data-stream form.
//
// A value whose type has no handler here travels in its saved form (name,
// format number, bytes) and becomes live again where a handler exists.

#include "TavoCore/mzcom/mzComDataStream.h"
#include "TavoCore/mzcom/mzComPtr.h"
#include "TavoCore/mzcom/mzIIDS.h"

#include <QByteArray>
#include <QDataStream>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <typeinfo>

struct mzComUserTypeHandlerS;

// The handler record of one type in one module. Everything but typeIndex is
// filled by the module; the variant service sets typeIndex at registration.
struct mzComUserTypeHandlerS {
    // Position of the name in the service's list plus 1; 0 until registered.
    int32_t typeIndex;
    // Version of the saved form; with the name it selects the handler that
    // loads a saved value (modules commonly use the value's byte size).
    int32_t format;
    mzComStringC (*name)();
    // A new value: a copy of source, or a default value for null.
    void *(*cloneValue)(const void *source, const mzComUserTypeHandlerS *handler);
    // Copies the value into the caller's variable of the type.
    void (*copyTo)(const void *object, void *target);
    void (*destroy)(void *object);
    // Reads into object (a value or the caller's variable); true when the
    // stream is still good.
    bool (*load)(void *object, mzComDataStreamC &stream);
    bool (*save)(const void *object, mzComDataStreamC &stream);
};

// The saved form of a value whose handler is missing.
struct mzComUserValueSavedS {
    QString name;
    int32_t format = 0;
    QByteArray bytes;
};

// The shared record behind every variant that holds the same user value.
// Empty: no payload, no handler. Live: payload made by the handler's
// cloneValue. Saved: flags bit 0, payload an mzComUserValueSavedS.
struct mzComUserValueS {
    enum { Saved = 1 };
    volatile int32_t refCount = 1;
    int32_t flags = 0;
    void *payload = nullptr;
    const mzComUserTypeHandlerS *handler = nullptr;

    bool isSaved() const { return flags & Saved; }
    bool isLive() const { return handler && payload; }
    const mzComUserValueSavedS *saved() const
    {
        return isSaved() ? static_cast<const mzComUserValueSavedS *>(payload) : nullptr;
    }
};

// Drops one reference; the last frees the payload and the record.
void mzComUserValueRelease(mzComUserValueS **record);
// Copy-on-write: makes the record private to the caller.
void mzComUserValueDetach(mzComUserValueS **record);
// Detaches, then removes the payload: the record is empty afterwards.
void mzComUserValueReset(mzComUserValueS **record);
// The variant's record shared, or a new empty record.
mzComUserValueS *mzComUserValueOf(const QVariant &value);
// A new live record of a copy of source (a default value for null).
mzComUserValueS *mzComUserValueCreate(const mzComUserTypeHandlerS *handler, const void *source);
// Fills target through handler. The record's own handler copies directly;
// another handler of the same type reads what the record's handler saved.
bool mzComUserValueGet(const mzComUserValueS *record, const mzComUserTypeHandlerS *handler, void *target);
// The stream form: marker 0 (int8), name, format (int32), bytes.
void mzComUserValueSave(QDataStream &stream, const mzComUserValueS *record);
// Reads the stream form into the record; false (record empty) when the
// stream is not good afterwards.
bool mzComUserValueLoad(QDataStream &stream, mzComUserValueS **record);

// The payload of a QVariant of type "QVariantUserType": one counted record.
// The class carries that name because Qt writes it into every stream.
class QVariantUserType
{
public:
    QVariantUserType();
    explicit QVariantUserType(mzComUserValueS *adopted);
    QVariantUserType(const QVariantUserType &other);
    QVariantUserType &operator=(const QVariantUserType &other);
    ~QVariantUserType();

    mzComUserValueS *record() const { return m_record; }
    mzComUserValueS **recordRef() { return &m_record; }

private:
    mzComUserValueS *m_record;
};
Q_DECLARE_METATYPE(QVariantUserType)
QDataStream &operator<<(QDataStream &stream, const QVariantUserType &value);
QDataStream &operator>>(QDataStream &stream, QVariantUserType &value);

// The Qt type id of "QVariantUserType".
int mzComUserValueTypeId();

// The process-wide registry of handlers, kept for the variant service.
// Registering a name that is known already gives the known index; a module's
// second handler for an index replaces its first.
void mzComRegisterUserTypeHandler(const void *moduleKey, mzComUserTypeHandlerS &handler);
// The handler that the module registered for the index, or null.
const mzComUserTypeHandlerS *mzComUserTypeHandlerOf(const void *moduleKey, int32_t typeIndex);
// The first handler (in ascending order of module key) of that name and
// format number, or null.
const mzComUserTypeHandlerS *mzComFindUserTypeHandler(const QString &name, int32_t format);

struct mzIComEngine;
unsigned mzComGetEngine(mzComPtrT<mzIComEngine> &out);
// The module key under which this module's handlers are registered.
inline const void *mzComModuleKey()
{
    return reinterpret_cast<const void *>(&mzComGetEngine);
}

// A handler made from a type's QDataStream operators and copy constructor.
template <class T> class mzComUserTypeT
{
public:
    static mzComUserTypeHandlerS &handler()
    {
        static mzComUserTypeHandlerS h = {0, int32_t(sizeof(T)), &name, &clone, &copyTo, &destroy, &load, &save};
        return h;
    }

private:
    static mzComStringC name() { return mzComTypeNameOf(typeid(T)); }
    static void *clone(const void *source, const mzComUserTypeHandlerS *)
    {
        return source ? new T(*static_cast<const T *>(source)) : new T();
    }
    static void copyTo(const void *object, void *target) { *static_cast<T *>(target) = *static_cast<const T *>(object); }
    static void destroy(void *object) { delete static_cast<T *>(object); }
    static bool load(void *object, mzComDataStreamC &stream)
    {
        *stream.qDataStream() >> *static_cast<T *>(object);
        return stream.isOk();
    }
    static bool save(const void *object, mzComDataStreamC &stream)
    {
        *stream.qDataStream() << *static_cast<const T *>(object);
        return stream.isOk();
    }
};
