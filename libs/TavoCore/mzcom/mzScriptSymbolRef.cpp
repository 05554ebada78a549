#include "TavoCore/mzcom/mzScriptSymbolRef.h"

#include "TavoCore/mzcom/mzComDispatch.h"
#include "TavoCore/mzcom/mzComObject.h"

#include <QSet>

bool mzComIsSymbolRef(mzIUnknown *object)
{
    return bool(mzComSymbolRefOf(object));
}

mzComPtrT<mzScriptSymbolRefI> mzComSymbolRefOf(mzIUnknown *object)
{
    return mzComPtrT<mzScriptSymbolRefI>(object);
}

mzComVariantC getSymbolRefValue(mzScriptSymbolRefI *reference)
{
    mzComVariantC value;
    if (reference)
        reference->getValue(value);
    return value;
}

unsigned mzComSymbolRefRead(mzScriptSymbolRefI *reference, mzComVariantC &out)
{
    return reference ? reference->getValue(out) : 1;
}

int mzComSymbolRefFlag(mzScriptSymbolRefI *reference)
{
    int flag = 0;
    if (reference)
        reference->isScriptVariable(flag);
    return flag;
}

mzComVariantC mzComDerefObject(mzIUnknown *object)
{
    mzComPtrC current(object);
    // A reference already visited ends the walk.
    QSet<const void *> seen;
    while (current && !seen.contains(current.get())) {
        seen.insert(current.get());
        mzComPtrT<mzScriptSymbolRefI> reference(current);
        if (!reference)
            break;
        mzComVariantC value = getSymbolRefValue(reference.get());
        mzComPtrT<mzIDispatch> next = value.toDispatch();
        if (!next)
            break;
        current = mzComPtrC(next);
    }
    mzComVariantC result;
    result = current;
    return result;
}

mzComPtrT<mzScriptSymbolRefI> mzComMakeSymbolRef(const mzComVariantC &value)
{
    mzComPtrT<mzScriptSymbolRefI> reference;
    mzComPtrC object;
    if (mzComCreateObject("VORED.Symbol", mzScriptSymbolRefI::interfaceId(), object) != 0 || !object)
        return reference;
    reference = static_cast<mzScriptSymbolRefI *>(object.get());
    mzComPutDefault(mzComPtrT<mzIDispatch>(object).get(), value);
    return reference;
}
