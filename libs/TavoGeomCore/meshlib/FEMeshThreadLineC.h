#pragma once
// A thread line kept by a mesh part: the axis of a modelled thread with its
// measures, placed in the part.

#include "math/matrixC4x4.h"
#include "math/vectorC3d.h"

class FEMeshThreadLineC
{
public:
    // The start and end points are the placement applied to (0, 0, start
    // offset) and (0, 0, start offset + end offset).
    FEMeshThreadLineC(const matrixC4x4 &placement, double length, double diameter, double diameter2,
                      bool kindFlag, double startOffset, double endOffset, double pitch, double radius1,
                      double radius2);

    // Moves the thread line by a placement change: M × placement, and both
    // points through M.
    void transform(const matrixC4x4 &m);

    matrixC4x4 placement;
    double length;
    double diameter;
    double diameter2;
    double startOffset;
    double endOffset;
    double pitch;
    double radius1;
    double radius2;
    bool kindFlag;
    vectorC3d startPoint;
    vectorC3d endPoint;
};
