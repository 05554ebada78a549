#pragma once
// The display record of one part of a 3D pane: what to draw (a mesh), where
// (one placement per occurrence) and how (colours, transparency, texture,
// display list). Panes share records through refHandle and find them by
// partId; records of the same groupId are occurrences of one geometry and
// share its display list.

#include "TavoCore/qt/PColor.h"
#include "TavoCore/qt/reference.h"
#include "math/matrixC4x4.h"
#include "math/vectorC3d.h"

#include <QList>
#include <QString>

#include <cstdint>

class FEMeshPartC;

// The texture of a part as its "TEX1" keys describe it. The constructor only
// makes the texts; the pane's texture loader stores the key defaults first.
class PartTextureSettings
{
public:
    QString file;
    QString envMode;
    QString genMode;
    QString extra;
    QString mapU;
    QString mapV;
    QString wrapU;
    QString wrapV;
    float size = 1.0f;
    float sizeU = 1.0f;
    float sizeV = 1.0f;
    float mapAngle = 0.0f;
    float moveU = 0.0f;
    float moveV = 0.0f;
    bool floating = false;
    bool singleSide = false;
    int side = 1;
    // OpenGL texture name; -1 while there is none.
    int textureName = -1;
};

class PartInfoBaseC : public ReferencableObject
{
public:
    PartInfoBaseC();
    ~PartInfoBaseC() override;
    PartInfoBaseC(const PartInfoBaseC &) = delete;
    PartInfoBaseC &operator=(const PartInfoBaseC &) = delete;

    virtual double unitFactor() const;
    virtual QString unitName() const;
    // The mesh to draw; null when there is none.
    virtual FEMeshPartC *mesh() const = 0;
    // Corners of the mesh's box in the part's own coordinates; false when
    // the part has no box.
    virtual bool meshBox(vectorC3d &min, vectorC3d &max) const = 0;
    // The box of the part's own geometry.
    virtual bool partBox(vectorC3d &min, vectorC3d &max) const = 0;
    // The transparency the part takes when shown without an explicit value.
    virtual double defaultTransparency() const;

    // currentColor when set (red 0 or more), else baseColor.
    PColor effectiveColor() const;
    // The stored transparency, raised to the transparent-view minimum while
    // that view is on.
    double effectiveTransparency() const;

    // Shared by all records: the pane switches this while parts move.
    static void setTransparentView(bool on);
    static bool transparentView();
    static void setMovingTransparencyMinimum(double value);
    static double movingTransparencyMinimum();

    int groupId = 0;
    int partId = 0;
    int displayList = -1;
    bool displayListDirty = false;
    PColor baseColor{0, 0, 0, 0};
    PColor currentColor{-1, -1, -1, 0};
    PartTextureSettings texture;
    double fadeStart = 0.0;
    double fadeTarget = 0.0;
    bool fading = false;
    QList<matrixC4x4> placements;
    bool visible = false;
    bool compareFlag = false;
    double transparency = 0.0;
    double presetTransparency = 0.0;
    QString labelTitle;
    QString labelText;
};

// A part drawn straight from a mesh.
class MeshInfoC : public PartInfoBaseC
{
public:
    MeshInfoC();
    explicit MeshInfoC(const refHandle<FEMeshPartC> &mesh);
    ~MeshInfoC() override;

    FEMeshPartC *mesh() const override;
    bool meshBox(vectorC3d &min, vectorC3d &max) const override;
    bool partBox(vectorC3d &min, vectorC3d &max) const override;

    void setMesh(const refHandle<FEMeshPartC> &mesh);
    const refHandle<FEMeshPartC> &meshHandle() const { return m_mesh; }

private:
    refHandle<FEMeshPartC> m_mesh;
};
