#pragma once
// Topic-based publish/subscribe between objects of this process and of the
// processes that the component model's channels connect.
//
// A PubSub subscribes to topics (plain texts, compared exactly), publishes
// messages (arrays of variants) to a topic or to one object, and receives
// messages and the connections and disconnections of peer processes. Local
// delivery is a direct call on the publisher's thread; a peer process gets
// one one-way call on the interface id "IPubSub" per message, and fans it out
// to its own subscribers. Every operation may be called from any thread.

#include "TavoCore/mzcom/marshal/mzChannelId.h"
#include "TavoCore/mzcom/mzComVariantArray.h"

#include <QObject>

class PubSubPrivate;

class PubSub : public QObject
{
    Q_OBJECT
public:
    // Enters the object into the process's tables with no topics.
    PubSub();
    // Unsubscribes every topic of the object and leaves the tables.
    ~PubSub() override;

    // This object's address in this process on this machine; the sender id
    // that receivers get, and the target that answers exactly this object.
    mzObjectId objectId() const;

signals:
    void onConnect(const mzChannelId &peer, const QString &name);
    void onDisconnect(const mzChannelId &peer, const QString &name);
    void onMessage(const QString &topic, const mzComVariantArrayC &message, const mzObjectId &sender);
    // Declared for receivers that want one kind of payload; the service
    // delivers every message as an array.
    void onMessage(const QString &topic, const QString &message, const mzObjectId &sender);
    void onMessage(const QString &topic, const QByteArray &message, const mzObjectId &sender);

public slots:
    void subscribe(const QString &topic);
    void unsubscribe(const QString &topic);
    void send(const QString &topic, const QString &text);
    void send(const QString &topic, const QByteArray &bytes);
    void replyTo(const mzObjectId &target, const QString &topic, const QString &text);
    void replyTo(const mzObjectId &target, const QString &topic, const QByteArray &bytes);
    void publish(const QString &topic, const mzComVariantArrayC &message);
    void publishTo(const mzObjectId &target, const QString &topic, const mzComVariantArrayC &message);
    void publish(const QString &topic, const mzComVariantC &value);
    void publishTo(const mzObjectId &target, const QString &topic, const mzComVariantC &value);

protected:
    // The service delivers every event through these. The default emits the
    // matching signal; an override receives the event in its place.
    virtual void deliverConnect(const mzChannelId &peer, const QString &name);
    virtual void deliverDisconnect(const mzChannelId &peer, const QString &name);
    virtual void deliverMessage(const QString &topic, const mzComVariantArrayC &message, const mzObjectId &sender);

    // Leaves the tables (unsubscribing every topic) and waits until
    // deliveries running on other threads have returned. A subclass whose
    // overrides use its own members calls it first in its destructor; later
    // calls do nothing.
    void detachFromBus();

private:
    friend class PubSubPrivate;
    friend class PubSubState;
    friend class PubSubInterceptor;
    Q_DISABLE_COPY(PubSub)
    PubSubPrivate *d;
};
