#pragma once
// Security attributes of the component model's shared objects (shared
// memory, channel end points).

#include "platform/win32/sddl.h"

#include <QString>

// The attributes of an SDDL text, null when it cannot be read (errno then
// tells why). The empty text gives the default: access for the user that
// runs the component model only, so that no other user can read or change
// its shared tables. Free with freeSecurityAttributes.
SECURITY_ATTRIBUTES *makeSecurityAttributes(const QString &sddl);
void freeSecurityAttributes(SECURITY_ATTRIBUTES *attributes);

// Holds the default attributes for its lifetime.
class mzComSecurityAttributes
{
public:
    mzComSecurityAttributes() : m_attributes(makeSecurityAttributes(QString())) {}
    ~mzComSecurityAttributes() { freeSecurityAttributes(m_attributes); }

    // Null when they could not be made.
    SECURITY_ATTRIBUTES *get() const { return m_attributes; }
    // The permission bits to create objects with (owner only without attributes).
    mode_t permissions() const { return m_attributes ? m_attributes->permissions : mode_t(0600); }

private:
    mzComSecurityAttributes(const mzComSecurityAttributes &) = delete;
    mzComSecurityAttributes &operator=(const mzComSecurityAttributes &) = delete;

    SECURITY_ATTRIBUTES *m_attributes;
};
