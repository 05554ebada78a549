#include "TavoCore/qt/reference.h"

#include "runThreads.h"

#include <gtest/gtest.h>

#include <QList>

#include <atomic>
#include <thread>
#include <vector>

namespace {

std::atomic<int> g_alive{0};

struct Counted : PRefObject {
    Counted() { ++g_alive; }
    ~Counted() override { --g_alive; }
    int value = 0;
};

struct Weakable : PWeakableObject {
    Weakable() { ++g_alive; }
    ~Weakable() override { --g_alive; }
};

struct Referencable : ReferencableObject {
    Referencable() { ++g_alive; }
    ~Referencable() override { --g_alive; }
};

class ReferenceTest : public ::testing::Test
{
protected:
    void SetUp() override { g_alive = 0; }
    void TearDown() override { EXPECT_EQ(g_alive, 0) << "objects leaked"; }
};

} // namespace

TEST_F(ReferenceTest, RefPtrDeletesAtZero)
{
    Counted *obj = new Counted;
    {
        PRefPtr<Counted> a(obj);
        EXPECT_EQ(obj->refCount(), 1);
        PRefPtr<Counted> b = a;
        EXPECT_EQ(obj->refCount(), 2);
        // The pointer it already holds: no count changes.
        EXPECT_FALSE(b.assign(obj));
        EXPECT_EQ(obj->refCount(), 2);
        PRefPtr<Counted> c(std::move(b));
        EXPECT_TRUE(b.isNull());
        EXPECT_EQ(obj->refCount(), 2);
        EXPECT_FALSE(a.assign(nullptr));
        EXPECT_EQ(g_alive, 1);
        // The release that reaches zero deletes and reports it.
        EXPECT_TRUE(c.assign(nullptr));
        EXPECT_EQ(g_alive, 0);
    }

    PRefPtr<Counted> x(new Counted), y(x);
    y = std::move(x); // both held it: one reference must go
    EXPECT_EQ(y->refCount(), 1);
}

TEST_F(ReferenceTest, DerefOfAnUnreferencedObjectDoesNotDelete)
{
    Counted *obj = new Counted;
    EXPECT_FALSE(obj->deref());
    EXPECT_EQ(obj->refCount(), -1);
    EXPECT_EQ(g_alive, 1);
    delete obj;
}

TEST_F(ReferenceTest, ConcurrentAssignmentsKeepCountsBalanced)
{
    std::vector<Counted *> objects;
    for (int i = 0; i < 8; ++i)
        objects.push_back(new Counted);
    std::vector<PRefPtr<Counted>> keep(objects.begin(), objects.end());

    PRefPtr<Counted> shared;
    runThreads(8, [&](int id) {
        for (int i = 0; i < 5000; ++i) {
            shared = objects[(id + i) % objects.size()];
            PRefPtr<Counted> local = keep[id];
        }
    });
    ASSERT_FALSE(shared.isNull());
    for (Counted *obj : objects)
        EXPECT_EQ(obj->refCount(), obj == shared.data() ? 2 : 1);
    keep.clear();
    shared.reset();
}

TEST_F(ReferenceTest, WeakPointerNeverReachesAGoneObject)
{
    PWeakPtr<Weakable> weak;
    weak.assign(nullptr); // on an empty weak pointer: nothing
    EXPECT_TRUE(weak.isEmpty());
    EXPECT_TRUE(weak.toStrong().isNull());

    PRefPtr<Weakable> strong(new Weakable);
    weak = strong;
    PWeakPtr<Weakable> other(weak);
    PWeakStateC *state = strong->weakState();
    EXPECT_EQ(state->refCount(), 3); // the object and two weak pointers

    PRefPtr<Weakable> again = weak.toStrong();
    EXPECT_EQ(again, strong);
    EXPECT_EQ(strong->refCount(), 2);
    again.reset();

    strong.reset();
    EXPECT_EQ(g_alive, 0) << "weak pointers must not keep the object alive";
    EXPECT_TRUE(weak.toStrong().isNull());
    EXPECT_EQ(state->refCount(), 2); // the state lives on for the weak pointers
    other.reset();
    weak.reset(); // frees the state (the leak check would complain otherwise)
}

