#pragma once
// The object bases of the component model: mzComBaseC (reference counting,
// aggregation by an outer object, the delete hook), mzComDispatchBaseC (the
// same plus mzIDispatch), the light single-interface base defMZCOMWrapperNewT
// and the aggregation holder mzComAggObject.

#include "TavoCore/mzcom/mzComPtr.h"
#include "TavoCore/qt/reference.h"

class mzComStringC;
class mzComVariantC;
class mzComVariantArrayC;
struct mzIException;

// Call kinds of invokeByName.
enum mzComCallKind : unsigned {
    mzComCallMethod = 1,
    mzComCallGet = 2,
    mzComCallPut = 4,
};

// Late-bound calls by member name; the empty name is the default member.
struct mzIDispatch : mzIUnknown {
    MZCOM_INTERFACE(mzIDispatch)
    virtual unsigned invokeByName(const mzComStringC &name, unsigned callKind,
                                  const mzComVariantArrayC &arguments, mzComVariantC &result,
                                  mzComPtrT<mzIException> &exception) = 0;

protected:
    ~mzIDispatch() = default;
};

class mzComBaseC : public mzIUnknown, public mzComRefObjectC, public PMemManager
{
public:
    mzComBaseC() = default;
    virtual ~mzComBaseC();

    unsigned queryInterface(const mzIIDS &id, mzComPtrC &out) override;
    unsigned addRef() override;
    unsigned release() override;
    // Called once just before the last release destroys the object, while it
    // is still whole.
    virtual void onBeforeDelete();

    // Sets the controlling object once; a second call keeps the first.
    bool setOuter(mzIUnknown *outer);
    // The outer object when set, else the object itself.
    mzIUnknown *getControllingUnknown();
    mzIUnknown *outer() const { return __atomic_load_n(&m_outer, __ATOMIC_ACQUIRE); }

protected:
    // The release routine: with keepAlive set a count reaching 0 is returned
    // without deleting.
    unsigned releaseInternal(bool keepAlive);

private:
    mzComBaseC(const mzComBaseC &) = delete;
    mzComBaseC &operator=(const mzComBaseC &) = delete;

    mzIUnknown *m_outer = nullptr;
};

// mzComBaseC with mzIDispatch; subclasses implement invokeByName.
class mzComDispatchBaseC : public mzComBaseC, public mzIDispatch
{
public:
    unsigned queryInterface(const mzIIDS &id, mzComPtrC &out) override;
    unsigned addRef() override { return mzComBaseC::addRef(); }
    unsigned release() override { return mzComBaseC::release(); }

    mzIDispatch *dispatchInterface() { return this; }
    mzIUnknown *unknownInterface() { return static_cast<mzComBaseC *>(this); }
};

// A light base for classes that implement one interface Iface: supplies the
// reference counting and the virtual destructor; the implementing class
// supplies queryInterface (see answerQuery) and the interface's operations.
template <class Impl, class Iface>
class defMZCOMWrapperNewT : public Iface, public virtual mzComRefObjectC, public PMemManager
{
public:
    virtual ~defMZCOMWrapperNewT() = default;

    unsigned addRef() override { return unsigned(incrementRef()); }
    unsigned release() override
    {
        int32_t n = decrementRef();
        if (n == 0)
            delete this;
        return unsigned(n);
    }

protected:
    // The standard answer: clears out, gives the object for "mzIUnknown" and
    // Iface's id, 1 for anything else.
    unsigned answerQuery(const mzIIDS &id, mzComPtrC &out)
    {
        out.clear();
        if (id == mzIUnknown::interfaceId() || id == Iface::interfaceId()) {
            out = static_cast<mzIUnknown *>(static_cast<Iface *>(this));
            return 0;
        }
        return 1;
    }
};

// mzComBaseC with one interface Iface: answers Iface's id with the interface
// and everything else as mzComBaseC. The usual base of services and small
// objects; a subclass with more interfaces answers them before calling this
// queryInterface.
template <class Iface> class mzComObjectT : public mzComBaseC, public Iface
{
public:
    unsigned queryInterface(const mzIIDS &id, mzComPtrC &out) override
    {
        if (id == Iface::interfaceId()) {
            out = static_cast<mzIUnknown *>(static_cast<Iface *>(this));
            return 0;
        }
        return mzComBaseC::queryInterface(id, out);
    }
    unsigned addRef() override { return mzComBaseC::addRef(); }
    unsigned release() override { return mzComBaseC::release(); }

    mzIUnknown *unknownInterface() { return static_cast<mzComBaseC *>(this); }
};

// Holds one Impl (derived from mzComBaseC) aggregated into a controlling
// object. The holder is the aggregate's non-delegating mzIUnknown; every other
// id goes to the member, which forwards what it does not know to the
// controlling object.
template <class Impl> class mzComAggObject : public mzComBaseC
{
public:
    explicit mzComAggObject(mzIUnknown *controlling) { m_inner.setOuter(controlling); }

    unsigned queryInterface(const mzIIDS &id, mzComPtrC &out) override
    {
        if (id == mzIUnknown::interfaceId()) {
            out = static_cast<mzIUnknown *>(this);
            return 0;
        }
        return m_inner.queryInterface(id, out);
    }

    Impl *inner() { return &m_inner; }

private:
    Impl m_inner;
};
