#pragma once
// The generic 2D shapes of the meta schemas: a shape is a node named by its
// kind ("LINE", "CIRCLE", ...) whose points are "POINT" children of two
// numbers each. Sketches of the part model and figures of drawings hold
// their geometry in such nodes.

#include "TavoGeomCore/meta/metaObjKeyContainer.h"
#include "TavoGeomCore/meta/metaObjListContainer.h"

// A 2D point ("POINT": x then y).
class mObjPoint2dC : public metaObjPoint2dC
{
    META_OBJECT_CLASS(mObjPoint2dC, metaObjPoint2dC, "POINT")
};

class metaObjListPoint2dContainerC : public metaObjKeyContainerTemplateC<mObjPoint2dC>
{
public:
    using metaObjKeyContainerTemplateC<mObjPoint2dC>::metaObjKeyContainerTemplateC;

    // Appends a point holding the two coordinates.
    mObjPoint2dC appendPoint(double x, double y);
};

class mBaseShape2dC : public metaObjectC
{
    META_OBJECT_CONSTRUCTORS(mBaseShape2dC, metaObjectC)
};

// A line: "POINT" children, the start first and the end second.
class mBaseLine2dC : public mBaseShape2dC
{
    META_OBJECT_CLASS(mBaseLine2dC, mBaseShape2dC, "LINE")

    // The index-th "POINT" child, made (with the ones before it) when missing.
    mObjPoint2dC objPoint(int index);
    // The index-th point; (0, 0) and false when it is missing or has not
    // exactly two numbers. Adds nothing.
    bool getPoint(int index, double &x, double &y) const;
    void setPoints(double x0, double y0, double x1, double y1);
};

// A circle: its centre "POINT" and its radius "RAD".
class mBaseCircle2dC : public mBaseShape2dC
{
    META_OBJECT_CLASS(mBaseCircle2dC, mBaseShape2dC, "CIRCLE")

    META_CHILD(POINT, mObjPoint2dC)
    // The radius; 0 and false when there is none. Adds nothing.
    bool getRad(double &radius) const;
    // The centre; (0, 0) and false when there is none. Adds nothing.
    bool getCenter(double &x, double &y) const;
    void setRad(double radius);
};

// The centre of the circle through the three points of an arc (start, a
// point between, end); false for collinear points.
bool arcCentre2d(const double start[2], const double mid[2], const double end[2], double centre[2]);

// A list of shapes of any kind.
class mBaseShapes2dC : public metaObjListObjectCommonBaseTemplateC<mBaseShape2dC>
{
public:
    using metaObjListObjectCommonBaseTemplateC<mBaseShape2dC>::metaObjListObjectCommonBaseTemplateC;

    // The extent of every shape: (1e10, 1e10) and (-1e10, -1e10) widened by
    // each shape's points, a circle by its full round and an arc ("ARC":
    // start, a point between, end) by the part of its circle it runs through.
    void boundingBox(double min[2], double max[2]) const;
};
