#pragma once
// Features of the part model: every feature is one node of a feature list
// ("ITEMS" of the part, "HISTORY" of a feature) whose key is the feature's
// class key. Features refer to one another by "NAME" only.
//
// The readers here that take a name, a kind or a number add nothing to the
// tree: the recognitions that use them look at features they may leave as
// they are.

#include "TavoGeomCore/meta/metaObjListContainer.h"
#include "TavoGeomCore/schema/m3dAnnotation.h"
#include "TavoGeomCore/schema/m3dPart.h"
#include "TavoGeomCore/schema/m3dSketch.h"

class m3dAxisListC;
class m3dFeatAlternateHistoryC;

// The "NAME" of a schema object; empty when it has none. Adds nothing.
mzComStringC metaGetName(const metaObjectC &object);
void metaSetName(metaObjectC &object, const mzComStringC &name);

class m3dFeatGenC : public m3dGeomOpBaseC
{
    META_OBJECT_CONSTRUCTORS(m3dFeatGenC, m3dGeomOpBaseC)

    META_ATTR_STR(NAME)

    // The alternate history, added empty when absent.
    m3dFeatAlternateHistoryC objHistory();
    int hasHISTORY() const { return hasChild(mzComStringC("HISTORY")) ? 1 : 0; }
    META_CHILD(ANNOTATIONSETS, m3dAnnotationSetsC)
    // The thread annotation set; a view without node when there is none.
    m3dAnnotationSetThreadC threadAnnotationSet() const;

    // The annotation sets and the alternate history, each when present (no
    // child is added); 1. These do not go through the registry: a caller
    // that wants a feature's own lengths scaled holds it as m3dGeomOpBaseC.
    int scale(double factor) override;
    int transform(const double m[16]) override;

    // The key value of "PARAM" (an extrusion's length, a revolution's angle
    // in degrees); false when PARAM holds no number.
    bool paramExtent(double &extent) const;
    // 2 symmetric (third value 1), 1 reversed (second value 1), else 0; 0
    // unless PARAM holds three values.
    int side() const;
    void setParam(double extent, int side);

    // Appends the axes of the cylinders and revolutions the feature makes;
    // the number of records in the list afterwards. Runs the class
    // registered for the node's key in the feature registry; a key without
    // one appends nothing and answers 0.
    virtual int collectAxes(m3dAxisListC &axes);

    // The feature classes, by key.
    static metaInterfaceRegistry *&registry();
};

// An ordered list of features. Scaling and transforming the list reach
// every feature through its own class.
class m3dFeatureBaseCollectionC : public metaObjListObjectCommonBaseTemplateC<m3dFeatGenC>, public m3dGeomOpBaseC
{
    META_OBJECT_CONSTRUCTORS(m3dFeatureBaseCollectionC, metaObjListObjectCommonBaseTemplateC<m3dFeatGenC>)
    META_OBJECT_TWO_BASES(metaObjListObjectCommonBaseTemplateC<m3dFeatGenC>)

    m3dFeatureBaseCollectionC(const m3dFeatureBaseCollectionC &other) = default;
    m3dFeatureBaseCollectionC &operator=(const m3dFeatureBaseCollectionC &other)
    {
        metaObjListContainerC::assign(other);
        return *this;
    }

    // Every feature through the class of its key; 1.
    int scale(double factor) override;
    int transform(const double m[16]) override;

    m3dFeatGenC itemAt(int index) const { return at(index); }
    // The first feature named name, searching each feature's alternate
    // history right after the feature; a view without node when there is none.
    m3dFeatGenC findByName(const mzComStringC &name) const;
    // The first feature of this list itself (no histories) with the key
    // that is named name.
    m3dFeatGenC findByKeyAndName(const mzComStringC &key, const mzComStringC &name) const;
    // Links the node (a copy of it, with copy set) as the next sibling of
    // after, or as the last feature when after is null; the linked node.
    metaTreePtrT insertFeatureAfter(metaTreePtrT feature, metaTreePtrT after, bool copy);
};

class m3dPartItemsC : public m3dFeatureBaseCollectionC
{
    META_OBJECT_CLASS(m3dPartItemsC, m3dFeatureBaseCollectionC, "ITEMS")
};

class m3dFeatAlternateHistoryC : public m3dFeatureBaseCollectionC
{
    META_OBJECT_CLASS(m3dFeatAlternateHistoryC, m3dFeatureBaseCollectionC, "HISTORY")
};

// The part is a negative part ("MTYP" is "NEG"): its bodies are what is
// taken away.
bool m3dIsNegativePart(const m3dPartC &part);

// A body made by extruding or revolving a sketch.
class m3dFeatBodyC : public m3dFeatGenC
{
    META_OBJECT_CONSTRUCTORS(m3dFeatBodyC, m3dFeatGenC)

    // USED names the sketch the body is made from.
    bool isRotate() const { return getTYP() == mzComStringC("ROTATE"); }
    bool isExtrude() const { return getTYP() == mzComStringC("EXTRUDE"); }
    // The sketch named by USED in the list that holds the body; a view
    // without node when there is none. Adds nothing.
    m3dSketchC sketch() const;

    // The axis of a revolution, or one axis per circular loop of an
    // extrusion, by TYP; a body without TYP appends nothing.
    int collectAxes(m3dAxisListC &axes) override;
};

class m3dFeatBaseC : public m3dFeatBodyC
{
    META_OBJECT_CLASS(m3dFeatBaseC, m3dFeatBodyC, "BASE")
};

class m3dFeatCutC : public m3dFeatBodyC
{
    META_OBJECT_CLASS(m3dFeatCutC, m3dFeatBodyC, "CUT")
};

class m3dFeatExtrudeC : public m3dFeatBodyC
{
    META_OBJECT_CONSTRUCTORS(m3dFeatExtrudeC, m3dFeatBodyC)

    META_ATTR_DOUBLE(EXTDFTANGLE)
    // The draft angle; 0 when none is stored. Adds nothing.
    double getExtDftAngle() const;

    // One axis per loop that is a single circle, from the circle's centre
    // along the sketch normal by the depth and side of PARAM; a cut skips
    // its first loop when it has several (the outline it cuts from). The
    // list's record count.
    int appendCircleAxes(m3dAxisListC &axes) const;
};

class m3dFeatRotateC : public m3dFeatBodyC
{
    META_OBJECT_CONSTRUCTORS(m3dFeatRotateC, m3dFeatBodyC)

    // The axis about which the sketch revolves, in part coordinates, and
    // the diameter the revolution sweeps. False without a sketch or centre
    // line, and for a half disc closed by the axis: that makes a sphere,
    // not a cylinder.
    bool revolutionAxis(double start[3], double end[3], double &diameter) const;
};
