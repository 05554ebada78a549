#pragma once
// Feature patterns: copies of a base feature placed at the points of a
// pattern sketch. The base feature is named in "FPBASEFEAT", together with
// its reference point in part coordinates; the pattern sketch "FPSKETCH"
// holds its placement and the instance points in sketch coordinates.

#include "TavoGeomCore/schema/m3dFeature.h"

class m3dFeatPatternBaseFeatC : public m3dGeomOpBaseC
{
    META_OBJECT_CLASS(m3dFeatPatternBaseFeatC, m3dGeomOpBaseC, "FPBASEFEAT")

    META_ATTR_STR(NAME)
    // The base point of the patterned feature in part coordinates.
    mObjPoint3dC objPoints3d() { return mObjPoint3dC(getOrAddChild(mObjPoint3dC::classKey()), false); }
    // The base point read without adding anything; false unless it holds
    // three numbers.
    bool basePoint(double &x, double &y, double &z) const;
};

// The instance points, one 2D point per copy, in instance order.
class m3dFeatPatternSketchPointsC : public metaObjListPoint2dContainerC
{
    META_OBJECT_CLASS(m3dFeatPatternSketchPointsC, metaObjListPoint2dContainerC, "FPSKETCHPOINTS")
};

class m3dFeatPatternSketchC : public m3dSketchBaseC
{
    META_OBJECT_CLASS(m3dFeatPatternSketchC, m3dSketchBaseC, "FPSKETCH")

    m3dFeatPatternSketchPointsC objFeatPatternSketchPoints()
    {
        return m3dFeatPatternSketchPointsC(getOrAddChild(m3dFeatPatternSketchPointsC::classKey()), false);
    }
};

class m3dFeatPatternC : public m3dFeatGenC
{
    META_OBJECT_CLASS(m3dFeatPatternC, m3dFeatGenC, "FEATPATTERN")

    m3dFeatPatternBaseFeatC objFeatPatternBaseFeat()
    {
        return m3dFeatPatternBaseFeatC(getOrAddChild(m3dFeatPatternBaseFeatC::classKey()), false);
    }
    m3dFeatPatternSketchC objFeatPatternSketch()
    {
        return m3dFeatPatternSketchC(getOrAddChild(m3dFeatPatternSketchC::classKey()), false);
    }
    // Set when the pattern's copies touch one another.
    META_ATTR_INT(PATSELFINT)
    void setPATSELFINT(int value) { PATSELFINT(value); }
    // PATSELFINT read without adding it; 0 when absent.
    int selfIntersecting() const;

    // The first pattern of the list whose base feature is named name; a
    // view without node when there is none.
    static m3dFeatPatternC findByBaseFeature(const m3dFeatureBaseCollectionC &list, const mzComStringC &name);
};
