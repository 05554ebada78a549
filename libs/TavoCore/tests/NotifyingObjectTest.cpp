#include "TavoCore/qt/reference.h"

#include "TavoCore/mzcom/mzComLog.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

namespace {

struct Received {
    NotifyingObject *sender;
    void *cookie;
    bool dying;
};

class Recorder : public ReferingObject
{
public:
    void receive(NotificationEvent *event, void *cookie) override
    {
        log.push_back({event->sender(), cookie, dynamic_cast<NotificationEventDying *>(event) != nullptr});
        if (onReceive)
            onReceive(event, cookie);
    }
    std::vector<Received> log;
    std::function<void(NotificationEvent *, void *)> onReceive;
};

int g_notifiersAlive = 0;

class Subject : public NotifyingObject
{
public:
    Subject() { ++g_notifiersAlive; }
    ~Subject() override { --g_notifiersAlive; }
    void changed()
    {
        NotificationEventInvalidated event(this);
        notify(&event);
    }
};

// Watches a subject through a handle, as model objects do.
class Watcher : public CommunicatingObject
{
public:
    Watcher() { target.setOwner(this); }
    void receive(NotificationEvent *event, void *cookie) override
    {
        EXPECT_EQ(cookie, &target);
        ++events;
        if (dynamic_cast<NotificationEventDying *>(event))
            ++dying;
    }
    notifyHandle<Subject> target;
    int events = 0;
    int dying = 0;
};

int c1, c2;

} // namespace

TEST(NotifyingObject, ReceiversAreKeptOncePerCookie)
{
    Subject *s = new Subject;
    Recorder r;
    s->addReceiver(&r, &c1);
    s->addReceiver(&r, &c1);
    EXPECT_EQ(s->receiverCount(), 1);
    s->addReceiver(&r, &c2);
    s->addReceiver(nullptr, &c1);
    EXPECT_EQ(s->receiverCount(), 2);
    Recorder other;
    s->addReceiver(&other, &c1);
    EXPECT_EQ(s->receivers(), (QList<ReferingObject *>{&r, &r, &other}));
    s->removeReceiverAll(&other);

    s->changed();
    ASSERT_EQ(r.log.size(), 2u);
    EXPECT_EQ(r.log[0].cookie, &c1);
    EXPECT_EQ(r.log[1].cookie, &c2);
    EXPECT_EQ(r.log[0].sender, s);

    s->removeReceiver(&r, &c2);
    EXPECT_EQ(s->receiverCount(), 1);
    s->addReceiver(&r, &c2);
    s->removeReceiverAll(&r);
    EXPECT_EQ(s->receiverCount(), 0);
    EXPECT_TRUE(s->Destroy());
}

TEST(NotifyingObject, BlockingNestsPerThreadButNotForDying)
{
    Subject *s = new Subject;
    Recorder r;
    s->addReceiver(&r, nullptr);

    notifyBlock();
    notifyBlock();
    notifyUnblock();
    s->changed();
    EXPECT_TRUE(r.log.empty());

    // Another thread is not blocked.
    std::thread([s] { s->changed(); }).join();
    EXPECT_EQ(r.log.size(), 1u);

    notifyUnblock();
    s->changed();
    EXPECT_EQ(r.log.size(), 2u);

    notifyBlock();
    EXPECT_TRUE(s->Destroy());
    notifyUnblock();
    ASSERT_EQ(r.log.size(), 3u);
    EXPECT_TRUE(r.log.back().dying);
}

TEST(NotifyingObject, DestroyOfAReferencedObjectSendsNothing)
{
    Subject *s = new Subject;
    Recorder r;
    s->addReceiver(&r, nullptr);
    s->addReference();
    EXPECT_FALSE(s->Destroy());
    EXPECT_TRUE(r.log.empty());
    EXPECT_EQ(s->receiverCount(), 1);
    s->releaseReference();
    EXPECT_TRUE(s->Destroy());
    EXPECT_EQ(g_notifiersAlive, 0);
}

