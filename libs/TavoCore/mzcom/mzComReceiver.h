#pragma once
// Receivers: small objects into which the string service pushes encoded text,
// so that no buffer crosses between modules. Each collects what it receives.

#include "TavoCore/mzcom/mzComBase.h"

#include <string>

struct mzIByteReceiver : mzIUnknown {
    MZCOM_INTERFACE(mzIByteReceiver)
    virtual unsigned receive(const char *data, int count) = 0;

protected:
    ~mzIByteReceiver() = default;
};

struct mzIWCharReceiver : mzIUnknown {
    MZCOM_INTERFACE(mzIWCharReceiver)
    // 16-bit code units.
    virtual unsigned receive(const char16_t *data, int count) = 0;

protected:
    ~mzIWCharReceiver() = default;
};

class mzIByteReceiverImpl : public mzComObjectT<mzIByteReceiver>
{
public:
    unsigned receive(const char *data, int count) override;

    const std::string &collected() const { return m_data; }

private:
    std::string m_data;
};

class mzIWCharReceiverImpl : public mzComObjectT<mzIWCharReceiver>
{
public:
    unsigned receive(const char16_t *data, int count) override;

    const std::u16string &collected() const { return m_data; }

private:
    std::u16string m_data;
};
