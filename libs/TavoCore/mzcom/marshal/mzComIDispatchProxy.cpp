#include "TavoCore/mzcom/marshal/mzComIDispatchProxy.h"

#include "TavoCore/mzcom/mzComLog.h"
#include "TavoCore/mzcom/proxyObject.h"

MZCOM_LOG_CATEGORY(s_log, "tessaro.libs.TavoCore.mzcom.marshaller");

namespace {

bool isMethod(const mzComStringC &method, const char *name)
{
    return method.toQString() == QLatin1String(name);
}

mzComVariantC objectValue(const mzComPtrC &object)
{
    mzComVariantC value;
    value.assignObject(object);
    // A null object still travels as an object.
    if (!object)
        value = mzComVariantC(mzComMakeObjectVariant(mzComPtrC()));
    return value;
}

} // namespace

unsigned mzComIDispatchProxyC::invoke(const mzComStringC &method, const mzComVariantArrayC &args,
                                      mzComVariantArrayC &results)
{
    if (!m_target || !isMethod(method, "invokeByName") || args.count() != 3)
        return 1;
    mzComStringC name;
    int callKind = 0;
    mzComVariantArrayC arguments;
    if (args.at(0).getExt(name) != 0 || args.at(1).getExt(callKind) != 0 || args.at(2).getExt(arguments) != 0)
        return 1;
    mzComVariantC result;
    mzComPtrT<mzIException> exception;
    const unsigned status = m_target->invokeByName(name, unsigned(callKind), arguments, result, exception);
    results.append(mzComVariantC(int(status)));
    results.append(result);
    results.append(objectValue(mzComPtrC(exception)));
    return 0;
}

unsigned mzComIDispatchStubC::invokeByName(const mzComStringC &name, unsigned callKind,
                                           const mzComVariantArrayC &arguments, mzComVariantC &result,
                                           mzComPtrT<mzIException> &exception)
{
    mzComVariantArrayC args;
    args.append(mzComVariantC(name));
    args.append(mzComVariantC(int(callKind & ~unsigned(proxyCallAsync))));
    args.append(mzComVariantC(arguments));
    if (callKind & proxyCallAsync) {
        // Carried without waiting; the receiver reports only failures.
        mzComPtrT<mzIComObjectStubEx> stub(outer());
        const unsigned status = stub ? stub->invokeAsync(mzIDispatch::interfaceId(), mzComStringC("invokeByName"), args)
                                     : 1;
        if (status != 0)
            MZCOM_LOG(s_log, mzComLogDebug,
                      QStringLiteral("dispatchstub invokebyname async -> %1, %2 failed")
                          .arg(name.toQString())
                          .arg(callKind));
        return status;
    }
    mzComVariantArrayC results;
    const unsigned sent = call("invokeByName", args, results);
    if (sent != 0)
        return sent;
    int status = 1;
    if (results.count() != 3 || results.at(0).getExt(status) != 0)
        return 1;
    result = results.at(1);
    mzComPtrC raised;
    results.at(2).get(raised);
    exception = mzComPtrT<mzIException>(raised);
    return unsigned(status);
}

unsigned mzComIExceptionProxyC::invoke(const mzComStringC &method, const mzComVariantArrayC &args,
                                       mzComVariantArrayC &results)
{
    if (!m_target)
        return 1;
    if (isMethod(method, "@0") || isMethod(method, "@1")) {
        mzComStringC text;
        const unsigned status = isMethod(method, "@0") ? m_target->source(text) : m_target->description(text);
        results.append(mzComVariantC(text));
        return status;
    }
    if (isMethod(method, "@2")) {
        mzComPtrT<mzIException> inner;
        const unsigned status = m_target->getInnerException(inner);
        results.append(objectValue(mzComPtrC(inner)));
        return status;
    }
    if (isMethod(method, "@3") && args.count() == 1) {
        mzComPtrC inner;
        args.at(0).get(inner);
        return m_target->setInnerException(inner.get());
    }
    return 1;
}

unsigned mzComIExceptionStubC::text(const char *method, mzComStringC &out)
{
    mzComVariantC value;
    const unsigned status = callForOne(method, mzComVariantArrayC(), value);
    return status != 0 ? status : value.getExt(out);
}

unsigned mzComIExceptionStubC::source(mzComStringC &out)
{
    return text("@0", out);
}

unsigned mzComIExceptionStubC::description(mzComStringC &out)
{
    return text("@1", out);
}

unsigned mzComIExceptionStubC::getInnerException(mzComPtrT<mzIException> &out)
{
    out.clear();
    mzComVariantC value;
    const unsigned status = callForOne("@2", mzComVariantArrayC(), value);
    if (status != 0)
        return status;
    mzComPtrC inner;
    value.get(inner);
    out = mzComPtrT<mzIException>(inner);
    return 0;
}

unsigned mzComIExceptionStubC::setInnerException(mzIUnknown *inner)
{
    mzComVariantArrayC args;
    args.append(objectValue(mzComPtrC(inner)));
    mzComVariantArrayC results;
    return call("@3", args, results);
}

unsigned mzComIComObjectCollectionProxyC::invoke(const mzComStringC &method, const mzComVariantArrayC &args,
                                                 mzComVariantArrayC &results)
{
    if (!m_target)
        return 1;
    if (isMethod(method, "@0")) {
        int n = 0;
        const unsigned status = m_target->count(n);
        results.append(mzComVariantC(n));
        return status;
    }
    int index = 0;
    if (isMethod(method, "@1") && args.count() == 1 && args.at(0).getExt(index) == 0) {
        mzComPtrC object;
        const unsigned status = m_target->item(index, object);
        results.append(objectValue(object));
        return status;
    }
    return 1;
}

unsigned mzComIComObjectCollectionStubC::count(int &out)
{
    mzComVariantC value;
    const unsigned status = callForOne("@0", mzComVariantArrayC(), value);
    return status != 0 ? status : value.getExt(out);
}

unsigned mzComIComObjectCollectionStubC::item(int index, mzComPtrC &out)
{
    out.clear();
    mzComVariantArrayC args;
    args.append(mzComVariantC(index));
    mzComVariantC value;
    const unsigned status = callForOne("@1", args, value);
    if (status != 0)
        return status;
    value.get(out);
    return 0;
}