TEST(NotifyingObject, ReceiverTakingAReferenceWhileDyingKeepsTheObject)
{
    Subject *s = new Subject;
    Recorder r;
    r.onReceive = [](NotificationEvent *e, void *) { e->sender()->addReference(); };
    s->addReceiver(&r, nullptr);
    EXPECT_FALSE(s->Destroy());
    EXPECT_EQ(r.log.size(), 1u);
    EXPECT_EQ(s->receiverCount(), 0) << "the receivers are dropped either way";
    EXPECT_EQ(g_notifiersAlive, 1);
    s->releaseReference();
    EXPECT_TRUE(s->Destroy());
    EXPECT_EQ(r.log.size(), 1u);
}

TEST(NotifyingObject, ChangesDuringDeliveryTakeEffectWithTheNextEvent)
{
    Subject *s = new Subject;
    Recorder leaving, joining;
    leaving.onReceive = [&](NotificationEvent *, void *) {
        s->removeReceiver(&leaving, nullptr);
        s->addReceiver(&joining, nullptr);
    };
    s->addReceiver(&leaving, nullptr);
    s->changed();
    EXPECT_EQ(leaving.log.size(), 1u);
    EXPECT_TRUE(joining.log.empty());
    s->changed();
    EXPECT_EQ(leaving.log.size(), 1u);
    EXPECT_EQ(joining.log.size(), 1u);
    EXPECT_TRUE(s->Destroy());
}

TEST(NotifyingObject, ManyReceiversRegisterAndLeaveInOrder)
{
    Subject *s = new Subject;
    std::vector<Recorder> receivers(20000);
    for (Recorder &r : receivers)
        s->addReceiver(&r, nullptr);
    for (size_t i = 0; i < receivers.size(); i += 2)
        s->removeReceiver(&receivers[i], nullptr);
    EXPECT_EQ(s->receiverCount(), 10000);
    s->changed();
    EXPECT_TRUE(receivers[0].log.empty());
    EXPECT_EQ(receivers[1].log.size(), 1u);
    EXPECT_TRUE(s->Destroy());
    EXPECT_EQ(receivers.back().log.size(), 2u);
}

TEST(notifyHandle, RegistersItsOwnerWithEachTarget)
{
    Subject *a = new Subject;
    Subject *b = new Subject;
    {
        Watcher w;
        w.target = a;
        EXPECT_EQ(a->referenceCount(), 1);
        a->changed();
        EXPECT_EQ(w.events, 1);

        // The same target again keeps the registration.
        w.target = a;
        a->changed();
        EXPECT_EQ(w.events, 2);
        EXPECT_EQ(a->referenceCount(), 1);

        b->addReference(); // kept alive by the test
        w.target = b;
        EXPECT_EQ(g_notifiersAlive, 1) << "the last handle on a destroyed it";
        b->changed();
        EXPECT_EQ(w.events, 3);
        EXPECT_EQ(b->receiverCount(), 1);
    }
    EXPECT_EQ(b->receiverCount(), 0) << "the handle's destruction unregisters";
    EXPECT_EQ(b->referenceCount(), 1);
    b->releaseReference();
    EXPECT_TRUE(b->Destroy());
}

TEST(notifyHandle, WithoutOwnerHoldsButRegistersNothing)
{
    Subject *s = new Subject;
    notifyHandle<Subject> h(s);
    EXPECT_EQ(s->referenceCount(), 1);
    EXPECT_EQ(s->receiverCount(), 0);
    notifyHandle<Subject> copy = h;
    EXPECT_EQ(s->referenceCount(), 2);
    Recorder owner;
    EXPECT_TRUE(copy.setOwner(&owner));
    EXPECT_FALSE(copy.setOwner(nullptr)) << "a set owner is never replaced";
    copy = nullptr;
    h.reset();
    EXPECT_EQ(g_notifiersAlive, 0);
}

