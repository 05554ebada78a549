#pragma once
// The counted base of the framework's value objects (fonts, sizers, list
// nodes). There is no increment operation: a holder raises refCount itself
// and lowers it before release(), which deletes the object once nobody holds
// it. An object nobody ever counted is deleted by its first release.

class zRefableObj
{
public:
    zRefableObj() = default;
    zRefableObj(const zRefableObj &) = delete;
    zRefableObj &operator=(const zRefableObj &) = delete;
    virtual ~zRefableObj() = default;

    // True when the object was deleted.
    virtual bool release()
    {
        if (refCount > 0)
            return false;
        delete this;
        return true;
    }

    int refCount = 0;
};

// Takes one reference.
template <class T>
inline T *zRefAcquire(T *object)
{
    if (object)
        ++object->refCount;
    return object;
}

// Drops one reference; true when that deleted the object.
template <class T>
inline bool zRefDrop(T *object)
{
    if (!object)
        return false;
    --object->refCount;
    return object->release();
}

// Counted assignment of a field: the new object is counted first, then the
// old one dropped, so assigning the held object again is harmless.
template <class T>
inline void zRefAssign(T *&field, T *object)
{
    zRefAcquire(object);
    T *old = field;
    field = object;
    zRefDrop(old);
}
