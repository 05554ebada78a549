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
    // The text of the class-instance attribute "SYS_FaceAttributeColor"
    // needs the class-instance schema, which this library does not have
    // yet; until then the text is empty.
    QString attributeText() const override;

    PColor color() const { return m_color; }

private:
    PColor m_color;
};
