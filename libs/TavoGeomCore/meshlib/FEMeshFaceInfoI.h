#pragma once
// Information attached to a mesh face: where it came from in the source model
// and what it carries (a colour, a feature). Shared between faces and copies
// of faces by reference.

#include "TavoCore/qt/reference.h"

#include <QString>

class FEMeshFaceInfoI : public ReferencableObject
{
public:
    // A new face information with the same content.
    virtual FEMeshFaceInfoI *clone() const = 0;
    // Identifies the face of the source model from which the mesh face came.
    virtual int sourceFaceId() const = 0;
    // The information as class-instance attribute text.
    virtual QString attributeText() const = 0;
};
