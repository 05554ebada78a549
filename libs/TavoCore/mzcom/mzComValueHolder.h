#pragma once
// Value holders: small objects through which a value is shared by reference
// between components and scripts. mzIQVariantValueHolderC holds a QVariant of
// its own; mzIQPropertyHolderC stands for one property of a Qt object and
// reads and writes the property itself. mzComCoreServiceFactory creates them
// by class id ("QVariant.ValueHolder", "mzIQPropertyHolderC").

#include "TavoCore/mzcom/mzComClassFactory.h"
#include "TavoCore/qt/PRecursiveMutex.h"

#include <QMetaProperty>
#include <QPointer>
#include <QVariant>

struct mzIQVariantHolder : mzIUnknown {
    MZCOM_INTERFACE(mzIQVariantHolder)
    virtual unsigned getValue(QVariant &out) = 0;
    virtual unsigned setValue(const QVariant &value) = 0;

protected:
    ~mzIQVariantHolder() = default;
};

struct mzIQPropertyHolder : mzIUnknown {
    MZCOM_INTERFACE(mzIQPropertyHolder)
    virtual unsigned bind(QObject *object, const QMetaProperty &property) = 0;

protected:
    ~mzIQPropertyHolder() = default;
};

// A script object over a value that lives elsewhere: it reads and writes its
// value through the holder it is handed (a property holder, say).
struct mzIQVariantStrategy : mzIUnknown {
    MZCOM_INTERFACE(mzIQVariantStrategy)
    virtual unsigned getHolder(mzComPtrT<mzIQVariantHolder> &out) = 0;
    // An object asked for mzIQVariantHolder, or null to drop the holder.
    virtual unsigned setHolder(mzIUnknown *holder) = 0;

protected:
    ~mzIQVariantStrategy() = default;
};

// A script object over a QObject.
struct mzIQObjectHolder : mzIUnknown {
    MZCOM_INTERFACE(mzIQObjectHolder)
    virtual unsigned getObject(QObject *&out) = 0;
    virtual unsigned setObject(QObject *object) = 0;

protected:
    ~mzIQObjectHolder() = default;
};

class mzIQVariantValueHolderC : public mzComObjectT<mzIQVariantHolder>
{
public:
    // A detached copy: changing it leaves the held value alone.
    unsigned getValue(QVariant &out) override;
    unsigned setValue(const QVariant &value) override;

private:
    PRecursiveMutex m_lock;
    QVariant m_value;
};

class mzIQPropertyHolderC : public mzComObjectT<mzIQVariantHolder>, public mzIQPropertyHolder
{
public:
    unsigned queryInterface(const mzIIDS &id, mzComPtrC &out) override;
    unsigned addRef() override { return mzComBaseC::addRef(); }
    unsigned release() override { return mzComBaseC::release(); }
    // 1 when the object is gone.
    unsigned getValue(QVariant &out) override;
    // 1 when the object is gone or the property refuses the value.
    unsigned setValue(const QVariant &value) override;
    unsigned bind(QObject *object, const QMetaProperty &property) override;

private:
    QPointer<QObject> m_object;
    QMetaProperty m_property;
};

// The factory of the core services' holders and of the two default script
// classes of Qt values ("prxQVariantBaseC") and QObjects ("prxQObjectBaseC").
class mzComCoreServiceFactory : public mzComDefaultClassFactory
{
public:
    mzComCoreServiceFactory();
};

// Makes the factory, for the core library's class module to register.
mzComPtrC mzComCoreServiceFactoryCreate();
