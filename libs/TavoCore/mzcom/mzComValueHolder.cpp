#include "TavoCore/mzcom/mzComValueHolder.h"

#include "TavoCore/mzcom/proxy/prxQObjectBaseC.h"
#include "TavoCore/mzcom/proxy/prxQVariantBaseC.h"

#include <QVariantList>

namespace {

// A copy that shares no storage with the source.
QVariant detached(const QVariant &value)
{
    QVariant copy = value;
    copy.detach();
    return copy;
}

template <class Holder> unsigned createHolder(mzComDefaultClassFactory *, mzIUnknown *outer, mzComPtrC &out)
{
    if (outer)
        out = static_cast<mzComBaseC *>(new mzComAggObject<Holder>(outer));
    else
        out = static_cast<mzComBaseC *>(new Holder());
    return out ? 0 : 1;
}

// Script proxies are never aggregated.
template <class Proxy> unsigned createProxy(mzComDefaultClassFactory *, mzIUnknown *outer, mzComPtrC &out)
{
    out.clear();
    if (outer)
        return 1;
    Proxy *proxy = new Proxy();
    mzComPtrC keep(proxy->getControllingUnknown());
    if (!keep)
        return 1;
    keep->queryInterface(mzIUnknown::interfaceId(), out);
    return out ? 0 : 1;
}

} // namespace

unsigned mzIQVariantValueHolderC::getValue(QVariant &out)
{
    PRecursiveMutexLocker guard(&m_lock);
    out = detached(m_value);
    return 0;
}

unsigned mzIQVariantValueHolderC::setValue(const QVariant &value)
{
    PRecursiveMutexLocker guard(&m_lock);
    m_value = detached(value);
    return 0;
}

unsigned mzIQPropertyHolderC::queryInterface(const mzIIDS &id, mzComPtrC &out)
{
    if (id == mzIQPropertyHolder::interfaceId()) {
        out = static_cast<mzIUnknown *>(static_cast<mzIQPropertyHolder *>(this));
        return 0;
    }
    return mzComObjectT<mzIQVariantHolder>::queryInterface(id, out);
}

unsigned mzIQPropertyHolderC::getValue(QVariant &out)
{
    if (!m_object)
        return 1;
    out = m_property.read(m_object.data());
    return 0;
}

unsigned mzIQPropertyHolderC::setValue(const QVariant &value)
{
    if (!m_object || !m_property.write(m_object.data(), value))
        return 1;
    return 0;
}

unsigned mzIQPropertyHolderC::bind(QObject *object, const QMetaProperty &property)
{
    if (m_object.data() != object)
        m_object = object;
    m_property = property;
    return 0;
}

mzComCoreServiceFactory::mzComCoreServiceFactory()
{
    registerCreator(mzIIDS("QVariant.ValueHolder"), &createHolder<mzIQVariantValueHolderC>);
    registerCreator(mzIIDS("mzIQPropertyHolderC"), &createHolder<mzIQPropertyHolderC>);
    registerCreator(mzIIDS(prxQObjectBaseC::s_classInfo.name), &createProxy<prxQObjectBaseC>);
    registerCreator(mzIIDS(prxQVariantBaseC::s_classInfo.name), &createProxy<prxQVariantBaseC>);
}

mzComPtrC mzComCoreServiceFactoryCreate()
{
    return mzComPtrC(static_cast<mzComBaseC *>(new mzComCoreServiceFactory()));
}
