#pragma once
// mzIDispatchC: the client-side handle through which native code calls
// objects by member name. It checks for a null object, routes the callee's
// exception into the calling thread's last exception, logs failures at trace
// level and turns results into variants. No operation throws.

#include "TavoCore/mzcom/mzComException.h"
#include "TavoCore/mzcom/mzComVariant.h"
#include "TavoCore/mzcom/mzComVariantArray.h"

class mzIDispatchC
{
public:
    mzIDispatchC() = default;
    // The object asked for "mzIDispatch"; null when it does not answer.
    mzIDispatchC(const mzComPtrC &object);
    mzIDispatchC(mzIUnknown *object);
    mzIDispatchC(mzIDispatch *object);
    // A new object of the class (by ProgID).
    explicit mzIDispatchC(const char *progId);
    // The running object registered under the ProgID.
    mzIDispatchC(const char *progId, unsigned flags);

    bool isNull() const { return !m_dispatch; }
    explicit operator bool() const { return bool(m_dispatch); }
    mzIDispatch *dispatch() const { return m_dispatch.get(); }

    unsigned invokeByName(const mzComStringC &name, unsigned callKind,
                          const mzComVariantArrayC &arguments, mzComVariantC &result);
    unsigned invoke(const mzComStringC &name, const mzComVariantArrayC &arguments, mzComVariantC &result);
    // The callee's exception goes to the caller's pointer (cleared first).
    unsigned invoke(const mzComStringC &name, const mzComVariantArrayC &arguments,
                    mzComVariantC &result, mzComPtrT<mzIException> &exception);
    // The result, or what the callee left in it; a failure is traced.
    mzComVariantC _invoke(const mzComStringC &name, const mzComVariantArrayC &arguments);
    mzComVariantC invokeWithArgs(const mzComStringC &name, const mzComVariantArrayC &arguments);
    mzComVariantC getProperty(const mzComStringC &name);
    unsigned getProperty(const mzComStringC &name, mzComVariantC &result);
    unsigned setProperty(const mzComStringC &name, const mzComVariantC &value);
    unsigned setDefValue(const mzComVariantC &value);
    // The default member's value; the last exception is not touched.
    mzComVariantC defValue() const;

    // The exception of a result that cannot be converted to the type a typed
    // wrapper returns: into out when given, else the last exception.
    static unsigned conversionError(const mzComStringC &method, mzComPtrT<mzIException> *out = nullptr);

private:
    bool checkObject(bool forInvokeByName);
    mzComPtrT<mzIDispatch> m_dispatch;
};

// Calls of the default member (empty name); a local exception is dropped and
// the last exception stays as it was. A null object gives 1.
unsigned mzComInvokeDefault(mzIDispatch *object, mzComVariantC &result);
unsigned mzComPutDefault(mzIDispatch *object, const mzComVariantC &value);
// The default value followed through dispatch objects to a plain value; an
// object that comes back again ends the chain.
unsigned mzComResolveDefaultValue(mzIDispatch *object, mzComVariantC &out);
// invoke of a method with one int argument.
mzComVariantC invokeDispatchMethod(mzIDispatchC &object, const mzComStringC &method, int argument);
