#pragma once
// The error of a failed OLE Automation call, as handlers that drive such
// objects throw it: a status code, an optional message of its own and
// optional error information (description and source).
//
// Header-only on purpose: the platform library then adds no archive of its
// own to the whole-archive link of the shared library.

#include <QString>

#include <cstdint>

class comErrorC
{
public:
    explicit comErrorC(uint32_t status, const QString &message = QString())
        : m_status(status), m_message(message)
    {
    }
    comErrorC(uint32_t status, const QString &description, const QString &source)
        : m_status(status), m_hasErrorInfo(true), m_description(description), m_source(source)
    {
    }

    uint32_t status() const { return m_status; }
    bool hasErrorInfo() const { return m_hasErrorInfo; }
    QString description() const { return m_description; }
    QString source() const { return m_source; }

    // The error's own message; else "IDispatch error #n" for the status codes
    // of the interface facility from 0x200 up, else "Unknown error 0x...".
    QString errorMessage() const
    {
        if (!m_message.isEmpty())
            return m_message;
        if ((m_status & 0xffff0000u) == 0x80040000u && (m_status & 0xffffu) >= 0x200)
            return QStringLiteral("IDispatch error #%1").arg((m_status & 0xffffu) - 0x200);
        return QStringLiteral("Unknown error 0x") + QString::number(m_status, 16).toUpper();
    }

private:
    uint32_t m_status;
    QString m_message;
    bool m_hasErrorInfo = false;
    QString m_description;
    QString m_source;
};

inline QString comErrorMessage(const comErrorC &error)
{
    return error.errorMessage();
}
