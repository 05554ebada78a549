#include "zApp/migrate/zdlist.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> walk(const zTDList<int> &list, bool backward = false)
{
    std::vector<int> out;
    zTDListIter<int> it(list, backward);
    while (int *v = it.next())
        out.push_back(*v);
    return out;
}

} // namespace

TEST(zDblList, AddFirstAndAppendOrder)
{
    int a = 1, b = 2, c = 3;
    zTDList<int> list;
    EXPECT_TRUE(list.isEmpty());
    list.addFirst(&a);
    list.addFirst(&b);
    list.append(&c);
    EXPECT_EQ(walk(list), (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(walk(list, true), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(*list.first(), 2);
    EXPECT_EQ(*list.removeFirst(), 2);
    EXPECT_EQ(walk(list), (std::vector<int>{1, 3}));
    list.clear();
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(list.removeFirst(), nullptr);
}

TEST(zDblList, EmptyListIteratorEndsAtOnce)
{
    zTDList<int> list;
    zTDListIter<int> it(list);
    EXPECT_EQ(it.next(), nullptr);
    EXPECT_EQ(it.next(), nullptr);
}

TEST(zDblList, IteratorRemoveContinuesWithFollowingElement)
{
    int v[4] = {10, 20, 30, 40};
    zTDList<int> list;
    for (int &x : v)
        list.append(&x);
    {
        zTDListIter<int> it(list);
        EXPECT_EQ(*it.next(), 10);
        EXPECT_EQ(*it.next(), 20);
        it.remove();
        EXPECT_EQ(*it.next(), 30);
        it.remove();
        EXPECT_EQ(*it.next(), 40);
        EXPECT_EQ(it.next(), nullptr);
        // After the end, a further call starts over.
        EXPECT_EQ(*it.next(), 10);
    }
    EXPECT_EQ(walk(list), (std::vector<int>{10, 40}));
}

TEST(zDblList, RemovalUnderAnotherIteratorIsPostponed)
{
    int v[3] = {1, 2, 3};
    zTDList<int> list;
    for (int &x : v)
        list.append(&x);
    zTDListIter<int> outer(list);
    EXPECT_EQ(*outer.next(), 1);
    EXPECT_EQ(*outer.next(), 2);
    {
        // Remove the element the outer iterator stands on through another one.
        zTDListIter<int> inner(list);
        inner.next();
        inner.next();
        inner.remove();
    }
    // Never yielded again, and the outer walk goes on behind it.
    EXPECT_EQ(*outer.next(), 3);
    EXPECT_EQ(outer.next(), nullptr);
    EXPECT_EQ(walk(list), (std::vector<int>{1, 3}));
}

TEST(zDblList, ListMayDieBeforeItsIterator)
{
    int a = 5, b = 6;
    auto *list = new zTDList<int>;
    list->append(&a);
    list->append(&b);
    zTDListIter<int> it(*list);
    EXPECT_EQ(*it.next(), 5);
    delete list; // the iterator keeps the sentinel; ASan checks the rest
    EXPECT_EQ(it.next(), nullptr);
}

namespace {

struct CountedNode : zTDListNode<int> {
    CountedNode(int *item, int *alive) : zTDListNode<int>(item), alive(alive) { ++*alive; }
    ~CountedNode() override { --*alive; }
    int *alive;
};

} // namespace

TEST(zDblList, HeldNodeIsDeletedWhenTheLastHolderGoes)
{
    int v[3] = {1, 2, 3};
    int alive = 0;
    zTDList<int> list;
    for (int &x : v)
        list.append(new CountedNode(&x, &alive));
    ASSERT_EQ(alive, 3);

    auto *first = new zTDListIter<int>(list);
    auto *second = new zTDListIter<int>(list);
    first->next();
    first->next();
    second->next();
    second->next(); // both stand on 2
    first->remove();
    EXPECT_EQ(alive, 3); // the second iterator still holds it
    EXPECT_EQ(walk(list), (std::vector<int>{1, 3}));

    delete first;
    EXPECT_EQ(alive, 3);
    EXPECT_EQ(*second->next(), 3);
    EXPECT_EQ(alive, 3); // unlinked by the last iterator's end
    delete second;
    EXPECT_EQ(alive, 2);

    list.clear();
    EXPECT_EQ(alive, 0);
}
