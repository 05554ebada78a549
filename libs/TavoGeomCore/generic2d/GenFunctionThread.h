#pragma once
// The screw-thread functions of the formula language: GETTHREADTEXT and
// GETTHREADVALUE (diameter, norm, designation, pitch, column) read a column of
// the first line of a thread norm that matches the diameter, designation and
// pitch (each only when given: a positive number, a text that is not empty).
// A norm that does not exist, or no matching line, gives an invalid value.

#include "TavoGeomCore/generic2d/GenFunctionDesc.h"

GEN_FUNCTION_CLASS(gfGetThreadText)
GEN_FUNCTION_CLASS(gfGetThreadVal)
