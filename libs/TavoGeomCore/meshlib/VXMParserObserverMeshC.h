#pragma once
// The receiver of a parsed VXM model that builds the viewer's display
// assembly: one display part per part block, filled triangle by triangle,
// and one instance per placement. It also merges the placed instances of the
// assembly into one mesh part for callers that want a single mesh.

#include "TavoGeomCore/importlib/VXMParserObserverI.h"
#include "TavoGeomCore/meshlib/FEDisplayAssemblyC.h"

class VXMParserObserverMeshC : public VXMParserObserverI
{
public:
    // skipOptimize 0: every finished part is also optimised into large faces
    // and given smooth normals; otherwise parts keep their triangles and are
    // only oriented. The assembly is not owned.
    VXMParserObserverMeshC(FEDisplayAssemblyC *target, int skipOptimize);
    ~VXMParserObserverMeshC() override;
    VXMParserObserverMeshC(const VXMParserObserverMeshC &) = delete;
    VXMParserObserverMeshC &operator=(const VXMParserObserverMeshC &) = delete;

    void beginPart() override;
    void endPart() override;
    void addTriangle(const vectorC3d &a, const vectorC3d &b, const vectorC3d &c, const PColor *color) override;
    void setName(const QString &name) override;
    void setId(const QString &id) override;
    void setColor(const PColor &color) override;
    void addThreadLine(const matrixC4x4 &placement, double length, double diameter, double diameter2, bool kindFlag,
                       double startOffset, double endOffset, double pitch, double radius1, double radius2) override;
    void addLabels(const vectorC3d &position, const QList<vectorC3d> &points,
                   const QHash<QString, QString> &firstTexts, const QHash<QString, QString> &secondTexts) override;
    void addAttribute(const QString &name, const QString &value) override;
    // Makes exactly the listed point pairs sharp (when the list has an even
    // length), orients the part and, unless skipOptimize, optimises it.
    void setFeatureEdges(const QList<int> &indices, const QList<vectorC3d> &points) override;
    // An instance of a part not read yet waits until the part comes; one of a
    // part that never comes is dropped.
    void addInstance(int partNumber, const matrixC4x4 &placement, const matrixC4x4 &explodedPlacement) override;
    void setUnitFactor(double factor) override;

    // Every instance's part moved by its current placement, merged into
    // target (in the units of the first instance's part). False when the
    // assembly has no instance.
    bool mergeInstances(FEMeshPartC *target) const;

    // The part of the block being read (or the last one read).
    FEDisplayPartC *currentPart() const { return m_part.data(); }
    int skipOptimize() const { return m_skipOptimize; }

private:
    struct PendingInstance {
        int partNumber;
        matrixC4x4 placement;
        matrixC4x4 explodedPlacement;
    };

    FEDisplayAssemblyC *m_target;
    refHandle<FEDisplayPartC> m_part;
    int m_skipOptimize;
    QList<PendingInstance> m_pending;
};