TEST_F(ReferenceTest, DirectlyDeletedObjectCutsItsWeakPointersOff)
{
    Weakable *obj = new Weakable;
    PWeakPtr<Weakable> weak(obj);
    delete obj;
    EXPECT_TRUE(weak.toStrong().isNull());
}

TEST_F(ReferenceTest, ToStrongDoesNotResurrectAnObjectBeingReleased)
{
    // A never-referenced object has count zero: it is not handed out.
    Weakable *fresh = new Weakable;
    PWeakPtr<Weakable> freshWeak(fresh);
    EXPECT_TRUE(freshWeak.toStrong().isNull());
    delete fresh;

    for (int round = 0; round < 200; ++round) {
        PRefPtr<Weakable> strong(new Weakable);
        PWeakPtr<Weakable> weak(strong);
        std::atomic<bool> go{false};
        std::thread reader([&] {
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < 50; ++i) {
                PRefPtr<Weakable> p = weak.toStrong();
                if (p) {
                    EXPECT_GT(p->refCount(), 0);
                }
            }
        });
        go = true;
        strong.reset();
        reader.join();
        EXPECT_TRUE(weak.toStrong().isNull());
    }
}

TEST_F(ReferenceTest, ReferencableObjectGoesOnlyThroughDestroy)
{
    Referencable *obj = new Referencable;
    EXPECT_EQ(obj->addReference(), 1);
    EXPECT_EQ(obj->addReference(), 2);
    EXPECT_FALSE(obj->Destroy());
    EXPECT_EQ(obj->referenceCount(), 2);
    EXPECT_EQ(obj->releaseReference(), 1);
    EXPECT_EQ(obj->releaseReference(), 0);
    EXPECT_EQ(g_alive, 1) << "releasing never deletes";
    EXPECT_TRUE(obj->Destroy());
    EXPECT_EQ(g_alive, 0);
}

TEST_F(ReferenceTest, RefHandleDestroysWithTheLastHandle)
{
    Referencable *obj = new Referencable;
    {
        refHandle<Referencable> a(obj);
        refHandle<Referencable> b = a;
        EXPECT_EQ(obj->referenceCount(), 2);
        // Reassigning the held pointer takes and drops a reference; the
        // handle's Destroy() is refused as the handle itself still holds it.
        b = obj;
        EXPECT_EQ(obj->referenceCount(), 2);
        b.reset();
        EXPECT_EQ(g_alive, 1);
    }
    EXPECT_EQ(g_alive, 0) << "the last handle's Destroy() finds the count zero";

    refHandle<Referencable> x(new Referencable), y(x);
    y = std::move(x);
    EXPECT_EQ(y->referenceCount(), 1);
}

TEST_F(ReferenceTest, ConcurrentHandlesDeleteExactlyOnce)
{
    for (int round = 0; round < 50; ++round) {
        refHandle<Referencable> root(new Referencable);
        refHandle<Referencable> shared;
        runThreads(6, [&](int) {
            for (int i = 0; i < 200; ++i) {
                refHandle<Referencable> copy = root;
                shared = copy;
                shared = nullptr;
            }
        });
        EXPECT_EQ(root->referenceCount(), 1);
        root.reset();
        EXPECT_EQ(g_alive, 0);
    }
}

namespace {
struct alignas(64) Aligned : PMemManager {
    char bytes[64];
};
struct Plain : PMemManager {
    Plain(int v = 0) : value(v) {}
    int value;
};
} // namespace

TEST(PMemManager, AllocatesAlignedAndInPlace)
{
    Aligned *a = new Aligned;
    EXPECT_EQ(reinterpret_cast<quintptr>(a) % 64, 0u);
    delete a;

    QList<Plain> list;
    for (int i = 0; i < 100; ++i)
        list.append(Plain(i));
    EXPECT_EQ(list.at(99).value, 99);
    delete[] new Plain[3];
}
