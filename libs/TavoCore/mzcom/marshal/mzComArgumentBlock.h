#pragma once
// The argument block: the marshalled form of an argument or result list.
//
// Head (uncompressed, so that references are settled before the values are
// unpacked): int16 version, the set of exported object ids (a reference was
// taken for the receiver on each), the set of passed-on ids (foreign objects
// handed on; no reference taken), the value stream compressed with qCompress
// and, from version 3, two maps object id -> interface ids of the probe list
// that the object answers or refuses. Ids travel in their text form.
//
// Value stream: int16 count, then per element an int8 tag: 0 a Qt variant,
// 1 a nested list, 2 an object (int8 kind: 0 by reference with the id text,
// 1 by value with class id text and saved state, 2 null).

#include "TavoCore/mzcom/marshal/mzChannelId.h"
#include "TavoCore/mzcom/mzComVariantArray.h"

#include <QMap>
#include <QSet>
#include <QVector>

#include <utility>

class QDataStream;
class mzISystemMarshallerImplC;

typedef QSet<mzObjectId> mzComObjectIdSet;
typedef QMap<mzObjectId, QSet<mzIIDS>> mzComInterfaceMap;

// Writes one block for a call to target. References taken for the receiver
// are given back when the run fails.
class mzComArgumentWriterC
{
public:
    mzComArgumentWriterC(mzISystemMarshallerImplC *marshaller, const mzObjectId &target);
    ~mzComArgumentWriterC();

    // The whole block into block; 1 when an object cannot be exported or a
    // value cannot be written (block then untouched).
    unsigned write(const mzComVariantArrayC &args, int version, QByteArray &block);
    // The object proxies handed out, to be kept until the call ends.
    const mzComVariantArrayC &marshalledObjects() const { return m_marshalled; }

private:
    unsigned writeArray(QDataStream &out, const QVariantList &values, int depth);
    unsigned writeObject(QDataStream &out, const mzComPtrC &object);
    void probe(const mzObjectId &id, mzIUnknown *object);
    void giveBack();

    mzISystemMarshallerImplC *m_marshaller;
    mzObjectId m_target;
    bool m_counted;
    mzComVariantArrayC m_marshalled;
    mzComObjectIdSet m_exported;
    mzComObjectIdSet m_passedOn;
    mzComInterfaceMap m_supported;
    mzComInterfaceMap m_unsupported;
    // Each reference taken for the receiver, with its id.
    QVector<std::pair<mzObjectId, mzComPtrC>> m_taken;
};

// Reads one block: settles the references, makes or finds the stubs and
// appends the values.
class mzComArgumentReaderC
{
public:
    explicit mzComArgumentReaderC(mzISystemMarshallerImplC *marshaller);
    ~mzComArgumentReaderC();

    unsigned read(QDataStream &in, mzComVariantArrayC &out);

private:
    unsigned readArray(QDataStream &in, mzComVariantArrayC &out, int depth);
    unsigned readObject(QDataStream &in, mzComPtrC &object);
    void settleExported(const mzComObjectIdSet &ids, const mzComInterfaceMap &supported,
                        const mzComInterfaceMap &unsupported);
    void settlePassedOn(const mzComObjectIdSet &ids, const mzComInterfaceMap &supported,
                        const mzComInterfaceMap &unsupported);
    void keepStub(const mzComPtrC &stub, const mzObjectId &id, const mzComInterfaceMap &supported,
                  const mzComInterfaceMap &unsupported, bool merge);

    mzISystemMarshallerImplC *m_marshaller;
    // Alive until the end of the run; a stub no value refers to dies then.
    QVector<mzComPtrC> m_stubs;
};

// The interface ids asked of every object that leaves a thread by reference.
const QVector<mzIIDS> &mzComProbedInterfaces();
