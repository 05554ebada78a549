#pragma once
// A point of three doubles as the geometry code hands it between libraries.

#include "math/vectorC3d.h"

using Point3D = vectorC3d;
