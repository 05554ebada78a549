#pragma once
// Sketches of the part model: a placement "MAT" (x axis, y axis, normal and
// origin in rows 0 to 3) and closed loops of 2D shapes ("LOOP" children of
// the sketch node), optionally with a centre line ("CENTER") that revolved
// features turn around.

#include "TavoGeomCore/generic2d/mBaseShape2d.h"
#include "TavoGeomCore/schema/m3dGeomOpBase.h"

class m3dLineC : public mBaseLine2dC
{
    META_OBJECT_CLASS(m3dLineC, mBaseLine2dC, "LINE")
};

class m3dCenterLineC : public m3dLineC
{
    META_OBJECT_CLASS(m3dCenterLineC, m3dLineC, "CENTER")
};

class m3dCircleC : public mBaseCircle2dC
{
    META_OBJECT_CLASS(m3dCircleC, mBaseCircle2dC, "CIRCLE")
};

// A list of shapes; its children, in order, are shapes.
class m3dShapesC : public mBaseShapes2dC
{
public:
    using mBaseShapes2dC::mBaseShapes2dC;

    // Merges runs of consecutive lines whose directions are parallel
    // (|1 - |cos|| <= 1e-10) into one line from the first start to the last
    // end; the number of lines removed.
    int mergeCollinearLines();
};

// A closed chain of shapes: shape i ends where shape i + 1 starts.
class m3dLoopC : public m3dShapesC
{
public:
    using m3dShapesC::m3dShapesC;
    static mzComStringC classKey() { return mzComStringC("LOOP"); }
};

// The loops of a sketch: a view of the sketch node itself.
class m3dLoopsC : public metaObjKeyContainerTemplateC<m3dLoopC>
{
public:
    using metaObjKeyContainerTemplateC<m3dLoopC>::metaObjKeyContainerTemplateC;
};

class m3dSketchBaseC : public m3dGeomOpBaseC
{
    META_OBJECT_CONSTRUCTORS(m3dSketchBaseC, m3dGeomOpBaseC)

    // The sketch node as the container of its loops.
    m3dLoopsC objLoops() const { return m3dLoopsC(node(), false); }
    int loopCount() const { return objLoops().count(); }
    // The index-th loop; a view without node when there is none.
    m3dLoopC loop(int index) const { return objLoops().at(index); }

    int hasCenterLine() const { return hasChild(m3dCenterLineC::classKey()) ? 1 : 0; }
    m3dCenterLineC objCenterLine() { return m3dCenterLineC(getOrAddChild(m3dCenterLineC::classKey()), false); }

    // The two points of "CENTER" in sketch coordinates; false, with the
    // outputs untouched, when the sketch has no centre line.
    bool centerLine2d(double start[2], double end[2]) const;
    // The extent of the shapes of all loops (the centre line does not
    // count); false, with the outputs untouched, without loops.
    bool boundingBox2d(double min[2], double max[2]) const;

    // The placement as stored, read without adding anything: the identity
    // and false unless "MAT" holds sixteen values.
    bool placement(double m[16]) const;
    // The sketch point (x, y) in part coordinates through the placement m.
    static void toPart(const double m[16], double x, double y, double out[3]);
};

class m3dSketchC : public m3dSketchBaseC
{
    META_OBJECT_CLASS(m3dSketchC, m3dSketchBaseC, "SKETCH")

    META_ATTR_STR(NAME)
};
