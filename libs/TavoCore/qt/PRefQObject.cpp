#include "TavoCore/qt/PRefQObject.h"

// Out of line so that the vtables of both bases are emitted here.
PRefQObject::~PRefQObject() = default;
