#pragma once
// Script variable references: a script passes a variable by reference as an
// object answering the script engine's "mzScriptSymbolRefI". These functions
// recognise such references, read through them and follow them to objects.

#include "TavoCore/mzcom/mzComVariant.h"

struct mzScriptSymbolRefI : mzIUnknown {
    MZCOM_INTERFACE(mzScriptSymbolRefI)
    // The referenced value into a new variant; 0.
    virtual unsigned getValue(mzComVariantC &out) = 0;
    // 1 for a real script variable, 0 for other objects with the interface.
    virtual unsigned isScriptVariable(int &out) = 0;

protected:
    ~mzScriptSymbolRefI() = default;
};

bool mzComIsSymbolRef(mzIUnknown *object);
mzComPtrT<mzScriptSymbolRefI> mzComSymbolRefOf(mzIUnknown *object);
mzComVariantC getSymbolRefValue(mzScriptSymbolRefI *reference);
unsigned mzComSymbolRefRead(mzScriptSymbolRefI *reference, mzComVariantC &out);
int mzComSymbolRefFlag(mzScriptSymbolRefI *reference);
// Follows references while their values are dispatch objects; a variant
// holding the final object.
mzComVariantC mzComDerefObject(mzIUnknown *object);
// A new script variable ("VORED.Symbol") set to the value; null when none can
// be made.
mzComPtrT<mzScriptSymbolRefI> mzComMakeSymbolRef(const mzComVariantC &value);
