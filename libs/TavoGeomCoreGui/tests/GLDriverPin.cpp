// The OpenGL tests of this library need the driver pinning of the OpenGL
// library's tests to keep the leak checker's suppressions working.
#include "TavoOpenGL/tests/GLDriverPin.cpp"
