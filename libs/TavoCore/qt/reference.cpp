#include "TavoCore/qt/reference.h"

#include <cstdlib>

// ---------------------------------------------------------------------------
// PMemManager

void *PMemManager::operator new(std::size_t size)
{
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void *PMemManager::operator new[](std::size_t size)
{
    return operator new(size);
}

void *PMemManager::operator new(std::size_t size, std::align_val_t align)
{
    const std::size_t a = static_cast<std::size_t>(align);
    // aligned_alloc wants a multiple of the alignment.
    const std::size_t rounded = (size + a - 1) / a * a;
    if (void *p = std::aligned_alloc(a, rounded ? rounded : a))
        return p;
    throw std::bad_alloc();
}

void *PMemManager::operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    return std::malloc(size ? size : 1);
}

void PMemManager::operator delete(void *p) noexcept
{
    std::free(p);
}

void PMemManager::operator delete[](void *p) noexcept
{
    std::free(p);
}

void PMemManager::operator delete(void *p, std::align_val_t) noexcept
{
    std::free(p);
}

void PMemManager::operator delete(void *p, const std::nothrow_t &) noexcept
{
    std::free(p);
}

// ---------------------------------------------------------------------------
// PRefObject

bool PRefObject::deref()
{
    if (mzAtomicAdd(&m_count, -1) != 0)
        return false;
    delete this;
    return true;
}

// ---------------------------------------------------------------------------
// PWeakableObject

PWeakableObject::PWeakableObject()
{
    m_weakState.assign(new PWeakStateC(this));
}

PWeakableObject::PWeakableObject(const PWeakableObject &other) : PRefObject(other)
{
    m_weakState.assign(new PWeakStateC(this));
}

PWeakableObject::~PWeakableObject()
{
    cutWeakState();
}

void PWeakableObject::cutWeakState()
{
    PWeakStateC *state = m_weakState.data();
    if (!state)
        return;
    PWriteSpinLocker guard(&state->lock);
    state->object = nullptr;
}

bool PWeakableObject::deref()
{
    if (mzAtomicAdd(&m_count, -1) != 0)
        return false;
    cutWeakState();
    delete this;
    return true;
}

bool PWeakableObject::refIfAlive()
{
    for (;;) {
        const int32_t count = mzAtomicLoad(&m_count);
        if (count <= 0)
            return false;
        if (mzAtomicCas32(&m_count, count, count + 1))
            return true;
    }
}

// ---------------------------------------------------------------------------
// ReferencableObject

bool ReferencableObject::Destroy()
{
    // One swap from 0 to -1 rather than a decrement that is undone on
    // failure: a transient decrement of a count of 1 by one refused Destroy()
    // would let a concurrent one see zero and delete a referenced object.
    // While the deletion runs the count stays at -1, so a concurrent
    // Destroy() leaves the object alone.
    if (!mzAtomicCas32(&m_refCount, 0, -1))
        return false;
    delete this;
    return true;
}
