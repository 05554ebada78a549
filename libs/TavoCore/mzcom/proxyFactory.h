#pragma once
// The process-wide registry of script proxy classes. Each proxy class has one
// static registrar that enters its class record (and its base records) when
// the component-model server starts. The registry is a class factory of the
// engine, so scripts create proxies by creation id ("qrvtools.xmlfile") with
// mzComCreateObject; a class whose record has flags bit 0 has one shared
// instance per process. At server stop the registry empties itself; the next
// start registers everything again.

#include "TavoCore/mzcom/mzComServerState.h"
#include "TavoCore/mzcom/proxyObject.h"

class proxyFactoryCPrivate;

// Receives the records of proxyFactoryC::enumerateClasses.
struct mzIProxyClassDumper : mzIUnknown {
    MZCOM_INTERFACE(mzIProxyClassDumper)
    virtual unsigned dumpClass(const proxyClassInfoS *record) = 0;

protected:
    ~mzIProxyClassDumper() = default;
};

class proxyFactoryC
{
public:
    // Made on first use, and again after a server stop destroyed it.
    static proxyFactoryC *instance();

    // Adds the record and, recursively, its bases; the last record of a name
    // or creation id wins.
    void registerProxyClass(const proxyClassInfoS *record);
    // By creation id (without regard to ASCII case), else by exact class name.
    const proxyClassInfoS *findClass(const mzComStringC &name) const;
    bool hasClass(const mzComStringC &name) const;
    // The class name registered under a creation id.
    bool classNameOf(const mzComStringC &oid, mzComStringC &name) const;
    // Every record by class name; without a dumper, dumpClass.
    void enumerateClasses(mzIProxyClassDumper *dumper) const;
    // Writes the record as warning lines.
    static void dumpClass(const proxyClassInfoS *record);

private:
    friend class proxyFactoryCPrivate;
    proxyFactoryC();
    ~proxyFactoryC();
    proxyFactoryC(const proxyFactoryC &) = delete;
    proxyFactoryC &operator=(const proxyFactoryC &) = delete;
    proxyFactoryCPrivate *d;
};

// The static registrar of proxy class C (which has a static record
// C::s_classInfo): a server-state listener of kind 80.
template <class C> class proxyAutoRegisterT : public mzComServerStateEventC
{
public:
    proxyAutoRegisterT() : mzComServerStateEventC(80) { startIfRunning(this); }
    unsigned onServerStart() override
    {
        proxyFactoryC::instance()->registerProxyClass(&C::s_classInfo);
        return 0;
    }
};
