#pragma once
// The Windows version queries for scripts, created by the proxy factory under
// the class name "prxWindowsVersion": IsOSNT, IsOSNT64,
// GetWindowsVersion_Local and GetWindowsVersion_Remote (machine name).

#include "TavoCore/mzcom/proxyObject.h"

class prxWindowsVersion : public proxyObjectC
{
public:
    prxWindowsVersion();
    ~prxWindowsVersion() override;

    const proxyClassInfoS *classTable() const override;
    static proxyObjectC *create();
    static const proxyClassInfoS s_classInfo;
};
