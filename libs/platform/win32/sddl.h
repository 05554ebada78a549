#pragma once
// Stand-in for security descriptors given as SDDL text: the access rules of
// the descriptor's DACL read into POSIX permission bits of the objects made
// with it (shared memory, lock files).
//
// Allow entries ("A") add and deny entries ("D") remove rights; the trustees
// map to the owner ("OW", "CO"), the group ("BU", "AU") or everyone ("WD").
// Administrators ("BA") and the system ("SY") are root here and need no bits.
// Generic and file rights map to read and write; execution has no meaning for
// these objects. The owner always keeps read and write, as the creator of an
// object can always reach it on the platform.

#include <QString>

#include <cstdint>
#include <sys/types.h>

constexpr uint32_t SDDL_REVISION_1 = 1;

// False for a malformed text or an unknown revision, with errno EINVAL.
bool sddlToPermissions(const QString &sddl, uint32_t revision, mode_t *permissions);

// The attributes objects are created with: the permission bits stand where
// the platform keeps a pointer to the security descriptor.
struct SECURITY_ATTRIBUTES {
    uint32_t nLength;
    mode_t permissions;
    bool bInheritHandle;
};
