#pragma once
// The core library's class module: when the component-model server starts it
// hands the engine the marshalling stubs and proxies of the core interfaces,
// the core class factories and the start-up objects of the library.

#include "TavoCore/mzcom/mzComClassModule.h"

class TavoCoreModule : public mzComClassModule
{
public:
    TavoCoreModule();

    void registerClasses() override;

    // The library's one module object.
    static TavoCoreModule *instance();
};
