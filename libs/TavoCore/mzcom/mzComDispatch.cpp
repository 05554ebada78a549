#include "TavoCore/mzcom/mzComDispatch.h"

#include "TavoCore/mzcom/mzComLog.h"
#include "TavoCore/mzcom/mzComObject.h"

#include <QSet>

namespace {
mzComLogCategory &codeTrack()
{
    return g_mzComCodeTrack;
}

void raiseLastError(const char *source, const char *description)
{
    mzComSetLastError(mzComStringC(source), mzComStringC(description));
}
} // namespace

mzIDispatchC::mzIDispatchC(const mzComPtrC &object) : m_dispatch(object) {}

mzIDispatchC::mzIDispatchC(mzIUnknown *object) : m_dispatch(object) {}

mzIDispatchC::mzIDispatchC(mzIDispatch *object) : m_dispatch(object) {}

mzIDispatchC::mzIDispatchC(const char *progId)
{
    mzComPtrC object;
    if (mzComCreateObject(progId, mzIDispatch::interfaceId(), object) == 0)
        m_dispatch = mzComPtrT<mzIDispatch>(object);
}

mzIDispatchC::mzIDispatchC(const char *, unsigned)
{
    // The running-object table is not part of this engine: there is no
    // running object to find, and the wrapper stays null.
}

bool mzIDispatchC::checkObject(bool forInvokeByName)
{
    mzComClearLastError();
    if (m_dispatch)
        return true;
    if (forInvokeByName)
        raiseLastError("Invoke", "Call on NULL object");
    else
        raiseLastError("Dispatch Call", "Empty Object");
    return false;
}

unsigned mzIDispatchC::invokeByName(const mzComStringC &name, unsigned callKind,
                                    const mzComVariantArrayC &arguments, mzComVariantC &result)
{
    if (!checkObject(true))
        return 1;
    return m_dispatch->invokeByName(name, callKind, arguments, result, mzComLastErrorHolder());
}

unsigned mzIDispatchC::invoke(const mzComStringC &name, const mzComVariantArrayC &arguments,
                              mzComVariantC &result)
{
    if (!checkObject(false))
        return 1;
    return m_dispatch->invokeByName(name, mzComCallMethod, arguments, result, mzComLastErrorHolder());
}

unsigned mzIDispatchC::invoke(const mzComStringC &name, const mzComVariantArrayC &arguments,
                              mzComVariantC &result, mzComPtrT<mzIException> &exception)
{
    if (!checkObject(false))
        return 1;
    exception.clear();
    return m_dispatch->invokeByName(name, mzComCallMethod, arguments, result, exception);
}

mzComVariantC mzIDispatchC::_invoke(const mzComStringC &name, const mzComVariantArrayC &arguments)
{
    mzComVariantC result;
    if (!checkObject(false))
        return result;
    if (m_dispatch->invokeByName(name, mzComCallMethod, arguments, result, mzComLastErrorHolder()) != 0
        && mzComLogEnabled(&codeTrack(), mzComLogTrace)) {
        mzComStringC text;
        mzComGetLastErrorText(text);
        mzComLogWrite(&codeTrack(), mzComLogTrace, __FILE__, __PRETTY_FUNCTION__, __LINE__,
                      mzComStringC("mzIDispatchC::invoke ->") + text);
    }
    return result;
}

mzComVariantC mzIDispatchC::invokeWithArgs(const mzComStringC &name, const mzComVariantArrayC &arguments)
{
    return _invoke(name, arguments);
}

mzComVariantC mzIDispatchC::getProperty(const mzComStringC &name)
{
    mzComVariantC result;
    if (!checkObject(false))
        return result;
    if (m_dispatch->invokeByName(name, mzComCallGet, mzComVariantArrayC(), result, mzComLastErrorHolder()) != 0
        && mzComLogEnabled(&codeTrack(), mzComLogTrace)) {
        mzComStringC text;
        mzComGetLastErrorText(text);
        mzComLogWrite(&codeTrack(), mzComLogTrace, __FILE__, __PRETTY_FUNCTION__, __LINE__,
                      mzComStringC("error:") + name + "::getProperty ->" + text);
    }
    return result;
}

unsigned mzIDispatchC::getProperty(const mzComStringC &name, mzComVariantC &result)
{
    if (!checkObject(false))
        return 1;
    return m_dispatch->invokeByName(name, mzComCallGet, mzComVariantArrayC(), result, mzComLastErrorHolder());
}

unsigned mzIDispatchC::setProperty(const mzComStringC &name, const mzComVariantC &value)
{
    if (!checkObject(false))
        return 1;
    mzComVariantArrayC arguments;
    arguments.append(value);
    mzComVariantC discarded;
    return m_dispatch->invokeByName(name, mzComCallPut, arguments, discarded, mzComLastErrorHolder());
}

unsigned mzIDispatchC::setDefValue(const mzComVariantC &value)
{
    return setProperty(mzComStringC(), value);
}

mzComVariantC mzIDispatchC::defValue() const
{
    mzComVariantC result;
    if (!m_dispatch || mzComInvokeDefault(m_dispatch.get(), result) != 0)
        return mzComVariantC();
    return result;
}

unsigned mzIDispatchC::conversionError(const mzComStringC &method, mzComPtrT<mzIException> *out)
{
    mzComPtrT<mzIException> e = mzComCreateException(
        mzComStringC("Typeconversion"), mzComStringC("Error convert return value in method '") + method + "'");
    if (out) {
        *out = e;
    } else {
        mzComPtrT<mzIException> &holder = mzComLastErrorHolder();
        holder.clear();
        holder = e;
    }
    return 0;
}

unsigned mzComInvokeDefault(mzIDispatch *object, mzComVariantC &result)
{
    if (!object)
        return 1;
    mzComPtrT<mzIException> dropped;
    return object->invokeByName(mzComStringC(), mzComCallMethod, mzComVariantArrayC(), result, dropped);
}

unsigned mzComPutDefault(mzIDispatch *object, const mzComVariantC &value)
{
    if (!object)
        return 1;
    mzComVariantArrayC arguments;
    arguments.append(value);
    mzComVariantC discarded;
    mzComPtrT<mzIException> dropped;
    return object->invokeByName(mzComStringC(), mzComCallPut, arguments, discarded, dropped);
}

unsigned mzComResolveDefaultValue(mzIDispatch *object, mzComVariantC &out)
{
    out.clear();
    if (!object)
        return 1;
    unsigned status = mzComInvokeDefault(object, out);
    if (status != 0)
        return status;
    // Follow objects whose default member gives an object again; an object
    // seen before ends the walk, so a cycle cannot run for ever.
    QSet<const void *> seen;
    mzComPtrC identity;
    object->queryInterface(mzIUnknown::interfaceId(), identity);
    seen.insert(identity.get());
    for (;;) {
        mzComPtrC next;
        if (out.get(next) != 0 || !next)
            break;
        mzComPtrT<mzIDispatch> dispatch(next);
        if (!dispatch || seen.contains(next.get()))
            break;
        seen.insert(next.get());
        mzComVariantC inner;
        if (mzComInvokeDefault(dispatch.get(), inner) != 0)
            break;
        out = inner;
    }
    return 0;
}

mzComVariantC invokeDispatchMethod(mzIDispatchC &object, const mzComStringC &method, int argument)
{
    mzComVariantArrayC arguments;
    arguments.append(mzComVariantC(argument));
    return object._invoke(method, arguments);
}
