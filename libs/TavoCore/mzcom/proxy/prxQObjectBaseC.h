#pragma once
// prxQObjectBaseC, the script proxy of any QObject and the base of the
// system's QObject proxies. The proxy holds a guarded pointer (it reads null
// once the object is destroyed elsewhere) and an ownership mode that decides
// whether the proxy disposes of the object when it lets go of it. The
// component model hands it its object through "mzIQObjectHolder".
//
// Scripts reach the members of its own table first, then every property,
// signal, slot and invokable method the object's meta object declares, by
// name without regard to case, and the object's dynamic properties.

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

    // No object; the name tables stay empty until the component model hands
    // one over through "mzIQObjectHolder".
    prxQObjectBaseC();
    explicit prxQObjectBaseC(QObject *object);
    ~prxQObjectBaseC() override;

    // Also answers "mzIQObjectHolder", with a new tear-off each time.
    unsigned queryInterface(const mzIIDS &id, mzComPtrC &out) override;
    // Every call fails (status 1, no error) while no object is wrapped. The
    // member tables go first, then the object's meta object; a call from a
    // thread other than the object's is carried there.
    unsigned invokeByName(const mzComStringC &name, unsigned flags, const mzComVariantArrayC &arguments,
                          mzComVariantC &result, mzComPtrT<mzIException> &exception) override;
    // 0 (any thread) without an object or for a class with the class info
    // "threadSafe"; else the id of the object's thread.
    int64_t boundThreadId() const override;
    const proxyClassInfoS *classTable() const override;

    // Null when none is wrapped or it was destroyed.
    QObject *getObject() const;
    // Disposes of the current object by the ownership rule, then wraps the
    // new one and describes it in the name tables.
    void setObject(QObject *object);
    void setOwnership(int mode);
    int ownership() const;
    // The text of "dumpMethods": signals, slots, methods, properties.
    QString methodDump() const;

    static const proxyClassInfoS s_classInfo;

private:
    friend class prxQObjectBaseCPrivate;
    prxQObjectBaseCPrivate *d;
};

// Reads a script argument as a QObject: a QObject* or QWidget* value, or a
// script object that holds one ("mzIQObjectHolder"). Anything else rejects
// the candidate; a null pointer is returned as null.
QObject *toQObject(const mzComVariantC &value, bool lenient);
// The argument's "mzIQObjectHolder"; rejects the candidate when it has none.
mzComPtrT<mzIQObjectHolder> toQObjectHolder(const mzComVariantC &value, bool lenient);
