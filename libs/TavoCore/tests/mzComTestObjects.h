#pragma once
// Small component objects the component-model tests call through.

#include "TavoCore/mzcom/mzComBase.h"
#include "TavoCore/mzcom/mzComVariant.h"
#include "TavoCore/mzcom/mzComVariantArray.h"
#include "TavoCore/mzcom/mzScriptSymbolRef.h"

// An object whose default member (empty name, method or get) yields a value
// and whose default put stores one; other names fail.
class TestValueObject : public mzComDispatchBaseC
{
public:
    explicit TestValueObject(const mzComVariantC &value = mzComVariantC()) : value(value) {}
    unsigned invokeByName(const mzComStringC &name, unsigned kind, const mzComVariantArrayC &args,
                          mzComVariantC &result, mzComPtrT<mzIException> &) override
    {
        if (!name.isEmpty())
            return 1;
        if (kind == 4) {
            if (args.count() != 1)
                return 1;
            value = args.at(0);
            return 0;
        }
        result = value;
        return 0;
    }
    static mzComPtrC make(const mzComVariantC &value)
    {
        return mzComPtrC((new TestValueObject(value))->unknownInterface());
    }
    mzComVariantC value;
};

// A script variable: a reference whose value is read and put through the
// default member.
class TestSymbol : public TestValueObject, public mzScriptSymbolRefI
{
public:
    explicit TestSymbol(const mzComVariantC &value = mzComVariantC(), int isVariable = 1)
        : TestValueObject(value), m_flag(isVariable)
    {
    }
    unsigned queryInterface(const mzIIDS &id, mzComPtrC &out) override
    {
        if (id == mzScriptSymbolRefI::interfaceId()) {
            out = static_cast<mzIUnknown *>(static_cast<mzScriptSymbolRefI *>(this));
            return 0;
        }
        return TestValueObject::queryInterface(id, out);
    }
    unsigned addRef() override { return mzComBaseC::addRef(); }
    unsigned release() override { return mzComBaseC::release(); }
    unsigned getValue(mzComVariantC &out) override
    {
        out = value;
        return 0;
    }
    unsigned isScriptVariable(int &out) override
    {
        out = m_flag;
        return 0;
    }
    static mzComPtrC make(const mzComVariantC &value, int isVariable = 1)
    {
        return mzComPtrC((new TestSymbol(value, isVariable))->unknownInterface());
    }

private:
    int m_flag;
};

// A plain object without mzIDispatch.
class TestPlainObject : public mzComBaseC
{
public:
    static mzComPtrC make() { return mzComPtrC(static_cast<mzComBaseC *>(new TestPlainObject)); }
};
