#pragma once
// What the marshaller and publish/subscribe tests share: an interceptor that
// records what reaches it, and the process's marshaller made available
// through the component model.

#include "TavoCore/mzcom/marshal/conmgrlocal.h"
#include "TavoCore/mzcom/marshal/marshal.h"
#include "TavoCore/mzcom/mzComDataStream.h"
#include "TavoCore/mzcom/mzComException.h"
#include "TavoCore/mzcom/mzComObject.h"
#include "TavoCore/mzcom/proxyObject.h"
#include "TavoCore/mzcom/mzComServerState.h"
#include "TavoCore/mzcom/mzComThread.h"

#include <QMap>
#include <QMutex>
#include <QSemaphore>
#include <QDataStream>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

// One argument list as text: strings as they are, lists joined with "+".
inline QStringList argumentTexts(const mzComVariantArrayC &args)
{
    QStringList texts;
    for (const QVariant &v : args.constList())
        texts << (v.userType() == QMetaType::QStringList ? v.toStringList().join(QLatin1Char('+')) : v.toString());
    return texts;
}

class RecordingInterceptor : public mzComObjectT<mzIExtInvokeInterceptor>
{
public:
    struct Call {
        QString event; // "established", "closed" or the method name
        mzIIDS target;
        QStringList args;
        uint32_t thread;
    };

    unsigned onConnectionEstablished(const mzChannelId &channel, const mzComStringC &name) override
    {
        record(QStringLiteral("established"), channel, {name.toQString()});
        return hook ? hook() : status;
    }
    unsigned onConnectionClosed(const mzChannelId &channel, const mzComStringC &name) override
    {
        record(QStringLiteral("closed"), channel, {name.toQString()});
        return hook ? hook() : status;
    }
    unsigned onExternalInvoke(const mzObjectId &target, const mzIIDS &, const mzComStringC &method,
                              const mzComVariantArrayC &args, mzComVariantArrayC &) override
    {
        record(method.toQString(), target, argumentTexts(args));
        return hook ? hook() : status;
    }

    QVector<Call> take()
    {
        QMutexLocker guard(&m_lock);
        QVector<Call> all;
        all.swap(m_calls);
        return all;
    }
    // The event names recorded, in order, and forgets them.
    QStringList takeEvents()
    {
        QStringList events;
        for (const Call &c : take())
            events << c.event;
        return events;
    }

    unsigned status = 0;
    std::function<unsigned()> hook;

    static RecordingInterceptor *make(mzComPtrC &holder)
    {
        RecordingInterceptor *r = new RecordingInterceptor;
        holder = r->unknownInterface();
        return r;
    }
    mzIExtInvokeInterceptor *interceptor() { return this; }

private:
    void record(const QString &event, const mzIIDS &target, const QStringList &args)
    {
        QMutexLocker guard(&m_lock);
        m_calls.append({event, target, args, mzComCurrentThreadId()});
    }
    QMutex m_lock;
    QVector<Call> m_calls;
};

// The process's marshaller as the component model hands it out; the core
// module's marshalling factory serves it while the server runs.
inline mzISystemMarshallerImplC *serviceMarshaller(mzComPtrT<mzISystemMarshallerV3> &holder)
{
    mzComPtrT<mzIComEngine> engine;
    mzComGetEngine(engine);
    holder.clear();
    mzComCreateObject(mzISystemMarshaller::interfaceId(), holder);
    return static_cast<mzISystemMarshallerImplC *>(holder.get());
}

// A late-bound object that the marshalling tests call from "elsewhere". It
// records its external connections and which interfaces it was asked for.
class MarshalTargetC : public mzComDispatchBaseC, public mzIComExternalConnection
{
public:
    static MarshalTargetC *make(mzComPtrC &holder)
    {
        MarshalTargetC *t = new MarshalTargetC;
        holder = t->unknownInterface();
        return t;
    }

    unsigned queryInterface(const mzIIDS &id, mzComPtrC &out) override
    {
        {
            QMutexLocker guard(&m_lock);
            ++asked[id.toString().toQString()];
        }
        if (id == mzIComExternalConnection::interfaceId()) {
            out = static_cast<mzIComExternalConnection *>(this);
            return 0;
        }
        return mzComDispatchBaseC::queryInterface(id, out);
    }
    unsigned addRef() override { return mzComBaseC::addRef(); }
    unsigned release() override { return mzComBaseC::release(); }

