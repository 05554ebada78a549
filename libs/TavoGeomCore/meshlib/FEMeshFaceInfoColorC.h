#pragma once
// Face information that gives a face its own colour (a VXM triangle colour,
// for instance).

#include "TavoGeomCore/meshlib/FEMeshFaceInfoI.h"
#include "TavoCore/qt/PColor.h"

class FEMeshFaceInfoColorC : public FEMeshFaceInfoI
{
public:
    explicit FEMeshFaceInfoColorC(const PColor &color) : m_color(color) {}

    FEMeshFaceInfoI *clone() const override;
    // A colour does not name a face of a source model.
    int sourceFaceId() const override { return -1; }
    // Meta-tree text of a list "TMPLIST" whose one string element is the
    // class instance "SYS_FaceAttributeColor" with the double properties R,
    // G and B (value and six-digit expression text).
    QString attributeText() const override;

    PColor color() const { return m_color; }

private:
    PColor m_color;
};
