#pragma once
// Exception objects of the component model: a source, a description and an
// optional inner exception, so a failure deep in a call chain carries the
// failures that caused it. Each thread keeps a last exception, which the
// late-bound call wrappers fill and callers read after a failed call.

#include "TavoCore/mzcom/mzComBase.h"
#include "TavoCore/mzcom/mzComString.h"

struct mzIException : mzIUnknown {
    MZCOM_INTERFACE(mzIException)
    virtual unsigned source(mzComStringC &out) = 0;
    virtual unsigned description(mzComStringC &out) = 0;
    virtual unsigned getInnerException(mzComPtrT<mzIException> &out) = 0;
    // Appends at the end of the chain.
    virtual unsigned setInnerException(mzIUnknown *inner) = 0;

protected:
    ~mzIException() = default;
};

class mzComExceptionC : public defMZCOMWrapperNewT<mzComExceptionC, mzIException>
{
public:
    mzComExceptionC(const mzComStringC &source, const mzComStringC &description,
                    mzIException *inner = nullptr);

    unsigned queryInterface(const mzIIDS &id, mzComPtrC &out) override;
    unsigned source(mzComStringC &out) override;
    unsigned description(mzComStringC &out) override;
    unsigned getInnerException(mzComPtrT<mzIException> &out) override;
    unsigned setInnerException(mzIUnknown *inner) override;

private:
    mzComStringC m_description;
    mzComStringC m_source;
    mzComPtrT<mzIException> m_inner;
};

// A new exception object (count 1 in the returned pointer).
mzComPtrT<mzIException> mzComCreateException(const mzComStringC &source,
                                             const mzComStringC &description,
                                             mzIException *inner = nullptr);
// The text of the whole chain: for each exception the separator, its source,
// the separator and its description. Empty for a null pointer.
mzComStringC mzComExceptionText(mzIException *exception, const mzComStringC &separator);
// The chain text of an exception given as any interface; true when not empty.
bool mzComGetExceptionText(mzIUnknown *exception, mzComStringC &out, const mzComStringC &separator);

// The calling thread's last exception holder, made on first use. Pass it as
// the exception out-parameter of a late-bound call.
mzComPtrT<mzIException> &mzComLastErrorHolder();
// A copy of the calling thread's last exception (null when none).
mzComPtrT<mzIException> mzComGetLastError();
// The chain text of the last exception with "\n" separators; true when there
// is one and its text is not empty.
bool mzComGetLastErrorText(mzComStringC &out);
// Empties the calling thread's last exception.
void mzComClearLastError();
// Makes a new exception the calling thread's last exception.
void mzComSetLastError(const mzComStringC &source, const mzComStringC &description);
