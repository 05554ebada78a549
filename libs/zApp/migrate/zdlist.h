#pragma once
// Counted circular doubly linked lists that tolerate removal while iterators
// walk them: a notify handler may unregister itself or another node during
// dispatch. A node an iterator stands on is only marked removed and stays
// linked until no iterator holds it. The list stores untyped element pointers
// and never deletes its elements.

#include "zApp/migrate/zrefableobj.h"

class zDListNode : public zRefableObj
{
public:
    explicit zDListNode(void *item) : item(item) {}
    ~zDListNode() override;

    // Counted assignments; they hand back the previous neighbour with the
    // reference the field held, which the caller drops.
    zDListNode *setNext(zDListNode *node);
    zDListNode *setPrev(zDListNode *node);

    // Links node between this node's predecessor and this node.
    void insertBefore(zDListNode *node);
    // Unlinks and deletes the node when only its neighbours refer to it;
    // otherwise clears the item and marks the node removed.
    void remove();

    bool isLive() const { return !removed; }

    zDListNode *next = nullptr;
    zDListNode *prev = nullptr;
    bool removed = false;
    void *item = nullptr;
};

class zDblList
{
public:
    zDblList();
    virtual ~zDblList();
    zDblList(const zDblList &) = delete;
    zDblList &operator=(const zDblList &) = delete;

    void addFirst(zDListNode *node);
    void append(zDListNode *node);
    void *first() const;
    bool isEmpty() const;
    void *removeFirst();
    // Removes every element (the elements themselves are not deleted).
    void clear();

    zDListNode *sentinel() const { return head; }

private:
    friend class zDListIter;
    // Completes removals that were postponed while an iterator held a node.
    static void purge(zDListNode *sentinel);
    zDListNode *firstLive() const;

    zDListNode *head = nullptr;
};

class zDListIter
{
public:
    explicit zDListIter(const zDblList &list, bool backward = false);
    virtual ~zDListIter();
    zDListIter(const zDListIter &) = delete;
    zDListIter &operator=(const zDListIter &) = delete;

    // The next element, or null at the end of the walk; a further call starts
    // over from the first element.
    void *next();
    // Removes the element the iterator stands on; the next call of next()
    // continues with the element that followed it.
    void remove();
    void insertBefore(zDListNode *node);

private:
    zDListNode *head = nullptr;
    zDListNode *current = nullptr;
    bool backward = false;
};

template <class T>
class zTDListNode : public zDListNode
{
public:
    explicit zTDListNode(T *item) : zDListNode(item) {}
    T *element() const { return static_cast<T *>(item); }
};

template <class T>
class zTDList : public zDblList
{
public:
    using zDblList::addFirst;
    using zDblList::append;
    void addFirst(T *element) { zDblList::addFirst(new zTDListNode<T>(element)); }
    void append(T *element) { zDblList::append(new zTDListNode<T>(element)); }
    T *first() const { return static_cast<T *>(zDblList::first()); }
    T *removeFirst() { return static_cast<T *>(zDblList::removeFirst()); }
};

template <class T>
class zTDListIter : public zDListIter
{
public:
    explicit zTDListIter(const zTDList<T> &list, bool backward = false) : zDListIter(list, backward) {}
    T *next() { return static_cast<T *>(zDListIter::next()); }
};
