#pragma once
// prxQObjectBaseC, the script proxy of any QObject and the base of the
// system's QObject proxies. The proxy holds a guarded pointer (it reads null
// once the object is destroyed elsewhere) and an ownership mode that decides
// whether the proxy disposes of the object when it lets go of it. The
// component model hands it its object through "mzIQObjectHolder".

#include "TavoCore/mzcom/mzComValueHolder.h"
#include "TavoCore/mzcom/proxyFactory.h"

class prxQObjectBaseCPrivate;

class prxQObjectBaseC : public proxyObjectC
{
public:
    enum Ownership {
        ownIfParentless = 0, // deleted later when it has no parent
        ownAlways = 1,       // always deleted later
        ownNever = 2,
    };

    prxQObjectBaseC();
    explicit prxQObjectBaseC(QObject *object);
    ~prxQObjectBaseC() override;

    // Also answers "mzIQObjectHolder", with a new tear-off each time.
    unsigned queryInterface(const mzIIDS &id, mzComPtrC &out) override;
    // Every call fails (status 1, no error) while no object is wrapped.
    unsigned invokeByName(const mzComStringC &name, unsigned flags, const mzComVariantArrayC &arguments,
                          mzComVariantC &result, mzComPtrT<mzIException> &exception) override;
    const proxyClassInfoS *classTable() const override;

    // Null when none is wrapped or it was destroyed.
    QObject *getObject() const;
    // Disposes of the current object by the ownership rule, then wraps the new.
    void setObject(QObject *object);
    void setOwnership(int mode);
    int ownership() const;

    static const proxyClassInfoS s_classInfo;

private:
    friend class prxQObjectBaseCPrivate;
    prxQObjectBaseCPrivate *d;
};
