#pragma once
// The 16-byte globally unique ids of Windows (GUID) as our stand-ins use them.

#include <QString>
#include <cstdint>

struct GUID
{
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};

bool operator==(const GUID &a, const GUID &b);
inline bool operator!=(const GUID &a, const GUID &b)
{
    return !(a == b);
}

// The registry form, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case.
QString guidToString(const GUID &id);
