#pragma once
// Rigid alignment of the vertices of one mesh part (the source) with those of
// another (the target) by iterative closest points. Each step pairs every
// placed source vertex with its nearest placed target vertex under the
// current estimate, keeps the best share of the pairs and solves in closed
// form (Horn's unit quaternion) for the rotation and translation that map the
// kept source points best onto their partners.

#include "math/AlgorithmIF.h"
#include "math/matrixC4x4.h"
#include "math/vectorC3d.h"

#include <QList>

#include <memory>

class FEMeshVertexHashC;
class IcpTargetIndexC;

// One pairing of a step.
class IcpCorrespondenceC
{
public:
    // Between the moved source point and its nearest target point.
    double distance = 0.0;
    // The placed source point under the current estimate.
    vectorC3d movedSource;
    // The target vertex, under the target placement, nearest to movedSource.
    vectorC3d nearestTarget;
    // The source vertex under the source placement.
    vectorC3d placedSource;
};

class IterativeClosestPointAlgo : public AlgorithmIF
{
public:
    // The hashes are not owned; they must outlive the algorithm and must not
    // change while it runs. A null or empty hash makes the algorithm empty.
    IterativeClosestPointAlgo(FEMeshVertexHashC *sourceHash, const matrixC4x4 &sourcePlacement,
                              FEMeshVertexHashC *targetHash, const matrixC4x4 &targetPlacement);
    ~IterativeClosestPointAlgo() override;
    IterativeClosestPointAlgo(const IterativeClosestPointAlgo &) = delete;
    IterativeClosestPointAlgo &operator=(const IterativeClosestPointAlgo &) = delete;

    // One pairing and a fresh solution for the whole motion; the previous
    // estimate only decides the pairing. False only when the algorithm is
    // empty. There is no convergence test: the caller decides how many steps
    // to run.
    bool step();
    // AlgorithmIF: one step; its result is that of step().
    bool iterate() override { return step(); }

    bool isEmpty() const { return m_empty; }

    // The share of the pairs, best first, that a step uses; 1.0 initially.
    double usedFraction() const { return m_usedFraction; }
    void setUsedFraction(double fraction) { m_usedFraction = fraction; }

    // The current estimate: unit quaternion (q0, qx, qy, qz) and translation.
    const double *quaternion() const { return m_q; }
    vectorC3d translation() const { return m_t; }
    matrixC4x4 rotationMatrix() const;
    matrixC4x4 translationMatrix() const;

    // Three pairs that span a plane on both sides, to seed a three-point
    // alignment. Replaces the pairing, not the estimate. False when there
    // are fewer than three pairs or no well-spread triple; the outputs then
    // hold the last pairs examined (nothing is written when empty or short).
    bool findThreePairs(vectorC3d &s1, vectorC3d &s2, vectorC3d &s3, vectorC3d &t1, vectorC3d &t2,
                        vectorC3d &t3);

    // The building blocks of a step.
    // Pairs every source vertex under the current estimate, sorted by
    // ascending distance (equal distances: the later source vertex first).
    void findCorrespondences();
    // The placed target vertex nearest to the point, the first in the
    // target hash's iteration order among equally near ones; (0, 0, 0) and
    // distance untouched when empty.
    vectorC3d nearestTarget(const vectorC3d &point, double &distance);
    // Means over the pairs a step uses; (0, 0, 0) when empty.
    vectorC3d sourceCentroid() const;
    vectorC3d targetCentroid() const;

    const QList<IcpCorrespondenceC> &correspondences() const { return m_correspondences; }
    // The number of leading pairs a step uses under the current fraction.
    int usedCount() const;

private:
    FEMeshVertexHashC *m_sourceHash;
    FEMeshVertexHashC *m_targetHash;
    bool m_empty;
    double m_q[4] = {1.0, 0.0, 0.0, 0.0};
    vectorC3d m_t;
    double m_usedFraction = 1.0;
    matrixC4x4 m_sourcePlacement;
    matrixC4x4 m_targetPlacement;
    QList<IcpCorrespondenceC> m_correspondences;
    // Built on the first nearest-target query.
    std::unique_ptr<IcpTargetIndexC> m_targets;
};
