#pragma once
// What the member handlers of script proxies work with: the argument list,
// the exceptions that end or reject a call, by-reference arguments that are
// written back into the caller's script variables, and the argument readers.

#include "TavoCore/mzcom/mzComException.h"
#include "TavoCore/mzcom/mzComVariant.h"
#include "TavoCore/mzcom/mzComVariantArray.h"
#include "TavoCore/mzcom/mzScriptSymbolRef.h"

#include <QByteArray>

#include <memory>
#include <typeinfo>
#include <vector>

// A handler rejects the candidate: the next member of the name is tried.
class proxyAutoTypeCastExceptionC
{
public:
    int code = 1;
};

// A member failed; code 0 passes the error on unchanged.
class proxyExecuteExceptionC
{
public:
    proxyExecuteExceptionC(int code, const mzComStringC &source, const mzComStringC &description)
        : code(code), source(source), description(description)
    {
    }
    int code;
    mzComStringC source;
    mzComStringC description;
};

// A member passes on the exception of a call it made.
class proxyExecuteComExceptionC
{
public:
    proxyExecuteComExceptionC(const mzComPtrT<mzIException> &exception, int code)
        : code(code), exception(exception)
    {
    }
    int code;
    mzComPtrT<mzIException> exception;
};

[[noreturn]] void throwProxyAutoTypeCastException();
[[noreturn]] void throwProxyExecuteException(const mzComStringC &description, const mzComStringC &source,
                                             int code = 1);
[[noreturn]] void throwProxyExecuteComException(const mzComPtrT<mzIException> &exception, int code = 1);

// The any-type argument of a handler.
class proxyAutoTypeCastC : public mzComVariantC
{
public:
    using mzComVariantC::mzComVariantC;
    proxyAutoTypeCastC(const mzComVariantC &v) : mzComVariantC(v) {}
};

namespace proxy_helper {

// Carries a by-reference argument back into the caller's variable.
class proxyAutoTypeCastRefHelperC
{
public:
    virtual ~proxyAutoTypeCastRefHelperC() = default;
    virtual bool bind(const mzComPtrT<mzScriptSymbolRefI> &reference) = 0;
    virtual bool commit() = 0;
};

template <class T> class proxyAutoTypeCastRefHelperT : public proxyAutoTypeCastRefHelperC
{
public:
    bool bind(const mzComPtrT<mzScriptSymbolRefI> &reference) override;
    bool commit() override;
    T value{};

private:
    mzComPtrT<mzScriptSymbolRefI> m_reference;
};

} // namespace proxy_helper

class proxyAutoParaListC
{
public:
    explicit proxyAutoParaListC(const mzComVariantArrayC &arguments);
    proxyAutoParaListC();
    // Writes back by-reference arguments. A write-back that fails after the
    // call's outcome is settled is not reported: the outcome stands.
    ~proxyAutoParaListC();

    int count() const { return int(m_items.size()); }
    // The argument; an index outside the list rejects the candidate.
    mzComVariantC &at(int index);
    int currentIndex() const { return m_current; }
    void toVariantArray(mzComVariantArrayC &out) const;
    // Commits and drops every write-back object in order; false at the first
    // commit that fails (later items keep theirs).
    bool finishWriteBacks();

    // Attaches a write-back object to an item (an earlier one is dropped).
    void setWriteBack(int index, proxy_helper::proxyAutoTypeCastRefHelperC *helper);

private:
    proxyAutoParaListC(const proxyAutoParaListC &) = delete;
    proxyAutoParaListC &operator=(const proxyAutoParaListC &) = delete;

    struct Item {
        mzComVariantC value;
        std::unique_ptr<proxy_helper::proxyAutoTypeCastRefHelperC> writeBack;
    };
    std::vector<Item> m_items;
    int m_current = -1;
};

// A by-reference argument (T is QString or mzComVariantC): the variable's
// current value, written back when the call returns.
template <class T> T &proxyAutoCastRef(proxyAutoParaListC &list, int index);

// The handler's static list of run-time types: the result, then each argument.
template <class... T> const std::type_info *const *proxyTypeList()
{
    static const std::type_info *const list[] = {&typeid(T)..., nullptr};
    return list;
}

// Argument readers; a failed read rejects the candidate.
int variantToInt(const mzComVariantC &value, bool lenient);
double variantToDouble(const mzComVariantC &value, bool lenient);
mzComStringC variantToString(const mzComVariantC &value, bool lenient);
mzComVariantArrayC toVariantArray(const mzComVariantC &value, bool lenient);
QString toQString(const mzComVariantC &value, bool lenient);
QByteArray toQByteArray(const mzComVariantC &value, bool lenient);
