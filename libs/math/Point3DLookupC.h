#pragma once
// A growing set of 3D points that finds the stored point nearest to a query,
// provided it lies within a given distance.

#include "TavoCore/qt/reference.h"
#include "math/vectorC3d.h"

class Point3DLookupResultCPrivate;

// A found point and its distance from the query.
class Point3DLookupResultC : public PRefObject
{
public:
    Point3DLookupResultC(const vectorC3d &point, double distance);
    ~Point3DLookupResultC() override;

    vectorC3d point() const;
    double distance() const;

private:
    Q_DISABLE_COPY(Point3DLookupResultC)
    Point3DLookupResultCPrivate *d;
};

class Point3DLookupCPrivate;

class Point3DLookupC : public PRefObject
{
public:
    Point3DLookupC();
    ~Point3DLookupC() override;

    // Stores a copy of p; the same point may be stored more than once.
    void addPoint(const vectorC3d &p);
    // The nearest stored point within maxDistance (a point exactly at that
    // distance counts), or null. Among equally near points the one the
    // search reaches first wins.
    PRefPtr<Point3DLookupResultC> findNearest(const vectorC3d &q, double maxDistance) const;
    // The number of stored points.
    int count() const;

private:
    Q_DISABLE_COPY(Point3DLookupC)
    Point3DLookupCPrivate *d;
};
