#include "TavoCore/mzcom/mzComBase.h"
#include "TavoCore/mzcom/mzComString.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

struct mzITestThing : mzIUnknown {
    MZCOM_INTERFACE(mzITestThing)
    virtual int value() = 0;

protected:
    ~mzITestThing() = default;
};

struct Events {
    int beforeDelete = 0;
    int destroyed = 0;
};

class Counted : public mzComBaseC
{
public:
    explicit Counted(Events *e, bool touchInHook = false) : m_events(e), m_touch(touchInHook) {}
    ~Counted() override { ++m_events->destroyed; }
    void onBeforeDelete() override
    {
        EXPECT_EQ(m_events->destroyed, 0);
        ++m_events->beforeDelete;
        if (m_touch) {
            addRef();
            release();
        }
    }

private:
    Events *m_events;
    bool m_touch;
};

// An implementation aggregated by a controller.
class Thing : public mzComObjectT<mzITestThing>
{
public:
    int value() override { return 42; }
};

class Controller : public mzComBaseC
{
public:
    Controller() : m_agg(new mzComAggObject<Thing>(this)) { m_holder = m_agg; }
    unsigned queryInterface(const mzIIDS &id, mzComPtrC &out) override
    {
        if (id == mzITestThing::interfaceId())
            return m_agg->queryInterface(id, out);
        return mzComBaseC::queryInterface(id, out);
    }
    mzComAggObject<Thing> *m_agg;
    mzComPtrC m_holder;
};

class Dispatcher : public mzComDispatchBaseC
{
public:
    unsigned invokeByName(const mzComStringC &, unsigned, const mzComVariantArrayC &,
                          mzComVariantC &, mzComPtrT<mzIException> &) override
    {
        return 0;
    }
};

class Wrapped : public defMZCOMWrapperNewT<Wrapped, mzITestThing>
{
public:
    explicit Wrapped(int *destroyed) : m_destroyed(destroyed) {}
    ~Wrapped() override { ++*m_destroyed; }
    unsigned queryInterface(const mzIIDS &id, mzComPtrC &out) override { return answerQuery(id, out); }
    int value() override { return 7; }

private:
    int *m_destroyed;
};

} // namespace

TEST(mzComBase, LastReleaseRunsTheHookOnceThenDestroys)
{
    for (bool touch : {false, true}) {
        Events e;
        Counted *c = new Counted(&e, touch);
        EXPECT_EQ(c->addRef(), 1u);
        EXPECT_EQ(c->release(), 0u);
        EXPECT_EQ(e.beforeDelete, 1);
        EXPECT_EQ(e.destroyed, 1);
    }
}

TEST(mzComBase, QueryInterfaceAnswersOnlyUnknown)
{
    Events e;
    mzComPtrC obj(new Counted(&e));
    mzComPtrC out(obj);
    EXPECT_EQ(obj->queryInterface(mzIIDS("mzIDispatch"), out), 1u);
    EXPECT_EQ(out.get(), obj.get()); // left as it was
    mzComPtrC unk;
    EXPECT_EQ(obj->queryInterface(mzIIDS("MZIUNKNOWN"), unk), 0u);
    EXPECT_EQ(unk.get(), obj.get());
}

TEST(mzComBase, AggregateKeepsIdentityAndCountsOnTheController)
{
    {
        mzComPtrC controller(new Controller);
        Controller *ctl = static_cast<Controller *>(controller.get());
        mzComPtrT<mzITestThing> thing(controller);
        ASSERT_TRUE(thing);
        EXPECT_EQ(thing->value(), 42);
        EXPECT_EQ(ctl->refCount(), 2);
        EXPECT_EQ(ctl->m_agg->refCount(), 1); // only the controller holds the holder

        mzComPtrC identity;
        EXPECT_EQ(thing->queryInterface(mzIUnknown::interfaceId(), identity), 0u);
        EXPECT_EQ(identity.get(), controller.get());

        mzComPtrC none;
        EXPECT_EQ(thing->queryInterface(mzIIDS("mzINothing"), none), 1u);
        EXPECT_FALSE(none);

        EXPECT_FALSE(ctl->m_agg->inner()->setOuter(nullptr)); // first outer stays
        EXPECT_EQ(ctl->m_agg->inner()->outer(), static_cast<mzIUnknown *>(ctl));
    }
    // LeakSanitizer checks that the controller, holder and member are gone.
}

TEST(mzComBase, DispatchBaseClearsOutAndAnswersDispatch)
{
    mzComPtrC obj(static_cast<Dispatcher *>(new Dispatcher)->unknownInterface());
    mzComPtrT<mzIDispatch> disp(obj);
    ASSERT_TRUE(disp);
    mzComPtrC out(obj);
    EXPECT_EQ(disp->queryInterface(mzIIDS("mzINothing"), out), 1u);
    EXPECT_FALSE(out);
}

TEST(mzComBase, WrapperIsDestroyedByItsLastRelease)
{
    int destroyed = 0;
    {
        mzComPtrT<mzITestThing> w(new Wrapped(&destroyed));
        mzComPtrC unk(w);
        EXPECT_TRUE(unk);
        mzComPtrC other;
        EXPECT_EQ(w->queryInterface(mzIIDS("mzIDispatch"), other), 1u);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(mzComPtr, SelfAssignmentKeepsCountsAndRacingAssignmentsBalance)
{
    Events e1, e2;
    Counted *a = new Counted(&e1);
    Counted *b = new Counted(&e2);
    mzComPtrC keepA(static_cast<mzIUnknown *>(a)), keepB(static_cast<mzIUnknown *>(b));
    {
        mzComPtrC p(keepA);
        p = p;
        p = static_cast<mzIUnknown *>(a);
        EXPECT_EQ(a->refCount(), 2);
    }
    EXPECT_EQ(a->refCount(), 1);

    mzComPtrC slot;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i)
                slot = (t % 2) ? keepA : keepB;
        });
    for (auto &t : threads)
        t.join();
    ASSERT_TRUE(slot);
    EXPECT_EQ(a->refCount() + b->refCount(), 3);
    slot.clear();
    EXPECT_EQ(a->refCount(), 1);
    EXPECT_EQ(b->refCount(), 1);
}
