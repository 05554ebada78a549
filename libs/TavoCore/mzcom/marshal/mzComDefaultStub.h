#pragma once
// The stub that stands, with the caller, for an object of another thread or
// process. It implements no application interface itself: asked for one, it
// makes the typed stub registered for the interface id, aggregated into
// itself, confirms with the remote object proxy that the object has the
// interface, and hands the typed stub out. Every call ends in invoke, which
// passes it to the marshaller with the object's id.

#include "TavoCore/mzcom/mzISystemMarshaller.h"

#include <QSet>

class mzComDefaultStubCPrivate;

class mzComDefaultStubC : public mzComBaseC, public mzIComObjectStubEx
{
public:
    mzComDefaultStubC();
    ~mzComDefaultStubC() override;

    unsigned queryInterface(const mzIIDS &id, mzComPtrC &out) override;
    unsigned addRef() override { return mzComBaseC::addRef(); }
    unsigned release() override;

    unsigned init(mzIUnknown *marshaller, const mzObjectId &id) override;
    unsigned setDisconnected() override;
    unsigned getObjectId(mzObjectId &id) override;
    unsigned invoke(const mzIIDS &iid, const mzComStringC &method, const mzComVariantArrayC &args,
                    mzComVariantArrayC &results) override;
    unsigned setCallTimeout(int milliseconds) override;
    unsigned getLocation(int &location) override;
    unsigned invokeAsync(const mzIIDS &iid, const mzComStringC &method, const mzComVariantArrayC &args) override;

    // What the sender of an argument block told about the object's
    // interfaces: later queries for them need no remote call.
    void mergeInterfaces(const QSet<mzIIDS> &supported, const QSet<mzIIDS> &unsupported);
    bool isDisconnected() const;

    // The plain release, for the marshaller's releaseStub.
    unsigned dropReference() { return releaseInternal(false); }

    mzIUnknown *unknownInterface() { return static_cast<mzComBaseC *>(this); }

private:
    mzComDefaultStubCPrivate *d;
};
