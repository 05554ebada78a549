#pragma once
// A reference plane of a part. Every part starts with the three principal
// planes, which sketches are attached to; they produce no solid and never
// change.

#include "TavoGeomCore/kernel/History.h"

class HPlane : public History
{
public:
    // Plane kinds: the principal planes.
    enum Kind { KindXY = 1, KindYZ = 2, KindZX = 3 };

    // The feature number is the kind; a principal plane gets its fixed
    // placement.
    HPlane(int planeKind, const QString &name, Part *part);
    ~HPlane() override;

    int featureType() const override { return TypePlane; }
    int bodyEffect() const override { return EffectGeometryOnly; }
    void invalidate() override;
    // The principal planes never report built: their placement is fixed
    // rather than computed.
    bool isBuilt() const override { return m_built; }
    void rebuild(FeatureBody **runningBody, refHandle<FEMeshPartC> *partMesh) override;

    int getPlaneKind() const { return m_planeKind; }
    Placement getPlacement() const { return m_placement; }

private:
    int m_planeKind;
    bool m_built = false;
    Placement m_placement;
};
