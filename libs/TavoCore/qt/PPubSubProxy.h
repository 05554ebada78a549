#pragma once
// The script classes of publish/subscribe: "qrvtools.PubSub" (a PubSub that
// scripts call and whose events run script handlers), "qrvtools.objectid"
// (the sender of a message, the target of a reply) and "qrvtools.channelid"
// (a connected peer process).

#include "TavoCore/mzcom/proxy/prxQVariantBaseC.h"
#include "TavoCore/qt/PPubSub.h"

class prxPubSub : public proxyObjectC, public PubSub
{
public:
    prxPubSub() = default;
    ~prxPubSub() override;

    const proxyClassInfoS *classTable() const override { return &s_classInfo; }
    static proxyObjectC *create() { return new prxPubSub; }
    static const proxyClassInfoS s_classInfo;

protected:
    // The events go to the script handlers bound with "connect", in place
    // of the signals: "onConnect" and "onDisconnect" (peer, name) and
    // "onMessage" (topic, the single element of a one-element message or the
    // whole array, sender).
    void deliverConnect(const mzChannelId &peer, const QString &name) override;
    void deliverDisconnect(const mzChannelId &peer, const QString &name) override;
    void deliverMessage(const QString &topic, const mzComVariantArrayC &message, const mzObjectId &sender) override;
};

// The members read the id from the wrapped value each time; a value that
// holds no id reads as the all-zero id.
class prxChannelId : public prxQVariantBaseC
{
public:
    using prxQVariantBaseC::prxQVariantBaseC;
    const proxyClassInfoS *classTable() const override { return &s_classInfo; }
    static proxyObjectC *create() { return new prxChannelId; }
    static const proxyClassInfoS s_classInfo;
    mzChannelId id() const { return mzChannelIdFromVariant(value()); }
};

class prxObjectId : public prxQVariantBaseC
{
public:
    using prxQVariantBaseC::prxQVariantBaseC;
    const proxyClassInfoS *classTable() const override { return &s_classInfo; }
    static proxyObjectC *create() { return new prxObjectId; }
    static const proxyClassInfoS s_classInfo;
    mzObjectId id() const { return mzObjectIdFromVariant(value()); }
};
