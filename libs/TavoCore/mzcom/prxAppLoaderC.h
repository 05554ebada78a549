#pragma once
// The script object of the application loader ("qrvtools.apploader"):
// RunApp(name, arguments) gives the application object, starting the
// application when it does not run.

#include "TavoCore/mzcom/proxyObject.h"

class prxAppLoaderC : public proxyObjectC
{
public:
    const proxyClassInfoS *classTable() const override;
    static const proxyClassInfoS s_classInfo;
};
