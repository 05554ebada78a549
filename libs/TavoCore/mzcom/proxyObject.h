#pragma once
// proxyObjectC, the base of every script-visible proxy. What a proxy class
// offers is described by static data: a class record (proxyClassInfoS) with a
// member table, base records and, for classes created by id, a creation id and
// function. Scripts call members by name through mzIDispatch::invokeByName;
// the member is chosen by name, call kind and argument count, strict argument
// reads first and converting ones second.

#include "TavoCore/mzcom/mzComBase.h"
#include "TavoCore/mzcom/mzComThread.h"
#include "TavoCore/mzcom/proxyAutoParaList.h"

class proxyObjectC;
class proxyObjectCPrivate;
struct proxyClassInfoS;

// handler(object or null, arguments, result, types out, lenient). It first
// stores its static type list through typesOut; with a null object it
// returns at once (describe mode); else it reads its arguments, calls the
// native member and writes the result. A rejected argument throws
// proxyAutoTypeCastExceptionC, a failed member an execute exception.
typedef void (*proxyMemberHandler)(void *object, proxyAutoParaListC *arguments, mzComVariantC *result,
                                   const std::type_info *const **typesOut, bool lenient);

// Defines a member handler of the signature above; the members that take no
// arguments or return nothing leave those parameters unused.
#define PRX_HANDLER(fn)                                                                                            \
    void fn(void *object, [[maybe_unused]] proxyAutoParaListC *args, [[maybe_unused]] mzComVariantC *result,      \
            const std::type_info *const **types, [[maybe_unused]] bool lenient)

enum proxyMemberKind {
    proxyMethod = 1,
    proxyGet = 2,
    proxyPut = 4,
    // Carried asynchronously when it has to go to another thread.
    proxyAsync = 0x4000,
    // Runs on the caller's thread without being carried.
    proxyThreadSafe = 0x8000,
};

struct proxyMemberInfoS {
    const char *name; // compared without case; "" is the default member
    int32_t kind;
    int32_t argc; // -1 accepts any number
    proxyMemberHandler handler;
};

struct proxyClassInfoS {
    const char *name; // the class's type name
    void *(*cast)(proxyObjectC *proxy);
    const proxyClassInfoS *const *bases; // null-terminated, or null
    const proxyMemberInfoS *members;     // ends with a null handler and name
    const char *oid;                     // creation id, or null
    int32_t flags;                       // bit 0: one shared instance per process
    proxyObjectC *(*create)();
};

// Status flags of invokeByName beyond the call kind.
enum proxyCallFlag : unsigned {
    proxyCallKindMask = 0xf,
    proxyCallQuiet = 0x100,
    proxyCallAsync = 0x200,
};

// Tear-off interfaces a proxy hands out.
struct mzIComNativePointer : mzIUnknown {
    MZCOM_INTERFACE(mzIComNativePointer)
    virtual unsigned getClassName(mzComStringC &out) = 0;
    // The proxy as the named class, for callers of this library (module
    // token); 1 for a foreign token or a class outside the record tree.
    virtual unsigned getNativePointer(const mzComStringC &className, const void *moduleToken,
                                      void *&out) = 0;

protected:
    ~mzIComNativePointer() = default;
};

struct mzIThreadAffinity : mzIUnknown {
    MZCOM_INTERFACE(mzIThreadAffinity)
    virtual unsigned getThreadId(int64_t &out) = 0;

protected:
    ~mzIThreadAffinity() = default;
};

struct mzIComExternalConnection : mzIUnknown {
    MZCOM_INTERFACE(mzIComExternalConnection)
    virtual unsigned addRemoteConnection(const mzIIDS &channel) = 0;
    virtual unsigned releaseRemoteConnection(const mzIIDS &channel, int releaseState) = 0;

protected:
    ~mzIComExternalConnection() = default;
};

// The token that callers of this library pass to getNativePointer.
const void *proxyModuleToken();

class proxyObjectC : public mzIDispatch, public mzComRefObjectC, public PMemManager
{
public:
    proxyObjectC();
    // With an outer object: it counts every reference to the proxy too.
    explicit proxyObjectC(mzIUnknown *outer);
    virtual ~proxyObjectC();

    unsigned queryInterface(const mzIIDS &id, mzComPtrC &out) override;
    unsigned addRef() override;
    unsigned release() override;
    unsigned invokeByName(const mzComStringC &name, unsigned flags, const mzComVariantArrayC &arguments,
                          mzComVariantC &result, mzComPtrT<mzIException> &exception) override;

    // The bound thread's id, 0 when not bound.
    virtual int64_t boundThreadId() const;
    // The proxy as a pointer to the named class of its record tree, or null.
    virtual void *castToClass(const mzComStringC &className);
    virtual const proxyClassInfoS *classTable() const;
    virtual unsigned addRemoteConnection(const mzIIDS &channel);
    virtual unsigned releaseRemoteConnection(const mzIIDS &channel, int releaseState);

    // The object through which interfaces are handed out (no reference).
    mzIUnknown *getControllingUnknown();
    // Any thread may call; no serialisation.
    void setFreeThreaded();
    // Any thread may call; calls serialised by the proxy's lock.
    void setFreeThreadedLocked();
    // The proxy's recursive lock (a spin lock with 1 ms sleeps).
    void lock();
    void unlock();

    static const proxyClassInfoS s_classInfo;

private:
    friend class proxyObjectCPrivate;
    proxyObjectC(const proxyObjectC &) = delete;
    proxyObjectC &operator=(const proxyObjectC &) = delete;
    proxyObjectCPrivate *d;
};

// A tear-off: an interface object made on demand that counts on its proxy.
// Each keeps its own count besides the proxy's and dies at its own zero;
// other interfaces are asked of the proxy's controlling object.
template <class Iface> class mzComTearOffIfaceT : public Iface, public mzComRefObjectC, public PMemManager
{
public:
    explicit mzComTearOffIfaceT(proxyObjectC *owner) : m_owner(owner) {}
    virtual ~mzComTearOffIfaceT() = default;

    unsigned queryInterface(const mzIIDS &id, mzComPtrC &out) override
    {
        return m_owner->getControllingUnknown()->queryInterface(id, out);
    }
    unsigned addRef() override
    {
        unsigned r = m_owner->addRef();
        incrementRef();
        return r;
    }
    unsigned release() override
    {
        unsigned r = m_owner->release();
        if (decrementRef() == 0)
            delete this;
        return r;
    }

protected:
    proxyObjectC *m_owner;
};

// The default cast: the proxy's address unchanged.
void *proxyCastSame(proxyObjectC *proxy);

// The native pointer of the first record in the tree (depth-first) whose name
// equals the wanted name exactly; null when none.
void *proxyClassCastByName(const mzComStringC &className, const proxyClassInfoS *record, proxyObjectC *proxy);
// Bit 0x4000 (0x8000) of the first entry of the name and kind in the own
// table, else 1 when a base record gives 1.
int proxyMemberIsAsync(const proxyClassInfoS *record, const char *name, int kindMask);
int proxyMemberIsThreadSafe(const proxyClassInfoS *record, const char *name, int kindMask);
// The short name of a handler's argument or result type for messages.
mzComStringC mzComArgTypeName(const std::type_info &type);
