#pragma once
// A walk over a snapshot of a list of objects, handed out on the heap by the
// containers of the 2D database and by variable tables. The snapshot shares
// the container's list until either side changes, so creating an iterator is
// cheap and changes of the container during the walk do not disturb it.
//
//     ComponentIterator<VariableI> *it = table->variables();
//     while (componentIteratorNext(it))
//         use(componentIteratorCurrent(it));
//     componentIteratorDelete(it);

#include "TavoCore/qt/reference.h"

#include <QList>

template <class T>
class ComponentIterator : public PMemManager
{
public:
    explicit ComponentIterator(const QList<T *> &items) : m_items(items) {}
    ComponentIterator(const ComponentIterator &) = default;
    ComponentIterator &operator=(const ComponentIterator &) = default;

    // Moves to the next element; the first call moves to the first one.
    bool next()
    {
        if (m_position < m_items.size())
            ++m_position;
        return m_position < m_items.size();
    }
    // The element at the position; null before the first and after the last.
    T *current() const
    {
        return m_position >= 0 && m_position < m_items.size() ? m_items.at(m_position) : nullptr;
    }
    int count() const { return int(m_items.size()); }
    void reset() { m_position = -1; }
    const QList<T *> &items() const { return m_items; }

private:
    QList<T *> m_items;
    qsizetype m_position = -1;
};

template <class T>
inline bool componentIteratorNext(ComponentIterator<T> *iterator)
{
    return iterator && iterator->next();
}

template <class T>
inline T *componentIteratorCurrent(const ComponentIterator<T> *iterator)
{
    return iterator ? iterator->current() : nullptr;
}

template <class T>
inline int componentIteratorCount(const ComponentIterator<T> *iterator)
{
    return iterator ? iterator->count() : 0;
}

template <class T>
inline void componentIteratorReset(ComponentIterator<T> *iterator)
{
    if (iterator)
        iterator->reset();
}

template <class T>
inline void componentIteratorDelete(ComponentIterator<T> *iterator)
{
    delete iterator;
}
