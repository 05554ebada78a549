#pragma once
// Face information of a part's display mesh: the feature whose operation
// made the face, the face's role in that feature and its topological face
// number, so that a face picked in a 3D view leads back to its feature.

#include "TavoGeomCore/meshlib/FEMeshFaceInfoI.h"

class History;

class FEMeshFaceP3DInfoC : public FEMeshFaceInfoI
{
public:
    // Face roles.
    enum Role { RoleNone = 0, RoleTop = 1, RoleBottom = 2, RoleSide = 3 };

    // The feature is not owned and may be null.
    FEMeshFaceP3DInfoC(History *feature, bool planar, int faceId, int role);

    FEMeshFaceInfoI *clone() const override;
    int sourceFaceId() const override { return m_faceId; }
    // The attribute values bound to this face, as the meta-tree text of a
    // string list "TMPLIST"; empty when the face has no built feature of a
    // part. No topology attributes are bound to faces yet, so the list is
    // empty.
    QString attributeText() const override;

    History *feature() const { return m_feature; }
    bool isPlanar() const { return m_planar; }
    int faceId() const { return m_faceId; }
    int role() const { return m_role; }

private:
    History *m_feature;
    bool m_planar;
    int m_faceId;
    int m_role;
};

