#pragma once
// The process-wide router of marshalled calls. A call for an object of
// another thread of this process is queued for that thread and run there; a
// call for an object of another process goes out as a request packet through
// the registered end points and is completed when the matching reply packet
// arrives, or cancelled when its channel closes. Request packets from other
// processes are executed by the marshaller on the delivering thread and
// answered.

#include "TavoCore/mzcom/marshal/mzChannelId.h"
#include "TavoCore/mzcom/mzComPtr.h"

#include <QByteArray>
#include <QUrl>

class QThread;
struct mzIComCall;
class mzComQueueManagerCPrivate;

// Thread flags of the marshalling (setThreadFlags).
enum mzComThreadFlag : int {
    // Calls for the thread arrive as events of its event receiver.
    mzComThreadUseEventReceiver = 1,
    // A thread waiting for one of its own calls leaves user input aside.
    mzComThreadExcludeUserInput = 16,
};

class mzComQueueManagerC
{
public:
    // Created on first use; lives until the component-model server stops.
    static mzComQueueManagerC *instance();

    // A packet arrived from the channel; runs on the delivering thread.
    void handlePacket(const mzChannelId &channel, const QByteArray &packet);
    // Connection events, told by the end-point registry.
    void handleConnectionEstablished(const QUrl &url, const mzChannelId &channel);
    void handleConnectionClosed(const QUrl &url, const mzChannelId &channel);
    void handleConnectionFailed(const QUrl &url, const mzChannelId &channel);

    // Routes the call to the target's thread or process. 0 when the call is
    // on its way (the caller then waits on it), 1 when it could not go.
    unsigned send(const mzObjectId &target, const mzComPtrT<mzIComCall> &call);

    // The calling thread's marshalling flags (mzComThreadFlag bits; other
    // bits are kept as given).
    void setThreadFlags(int flags);
    int threadFlags();
    // Registers the calling thread and returns the given thread's id, 0 when
    // that thread has not run here yet.
    quint64 registerThread(QThread *thread);
    // Makes the local end point exist and registers the calling thread.
    void prepareThread();

    // Cancels what is pending, stops the end points and the queues. The
    // component-model server's stop calls it.
    void shutdown();

private:
    mzComQueueManagerC();
    ~mzComQueueManagerC();
    Q_DISABLE_COPY(mzComQueueManagerC)

    friend class mzComQueueManagerCPrivate;
    friend class mzComQueueManagerShutdownC;
    mzComQueueManagerCPrivate *d;
};

// Makes marshalling usable from the calling thread: the queue manager, its
// local end point and the thread's registration.
void mzComEnsureMarshalling();
