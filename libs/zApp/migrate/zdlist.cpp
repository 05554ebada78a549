#include "zApp/migrate/zdlist.h"

// ---------------------------------------------------------------- zDListNode

zDListNode::~zDListNode()
{
    zRefAssign(prev, static_cast<zDListNode *>(nullptr));
    zRefAssign(next, static_cast<zDListNode *>(nullptr));
}

zDListNode *zDListNode::setNext(zDListNode *node)
{
    zRefAcquire(node);
    zDListNode *old = next;
    next = node;
    return old;
}

zDListNode *zDListNode::setPrev(zDListNode *node)
{
    zRefAcquire(node);
    zDListNode *old = prev;
    prev = node;
    return old;
}

void zDListNode::insertBefore(zDListNode *node)
{
    if (!node)
        return;
    zRefAssign(node->next, this);
    zRefAssign(node->prev, prev);
    zRefAssign(prev->next, node);
    zRefAssign(prev, node);
}

void zDListNode::remove()
{
    if (refCount != 2) {
        // An iterator or another holder stands on the node: unlink later.
        item = nullptr;
        removed = true;
        return;
    }
    // Held once more for the duration, so the relinking cannot free it.
    ++refCount;
    zDListNode *p = prev;
    zDListNode *n = next;
    zRefAssign(p->next, n);
    zRefAssign(n->prev, p);
    zRefAssign(prev, static_cast<zDListNode *>(nullptr));
    zRefAssign(next, static_cast<zDListNode *>(nullptr));
    zRefDrop(this);
}

// ------------------------------------------------------------------ zDblList

zDblList::zDblList()
{
    head = zRefAcquire(new zDListNode(nullptr));
    zRefAssign(head->next, head);
    zRefAssign(head->prev, head);
}

zDblList::~zDblList()
{
    clear();
    // With no iterator holding the sentinel, only the list and its own two
    // links count it; otherwise the last iterator frees it.
    if (head->refCount == 3) {
        zRefAssign(head->next, static_cast<zDListNode *>(nullptr));
        zRefAssign(head->prev, static_cast<zDListNode *>(nullptr));
    }
    zRefDrop(head);
}

void zDblList::addFirst(zDListNode *node)
{
    head->next->insertBefore(node);
}

void zDblList::append(zDListNode *node)
{
    head->insertBefore(node);
}

zDListNode *zDblList::firstLive() const
{
    for (zDListNode *n = head->next; n != head; n = n->next) {
        if (n->isLive())
            return n;
    }
    return nullptr;
}

void *zDblList::first() const
{
    zDListNode *n = firstLive();
    return n ? n->item : nullptr;
}

bool zDblList::isEmpty() const
{
    return firstLive() == nullptr;
}

void *zDblList::removeFirst()
{
    zDListNode *n = firstLive();
    if (!n)
        return nullptr;
    void *item = n->item;
    n->remove();
    return item;
}

void zDblList::clear()
{
    purge(head);
    while (zDListNode *n = firstLive())
        n->remove();
    purge(head);
}

void zDblList::purge(zDListNode *sentinel)
{
    zDListNode *n = sentinel->next;
    while (n && n != sentinel) {
        zDListNode *following = n->next;
        if (n->removed && n->refCount == 2)
            n->remove();
        n = following;
    }
}

// ---------------------------------------------------------------- zDListIter

zDListIter::zDListIter(const zDblList &list, bool backward) : backward(backward)
{
    zRefAssign(head, list.head);
    zRefAssign(current, list.head);
}

zDListIter::~zDListIter()
{
    zRefAssign(current, static_cast<zDListNode *>(nullptr));
    zDblList::purge(head);
    // The list is gone when only this iterator and the self-links remain.
    if (head->refCount == 3 && head->next == head) {
        zRefAssign(head->next, static_cast<zDListNode *>(nullptr));
        zRefAssign(head->prev, static_cast<zDListNode *>(nullptr));
    }
    zRefDrop(head);
}

void *zDListIter::next()
{
    if (!current)
        return nullptr;
    zDListNode *n = current;
    do {
        n = backward ? n->prev : n->next;
    } while (n != current && n->removed);
    if (n == current) {
        zRefAssign(current, static_cast<zDListNode *>(nullptr));
        return nullptr;
    }
    zRefAssign(current, n);
    return n->item; // null at the sentinel
}

void zDListIter::remove()
{
    if (!current || current == head || current->removed)
        return;
    zDListNode *target = current;
    // Step back to the previous live node (the sentinel is never removed),
    // so that the walk continues with the element after the removed one.
    zDListNode *p = backward ? target->next : target->prev;
    while (p->removed)
        p = backward ? p->next : p->prev;
    ++target->refCount; // keep it while the iterator lets go of it
    zRefAssign(current, p);
    --target->refCount;
    target->remove();
}

void zDListIter::insertBefore(zDListNode *node)
{
    if (current)
        current->insertBefore(node);
}