    // "add" sums its integers, "fail" raises an exception, "self" answers
    // this object, "echo" answers its arguments as a list, "wait" waits for
    // the gate, "crash" faults.
    unsigned invokeByName(const mzComStringC &name, unsigned, const mzComVariantArrayC &args, mzComVariantC &result,
                          mzComPtrT<mzIException> &exception) override
    {
        lastThread.storeRelease(mzComCurrentThreadId());
        const QString method = name.toQString();
        if (method == QLatin1String("wait")) {
            gate.acquire();
            return 0;
        }
        if (method == QLatin1String("add")) {
            int sum = 0;
            for (int i = 0; i < args.count(); ++i) {
                int v = 0;
                args.at(i).getExt(v);
                sum += v;
            }
            result = mzComVariantC(sum);
            return 0;
        }
        if (method == QLatin1String("fail")) {
            exception = mzComCreateException(mzComStringC("target"), mzComStringC("failed on purpose"));
            return 1;
        }
        if (method == QLatin1String("self")) {
            result.assignUnknown(unknownInterface());
            return 0;
        }
        if (method == QLatin1String("echo")) {
            result = mzComVariantC(args);
            return 0;
        }
        if (method == QLatin1String("crash")) {
            *reinterpret_cast<volatile int *>(uintptr_t(16)) = 1;
            return 0;
        }
        return 1;
    }

    unsigned addRemoteConnection(const mzIIDS &) override
    {
        QMutexLocker guard(&m_lock);
        connectionEvents << QStringLiteral("add");
        return 0;
    }
    unsigned releaseRemoteConnection(const mzIIDS &, int state) override
    {
        QMutexLocker guard(&m_lock);
        connectionEvents << QStringLiteral("release:%1").arg(state);
        return 0;
    }

    int timesAsked(const char *iid)
    {
        QMutexLocker guard(&m_lock);
        return asked.value(mzIIDS(iid).toString().toQString());
    }
    QStringList takeConnectionEvents()
    {
        QMutexLocker guard(&m_lock);
        QStringList events;
        events.swap(connectionEvents);
        return events;
    }

    QAtomicInteger<uint32_t> lastThread;
    QSemaphore gate;

private:
    QMutex m_lock;
    QMap<QString, int> asked;
    QStringList connectionEvents;
};

// A peer process. It lives on another machine, so that nothing sent to it
// can reach a real process of this one (tests run side by side).
inline mzChannelId peerChannel(int offset = 1)
{
    return mzChannelId::channelOf(mzObjectId::make(mzComCurrentProcessId() + offset, 0, 0, mzComHostHash() ^ 0x5a5a5a));
}

// One argument block for a call to target, as bytes.
inline QByteArray marshalBlock(mzISystemMarshallerImplC *m, const mzObjectId &target, const mzComVariantArrayC &args,
                               mzComVariantArrayC &marshalled, unsigned *status = nullptr)
{
    mzComDataStreamC stream;
    const unsigned s = m->marshalArguments(target, args, stream, marshalled);
    if (status)
        *status = s;
    return stream.data().toQByteArray();
}

inline unsigned demarshalBlock(mzISystemMarshallerImplC *m, const QByteArray &block, mzComVariantArrayC &out)
{
    mzComDataStreamC stream{mzComBinaryC(block)};
    return m->demarshalArguments(stream, out);
}

inline QDataStream &prepared(QDataStream &s)
{
    s.setVersion(9);
    s.setByteOrder(QDataStream::LittleEndian);
    return s;
}

// The head of an argument block, read without settling anything.
struct BlockHead {
    qint16 version = 0;
    quint32 exported = 0, passedOn = 0;
    QStringList exportedIds;
    QByteArray values;
    bool hasMaps = false;
};

inline BlockHead headOf(const QByteArray &block)
{
    BlockHead head;
    QDataStream s(block);
    prepared(s) >> head.version >> head.exported;
    QString text;
    for (quint32 i = 0; i < head.exported; ++i) {
        s >> text;
        head.exportedIds << text;
    }
    s >> head.passedOn;
    for (quint32 i = 0; i < head.passedOn; ++i)
        s >> text;
    s >> head.values;
    head.hasMaps = !s.atEnd();
    return head;
}

// This process's local channel, for tests that talk to another process: a
// new one when no local channel end point runs yet, else null.
inline std::unique_ptr<mzComLocalCommunicationC> startLocalChannel()
{
    for (mzComIOEndPoint *endPoint : mzComIOEndPoint::endPoints())
        if (dynamic_cast<mzComLocalCommunicationC *>(endPoint))
            return nullptr;
    std::unique_ptr<mzComLocalCommunicationC> channel(new mzComLocalCommunicationC);
    channel->start();
    return channel;
}
