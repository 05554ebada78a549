#include "TavoGeomCore/meshlib/FEMeshThreadLineC.h"

FEMeshThreadLineC::FEMeshThreadLineC(const matrixC4x4 &placement_, double length_, double diameter_,
                                     double diameter2_, bool kindFlag_, double startOffset_, double endOffset_,
                                     double pitch_, double radius1_, double radius2_)
    : placement(placement_), length(length_), diameter(diameter_), diameter2(diameter2_),
      startOffset(startOffset_), endOffset(endOffset_), pitch(pitch_), radius1(radius1_), radius2(radius2_),
      kindFlag(kindFlag_), startPoint(placement_.transformPoint(vectorC3d(0, 0, startOffset_))),
      endPoint(placement_.transformPoint(vectorC3d(0, 0, startOffset_ + endOffset_)))
{
}

void FEMeshThreadLineC::transform(const matrixC4x4 &m)
{
    placement = m * placement;
    startPoint = m.transformPoint(startPoint);
    endPoint = m.transformPoint(endPoint);
}