TEST(notifyHandle, WatchersLearnOfTheirTargetsDeath)
{
    Subject *s = new Subject;
    Watcher w;
    Recorder plain;
    s->addReceiver(&plain, nullptr);
    w.target = s;
    w.target.reset(); // releases the last reference: the dying event goes to the rest
    EXPECT_EQ(w.dying, 0) << "the handle's owner is unregistered before the release";
    ASSERT_EQ(plain.log.size(), 1u);
    EXPECT_TRUE(plain.log[0].dying);
}

namespace {
// Sets the reference category's level for the life of the guard.
class ReferenceLogLevel
{
public:
    explicit ReferenceLogLevel(int32_t level)
    {
        notifyGlobal::isActive(); // registers the record
        m_saved = notifyGlobal::logCategory()->cachedLevel;
        notifyGlobal::logCategory()->cachedLevel = level;
    }
    ~ReferenceLogLevel() { notifyGlobal::logCategory()->cachedLevel = m_saved; }

private:
    int32_t m_saved;
};
} // namespace

TEST(notifyGlobal, OffUnlessTheReferenceCategoryLogsDebug)
{
    EXPECT_FALSE(notifyGlobal::isActive()) << "this library's log service switches categories off";
    Subject *s = new Subject;
    Recorder *r = new Recorder;
    s->addReceiver(r, nullptr);
    delete r;
    EXPECT_EQ(s->receiverCount(), 1) << "nobody watches for dying receivers";
    s->removeReceiverAll(r); // compares the address only
    EXPECT_TRUE(s->Destroy());
}

TEST(notifyGlobal, DyingReceiverIsRemovedFromItsNotifiers)
{
    ReferenceLogLevel debug(mzComLogDebug);
    ASSERT_TRUE(notifyGlobal::isActive());
    Subject *s = new Subject;
    {
        Recorder r;
        s->addReceiver(&r, &c1);
        s->addReceiver(&r, &c2);
        EXPECT_EQ(s->receiverCount(), 2);
    }
    EXPECT_EQ(s->receiverCount(), 0);
    s->changed(); // would call the dead receiver otherwise
    EXPECT_TRUE(s->Destroy());

    // A communicating object's receiver part is checked as it dies too.
    Subject *watched = new Subject;
    watched->addReference();
    {
        CommunicatingObject w;
        watched->addReceiver(&w, &c1);
        Subject *other = new Subject;
        other->addReceiver(&w, nullptr);
        EXPECT_TRUE(other->Destroy());
    }
    EXPECT_EQ(watched->receiverCount(), 0);
    watched->releaseReference();
    EXPECT_TRUE(watched->Destroy());
}

TEST(notifyGlobal, ObjectRegisteredAtDebugLeavesTheRegistryAtAnyLevel)
{
    Subject *s;
    {
        ReferenceLogLevel debug(mzComLogDebug);
        s = new Subject;
    }
    EXPECT_TRUE(s->Destroy()); // registry off now, but s must leave it
    ReferenceLogLevel debug(mzComLogDebug);
    Recorder r; // its death walks the registry, which must not hold s
}

TEST(CopyTableC, MapsSourcesToCopies)
{
    CopyTableC table;
    int source = 0, copy = 0, other = 0;
    EXPECT_FALSE(table.contains(&source));
    EXPECT_EQ(table.copyOrSelf(&source), &source);
    // Asking for an unknown copy enters the source with a null copy.
    EXPECT_EQ(table.copyOf(&source), nullptr);
    EXPECT_TRUE(table.contains(&source));
    EXPECT_EQ(table.copyOrSelf(&source), nullptr);

    table.setCopy(&source, &copy);
    table.setCopy(&other, &other);
    EXPECT_EQ(table.copyOfT(&source), &copy);
    EXPECT_EQ(table.copyOrSelfT(&source), &copy);
    EXPECT_EQ(table.size(), 2);

    CopyTableI &iface = table;
    iface.setCopy(&source, &other);
    EXPECT_EQ(iface.copyOf(&source), &other);
}
