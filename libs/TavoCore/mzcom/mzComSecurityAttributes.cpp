#include "TavoCore/mzcom/mzComSecurityAttributes.h"

#include <new>

SECURITY_ATTRIBUTES *makeSecurityAttributes(const QString &sddl)
{
    // Generic access for the owner; the platform's own default granted it to
    // everyone, which here would let any user rewrite the shared tables.
    const QString text = sddl.isEmpty() ? QStringLiteral("D:(A;OICI;GA;;;OW)") : sddl;
    mode_t permissions = 0;
    if (!sddlToPermissions(text, SDDL_REVISION_1, &permissions))
        return nullptr;
    auto *attributes = new (std::nothrow) SECURITY_ATTRIBUTES;
    if (!attributes)
        return nullptr;
    attributes->nLength = sizeof(SECURITY_ATTRIBUTES);
    attributes->permissions = permissions;
    attributes->bInheritHandle = false;
    return attributes;
}

void freeSecurityAttributes(SECURITY_ATTRIBUTES *attributes)
{
    delete attributes;
}
