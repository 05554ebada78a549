#pragma once
// Receiver of the triangles of a model file, solid by solid: the STL reader
// and the VXM observer hand their triangles to it.

#include "TavoGeomCore/meshlib/Point3D.h"

#include <QString>

class stlImporterI
{
public:
    virtual ~stlImporterI() = default;

    // Starts a solid; the expected triangle count is a hint that receivers may
    // ignore.
    virtual void setSolidName(int expectedTriangles, const QString &name) = 0;
    // One triangle, wound counter-clockwise seen from outside.
    virtual bool addTriangle(const Point3D &p1, const Point3D &p2, const Point3D &p3) = 0;
    // Ends the solid.
    virtual bool finish() = 0;
};
