#include "math/Point3DLookupC.h"

#include "math/kdTree.h"

#include <QList>

class Point3DLookupResultCPrivate : public PPrivateData<Point3DLookupResultC>
{
public:
    explicit Point3DLookupResultCPrivate(Point3DLookupResultC *owner) : PPrivateData<Point3DLookupResultC>(owner) {}

    double distance = -1.0;
    vectorC3d point;
};

Point3DLookupResultC::Point3DLookupResultC(const vectorC3d &point, double distance)
    : d(new Point3DLookupResultCPrivate(this))
{
    d->point = point;
    d->distance = distance;
}

Point3DLookupResultC::~Point3DLookupResultC()
{
    delete d;
}

vectorC3d Point3DLookupResultC::point() const
{
    return d->point;
}

double Point3DLookupResultC::distance() const
{
    return d->distance;
}

class Point3DLookupCPrivate : public PPrivateData<Point3DLookupC>
{
public:
    explicit Point3DLookupCPrivate(Point3DLookupC *owner) : PPrivateData<Point3DLookupC>(owner) {}
    ~Point3DLookupCPrivate() override { kdTreeDeleteSubtree(tree.root); }

    kdTree tree;
    // Points the tree refused because sorted input had grown a chain deeper
    // than its limit; searched one by one after the tree so none is lost.
    QList<vectorC3d> overflow;
};

Point3DLookupC::Point3DLookupC() : d(new Point3DLookupCPrivate(this)) {}

Point3DLookupC::~Point3DLookupC()
{
    delete d;
}

void Point3DLookupC::addPoint(const vectorC3d &p)
{
    if (!kdTreeInsert(d->tree, d->tree.root, p, 0))
        d->overflow.append(p);
}

PRefPtr<Point3DLookupResultC> Point3DLookupC::findNearest(const vectorC3d &q, double maxDistance) const
{
    double best;
    const kdTreeNode *node = kdTreeFindNearest(d->tree, q, maxDistance, best);
    bool found = node != nullptr;
    vectorC3d point = node ? node->point : vectorC3d();
    for (const vectorC3d &p : d->overflow) {
        const double dist = p.distance(q);
        if (found ? dist < best : dist <= maxDistance) {
            best = dist;
            point = p;
            found = true;
        }
    }
    if (!found)
        return PRefPtr<Point3DLookupResultC>();
    return PRefPtr<Point3DLookupResultC>(new Point3DLookupResultC(point, best));
}

int Point3DLookupC::count() const
{
    return int(d->tree.count) + int(d->overflow.size());
}
