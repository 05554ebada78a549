#include "TavoCore/mzcom/proxy/prxQVariantBaseC.h"

#include "TavoCore/mzcom/mzComObject.h"

namespace {
const proxyMemberInfoS s_noMembers[] = {{nullptr, 0, 0, nullptr}};
const proxyClassInfoS *const s_bases[] = {&proxyObjectC::s_classInfo, nullptr};
proxyAutoRegisterT<prxQVariantBaseC> s_register;
} // namespace

const proxyClassInfoS prxQVariantBaseC::s_classInfo = {"prxQVariantBaseC", &proxyCastSame, s_bases, s_noMembers,
                                                       nullptr,            0,              nullptr};

class prxQVariantBaseCPrivate : public PPrivateData<prxQVariantBaseC>
{
public:
    using PPrivateData::PPrivateData;
    // Read and replaced atomically; no lock.
    mzComPtrT<mzIQVariantHolder> holder;
};

prxQVariantBaseC::prxQVariantBaseC() : d(new prxQVariantBaseCPrivate(this)) {}

prxQVariantBaseC::prxQVariantBaseC(const QVariant &value) : prxQVariantBaseC()
{
    setValue(value);
}

prxQVariantBaseC::~prxQVariantBaseC()
{
    delete d;
}

unsigned prxQVariantBaseC::queryInterface(const mzIIDS &id, mzComPtrC &out)
{
    if (id == mzIQVariantHolder::interfaceId()) {
        out = static_cast<mzIQVariantHolder *>(this);
        return 0;
    }
    if (id == mzIQVariantStrategy::interfaceId()) {
        out = static_cast<mzIQVariantStrategy *>(this);
        return 0;
    }
    return proxyObjectC::queryInterface(id, out);
}

unsigned prxQVariantBaseC::invokeByName(const mzComStringC &name, unsigned flags, const mzComVariantArrayC &arguments,
                                        mzComVariantC &result, mzComPtrT<mzIException> &exception)
{
    if (name.isEmpty()) {
        const unsigned kind = flags & proxyCallKindMask;
        if ((kind == mzComCallMethod || kind == mzComCallGet) && arguments.isEmpty()) {
            exception.clear();
            result = variantValue();
            return 0;
        }
        if (kind == mzComCallPut && arguments.count() <= 1) {
            exception.clear();
            setVariantValue(arguments.at(0));
            return 0;
        }
    }
    return proxyObjectC::invokeByName(name, flags, arguments, result, exception);
}

const proxyClassInfoS *prxQVariantBaseC::classTable() const
{
    return &s_classInfo;
}

QVariant prxQVariantBaseC::value() const
{
    QVariant value;
    if (mzComPtrT<mzIQVariantHolder> h = d->holder)
        h->getValue(value);
    return value;
}

unsigned prxQVariantBaseC::setValue(const QVariant &value)
{
    mzComPtrT<mzIQVariantHolder> h = d->holder;
    if (!h) {
        mzComCreateObject(mzIIDS("QVariant.ValueHolder"), h);
        d->holder = h;
    }
    if (h)
        h->setValue(value);
    return 0;
}

mzComVariantC prxQVariantBaseC::variantValue() const
{
    return mzComVariantC(value());
}

void prxQVariantBaseC::setVariantValue(const mzComVariantC &value)
{
    setValue(value.toQVariant());
}

mzComPtrT<mzIQVariantHolder> prxQVariantBaseC::holder() const
{
    return d->holder;
}

void prxQVariantBaseC::setHolder(const mzComPtrT<mzIQVariantHolder> &holder)
{
    d->holder = holder;
}

unsigned prxQVariantBaseC::getValue(QVariant &out)
{
    out = value();
    return 0;
}

unsigned prxQVariantBaseC::getHolder(mzComPtrT<mzIQVariantHolder> &out)
{
    out = d->holder;
    return 0;
}

unsigned prxQVariantBaseC::setHolder(mzIUnknown *holder)
{
    d->holder = mzComPtrT<mzIQVariantHolder>(holder);
    return 0;
}
