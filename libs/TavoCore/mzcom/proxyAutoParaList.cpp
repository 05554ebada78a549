#include "TavoCore/mzcom/proxyAutoParaList.h"

#include "TavoCore/mzcom/mzComBinary.h"
#include "TavoCore/mzcom/mzComDispatch.h"

void throwProxyAutoTypeCastException()
{
    throw proxyAutoTypeCastExceptionC();
}

void throwProxyExecuteException(const mzComStringC &description, const mzComStringC &source, int code)
{
    throw proxyExecuteExceptionC(code, source, description);
}

void throwProxyExecuteComException(const mzComPtrT<mzIException> &exception, int code)
{
    throw proxyExecuteComExceptionC(exception, code);
}

namespace proxy_helper {

template <> bool proxyAutoTypeCastRefHelperT<mzComVariantC>::bind(const mzComPtrT<mzScriptSymbolRefI> &reference)
{
    m_reference = reference;
    mzComVariantC current = getSymbolRefValue(reference.get());
    if (!current.isEmpty())
        value = current;
    return true;
}

template <> bool proxyAutoTypeCastRefHelperT<QString>::bind(const mzComPtrT<mzScriptSymbolRefI> &reference)
{
    m_reference = reference;
    mzComVariantC current = getSymbolRefValue(reference.get());
    if (!current.isEmpty())
        current.get(value); // keeps the empty text when it is no string
    return true;
}

template <> bool proxyAutoTypeCastRefHelperT<mzComVariantC>::commit()
{
    return mzComPutDefault(mzComPtrT<mzIDispatch>(m_reference).get(), value) == 0;
}

template <> bool proxyAutoTypeCastRefHelperT<QString>::commit()
{
    return mzComPutDefault(mzComPtrT<mzIDispatch>(m_reference).get(), mzComVariantC(value)) == 0;
}

} // namespace proxy_helper

proxyAutoParaListC::proxyAutoParaListC() = default;

proxyAutoParaListC::proxyAutoParaListC(const mzComVariantArrayC &arguments)
{
    const int n = arguments.count();
    m_items.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        m_items[size_t(i)].value = arguments.at(i);
}

proxyAutoParaListC::~proxyAutoParaListC()
{
    finishWriteBacks();
}

mzComVariantC &proxyAutoParaListC::at(int index)
{
    m_current = index;
    if (index < 0 || index >= count())
        throwProxyAutoTypeCastException();
    return m_items[size_t(index)].value;
}

void proxyAutoParaListC::toVariantArray(mzComVariantArrayC &out) const
{
    mzComVariantArrayC array;
    for (const Item &item : m_items)
        array.append(item.value);
    out = array;
}

bool proxyAutoParaListC::finishWriteBacks()
{
    for (Item &item : m_items) {
        if (!item.writeBack)
            continue;
        const bool ok = item.writeBack->commit();
        item.writeBack.reset();
        if (!ok)
            return false;
    }
    return true;
}

void proxyAutoParaListC::setWriteBack(int index, proxy_helper::proxyAutoTypeCastRefHelperC *helper)
{
    m_items[size_t(index)].writeBack.reset(helper);
}

template <class T> T &proxyAutoCastRef(proxyAutoParaListC &list, int index)
{
    mzComVariantC &item = list.at(index);
    mzComPtrT<mzScriptSymbolRefI> reference = item.symbolRef();
    if (!reference)
        throwProxyAutoTypeCastException();
    auto *helper = new proxy_helper::proxyAutoTypeCastRefHelperT<T>();
    if (!helper->bind(reference)) {
        delete helper;
        throwProxyAutoTypeCastException();
    }
    list.setWriteBack(index, helper);
    return helper->value;
}
template QString &proxyAutoCastRef<QString>(proxyAutoParaListC &, int);
template mzComVariantC &proxyAutoCastRef<mzComVariantC>(proxyAutoParaListC &, int);

namespace {
// A number argument: strict reads take numeric values only, lenient ones
// convert; dispatch objects are replaced by their default value.
template <class T> T readNumber(const mzComVariantC &value, bool lenient)
{
    const mzComVariantC v = value.defaultValue();
    T out = 0;
    if (!lenient && !v.isNumeric())
        throwProxyAutoTypeCastException();
    if (v.getExt(out) != 0)
        throwProxyAutoTypeCastException();
    return out;
}
} // namespace

int variantToInt(const mzComVariantC &value, bool lenient)
{
    return readNumber<int>(value, lenient);
}

double variantToDouble(const mzComVariantC &value, bool lenient)
{
    return readNumber<double>(value, lenient);
}

namespace {
// A strict or converting read of the argument's value, with dispatch objects
// replaced by their default value; a failed read rejects the candidate.
template <class T> T readArgument(const mzComVariantC &value, bool lenient)
{
    const mzComVariantC v = value.defaultValue();
    T out;
    if ((lenient ? v.getExt(out) : v.get(out)) != 0)
        throwProxyAutoTypeCastException();
    return out;
}
} // namespace

mzComStringC variantToString(const mzComVariantC &value, bool lenient)
{
    return readArgument<mzComStringC>(value, lenient);
}

mzComVariantArrayC toVariantArray(const mzComVariantC &value, bool lenient)
{
    return readArgument<mzComVariantArrayC>(value, lenient);
}

QString toQString(const mzComVariantC &value, bool lenient)
{
    QString out;
    if ((lenient ? value.getExt(out) : value.get(out)) != 0)
        throwProxyAutoTypeCastException();
    return out;
}

QByteArray toQByteArray(const mzComVariantC &value, bool lenient)
{
    return readArgument<mzComBinaryC>(value, lenient).toQByteArray();
}
