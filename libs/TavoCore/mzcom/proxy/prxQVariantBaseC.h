#pragma once
// prxQVariantBaseC, the base of the script proxies of Qt value types. The
// value lives in a separate holder (mzIQVariantHolder), by default a plain
// box made on the first store ("QVariant.ValueHolder"). The default member
// reads and assigns the value; subclasses add members and reach the value
// only through value and setValue, so a proxy over another holder stays live.

#include "TavoCore/mzcom/mzComValueHolder.h"
#include "TavoCore/mzcom/proxyFactory.h"

class prxQVariantBaseCPrivate;

class prxQVariantBaseC : public proxyObjectC, public mzIQVariantHolder, public mzIQVariantStrategy
{
public:
    // No holder: the value reads as empty.
    prxQVariantBaseC();
    // Stores the value at once.
    explicit prxQVariantBaseC(const QVariant &value);
    ~prxQVariantBaseC() override;

    // Also answers "mzIQVariantHolder" with the proxy's own value and
    // "mzIQVariantStrategy" with its holder.
    unsigned queryInterface(const mzIIDS &id, mzComPtrC &out) override;
    unsigned addRef() override { return proxyObjectC::addRef(); }
    unsigned release() override { return proxyObjectC::release(); }
    // The default member (empty name): a get or a method call without
    // arguments reads the value, a put assigns it. Everything else goes to
    // the member tables.
    unsigned invokeByName(const mzComStringC &name, unsigned flags, const mzComVariantArrayC &arguments,
                          mzComVariantC &result, mzComPtrT<mzIException> &exception) override;
    const proxyClassInfoS *classTable() const override;

    // An empty value without a holder or when the holder fails.
    virtual QVariant value() const;
    // Makes the default holder when there is none; the value is dropped when
    // none can be made. Always 0.
    unsigned setValue(const QVariant &value) override;
    virtual mzComVariantC variantValue() const;
    virtual void setVariantValue(const mzComVariantC &value);

    // The holder, null when none is set; replacing it rebinds the proxy.
    mzComPtrT<mzIQVariantHolder> holder() const;
    void setHolder(const mzComPtrT<mzIQVariantHolder> &holder);

    // mzIQVariantHolder: the proxy's value.
    unsigned getValue(QVariant &out) override;
    // mzIQVariantStrategy: the holder; an object that is no holder, or
    // null, leaves the proxy without one.
    unsigned getHolder(mzComPtrT<mzIQVariantHolder> &out) override;
    unsigned setHolder(mzIUnknown *holder) override;

    static const proxyClassInfoS s_classInfo;

private:
    prxQVariantBaseCPrivate *d;
};
