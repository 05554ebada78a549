#pragma once
// What the marshaller and publish/subscribe tests share: an interceptor that
// records what reaches it, and the process's marshaller made available
// through the component model.

#include "TavoCore/mzcom/marshal/marshal.h"
#include "TavoCore/mzcom/mzComObject.h"
#include "TavoCore/mzcom/mzComServerState.h"
#include "TavoCore/mzcom/mzComThread.h"

#include <QMutex>
#include <QStringList>
#include <QVector>

#include <functional>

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
