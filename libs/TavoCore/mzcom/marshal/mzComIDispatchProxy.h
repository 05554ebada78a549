#pragma once
// The typed interface proxies and stubs of the core interfaces mzIDispatch,
// mzIException and mzIComObjectCollection. A typed proxy runs the methods of its interface on the
// real object for the object proxy; a typed stub, aggregated into the default
// stub, turns each method into a call of the default stub's invoke.
//
// Method names on the wire: "invokeByName" for mzIDispatch, whose call
// travels as [name, call kind, arguments] and answers [status, result,
// exception]; "@" and the method's number for the others.

#include "TavoCore/mzcom/mzComEngine.h"
#include "TavoCore/mzcom/mzComException.h"
#include "TavoCore/mzcom/mzISystemMarshaller.h"

// A typed interface proxy bound to one interface pointer of the real object.
template <class Iface> class mzComInterfaceProxyT : public mzComObjectT<mzIComInterfaceProxy>
{
public:
    unsigned bindInterface(mzIUnknown *iface) override
    {
        m_target = mzComPtrT<Iface>(iface);
        return m_target ? 0 : 1;
    }

protected:
    mzComPtrT<Iface> m_target;
};

class mzComIDispatchProxyC : public mzComInterfaceProxyT<mzIDispatch>
{
public:
    unsigned invoke(const mzComStringC &method, const mzComVariantArrayC &args, mzComVariantArrayC &results) override;
};

class mzComIExceptionProxyC : public mzComInterfaceProxyT<mzIException>
{
public:
    unsigned invoke(const mzComStringC &method, const mzComVariantArrayC &args, mzComVariantArrayC &results) override;
};

class mzComIComObjectCollectionProxyC : public mzComInterfaceProxyT<mzIComObjectCollection>
{
public:
    unsigned invoke(const mzComStringC &method, const mzComVariantArrayC &args, mzComVariantArrayC &results) override;
};

// A typed stub: lives aggregated into a default stub and reaches it through
// its outer object; it has no data of its own.
template <class Iface> class mzComInterfaceStubT : public mzComObjectT<Iface>
{
protected:
    // Runs method on the default stub; 1 when this stub is not aggregated.
    unsigned call(const char *method, const mzComVariantArrayC &args, mzComVariantArrayC &results)
    {
        mzComPtrT<mzIComObjectStub> stub(this->outer());
        if (!stub)
            return 1;
        return stub->invoke(Iface::interfaceId(), mzComStringC(method), args, results);
    }
    // Runs method and hands out its one result; 1 when it answered none.
    unsigned callForOne(const char *method, const mzComVariantArrayC &args, mzComVariantC &value)
    {
        mzComVariantArrayC results;
        const unsigned status = call(method, args, results);
        if (status != 0)
            return status;
        if (results.count() != 1)
            return 1;
        value = results.at(0);
        return 0;
    }
};

class mzComIDispatchStubC : public mzComInterfaceStubT<mzIDispatch>
{
public:
    unsigned invokeByName(const mzComStringC &name, unsigned callKind, const mzComVariantArrayC &arguments,
                          mzComVariantC &result, mzComPtrT<mzIException> &exception) override;
};

class mzComIExceptionStubC : public mzComInterfaceStubT<mzIException>
{
public:
    unsigned source(mzComStringC &out) override;
    unsigned description(mzComStringC &out) override;
    unsigned getInnerException(mzComPtrT<mzIException> &out) override;
    unsigned setInnerException(mzIUnknown *inner) override;

private:
    unsigned text(const char *method, mzComStringC &out);
};

class mzComIComObjectCollectionStubC : public mzComInterfaceStubT<mzIComObjectCollection>
{
public:
    unsigned count(int &out) override;
    unsigned item(int index, mzComPtrC &out) override;
};
