#pragma once
// The features of a part's feature history. A part keeps its features in
// order and regenerates its body by replaying them: each feature is handed
// the running body of the features before it and the part's display mesh,
// and leaves its own contribution.
//
// Features are reference counted (held through refHandle) and receive the
// notifications of what they are built from through their ReferingObject
// base.

#include "TavoCore/qt/reference.h"

#include <QString>
#include <QStringList>

class FEMeshPartC;
class Part;

// The result record of a body feature: the solid of the BSP modeller that
// the feature built. Features hand the running body on as a pointer to the
// last valid record; the features built here produce none.
class FeatureBody;

// The placement of a sketch or plane: x axis, y axis, z axis (the normal)
// and origin. As a matrix it reads, row by row, [x 0], [y 0], [z 0],
// [origin 1].
struct Placement {
    qint64 valid = 0;
    double xAxis[3] = {0, 0, 0};
    double yAxis[3] = {0, 0, 0};
    double zAxis[3] = {0, 0, 0};
    double origin[3] = {0, 0, 0};
};

class History : public CommunicatingObject
{
public:
    // Feature type codes (featureType); no class has 4.
    enum Type {
        TypeBase = 0,
        TypeCut = 1,
        TypePlane = 2,
        TypeSketch = 3,
        TypePattern = 5,
        TypeDrawing = 6,
        TypeImportedBody = 7,
        TypeSweepBase = 8,
        TypeSweepCut = 9,
        TypeHeliCut = 10,
        TypeSplit = 11,
    };

    // Effects on the body (bodyEffect).
    enum BodyEffect { EffectNone = 0, EffectGeometryOnly = 1, EffectAdds = 2, EffectRemoves = 3 };

    History(const QString &name, Part *part);
    ~History() override;

    History(const History &) = delete;
    History &operator=(const History &) = delete;

    // 0 success, negative error, positive warning.
    int getStatus() const { return m_status; }
    void setStatus(int status) { m_status = status; }
    const QString &getName() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    // The feature number; the plane feature's constructor sets its kind.
    int getId() const { return m_id; }
    void setId(int id) { m_id = id; }
    Part *getPart() const { return m_part; }
    // An inactive feature takes no part in regeneration.
    bool isActive() const { return m_active; }
    void setActive(bool active) { m_active = active; }

    virtual int featureType() const = 0;
    virtual bool isBodyFeature() const { return false; }
    // The body feature's result record; null for the other features.
    virtual FeatureBody *getResult() { return nullptr; }
    // Marks the cached result out of date.
    virtual void resetResult() {}
    // Called whenever an input of the feature changes.
    virtual void invalidate() = 0;
    virtual bool isBuilt() const { return true; }
    virtual void checkReferences() {}
    virtual int bodyEffect() const { return EffectNone; }
    // Replays the feature. runningBody points to the running body pointer
    // (null before the first body feature); partMesh to the part's display
    // mesh handle. The outcome is left in the status.
    virtual void rebuild(FeatureBody **runningBody, refHandle<FEMeshPartC> *partMesh) = 0;

    // An invalidated input invalidates the feature.
    void receive(NotificationEvent *event, void *cookie) override;

protected:
    // Tells the part that this feature and everything after it changed.
    void invalidatePart();

private:
    int m_status = 0;
    QString m_name;
    int m_id = 0;
    Part *m_part;
    bool m_active = true;
};
