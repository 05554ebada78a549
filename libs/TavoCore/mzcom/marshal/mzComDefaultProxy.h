#pragma once
// The object proxy that the marshaller attaches to every local object it
// hands out by reference. It knows no interface itself: for each interface id
// it meets it keeps the typed interface proxy that the marshaller registers
// for that id, bound to the real object's interface, and passes the calls on.

#include "TavoCore/mzcom/mzISystemMarshaller.h"

class mzComDefaultProxyCPrivate;

class mzComDefaultProxyC : public mzComBaseC, public mzIComObjectProxy
{
public:
    mzComDefaultProxyC();
    ~mzComDefaultProxyC() override;

    unsigned queryInterface(const mzIIDS &id, mzComPtrC &out) override;
    unsigned addRef() override;
    unsigned release() override;
    void onBeforeDelete() override;

    unsigned bindToObject(mzIUnknown *object) override;
    unsigned getBoundObject(mzComPtrC &object) override;
    unsigned invoke(const mzIIDS &iid, const mzComStringC &method, const mzComVariantArrayC &args,
                    mzComVariantArrayC &results) override;
    unsigned addExtCon(const mzIIDS &channel) override;
    unsigned delExtCon(const mzIIDS &channel, mzIComExternalConnectionReleaseStateE state) override;

    mzIUnknown *unknownInterface() { return static_cast<mzComBaseC *>(this); }

private:
    mzComDefaultProxyCPrivate *d;
};

// Calls the object proxy's invoke in a crash guard: a fault in the method
// (bad memory access and the like) is reported, logged with the call, and
// gives 1; the proxy stays usable. Otherwise invoke's status.
unsigned invokeProxyGuarded(mzIComObjectProxy *proxy, const mzIIDS &iid, const mzComStringC &method,
                            const mzComVariantArrayC &args, mzComVariantArrayC &results);
