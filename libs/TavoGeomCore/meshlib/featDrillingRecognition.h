#pragma once
// Recognition of drillings among the cut features of an exported part: a
// cut that extrudes a single circle without draft, or revolves a profile of
// lines whose outline is one of the drilling shapes, is replaced by a
// drilling feature with the measures of the hole. The sketch and the cut
// live on in the drilling's alternate history, a thread annotation moves
// over, a pattern that repeated the cut repeats the drilling, and the detail
// levels name the drilling in place of the cut.
//
// Nothing is reported: a feature that fails any test stays as it was.

#include "TavoGeomCore/meshlib/featDrillingDetectionC.h"
#include "TavoGeomCore/schema/m3dFeatDrilling.h"

// A straight piece of a revolved outline, in sketch coordinates.
struct featDrillingLineC
{
    double x0, y0, x1, y1;
};

// The whole recognition for one part; the number of drillings made.
int recognizeDrillings(featDrillingDetectionC &record, m3dPartC &part);

// True when the body is a drilling; the record then holds its measures.
bool isDrillingCandidate(featDrillingDetectionC &record, const m3dSketchC &sketch, const m3dFeatBodyC &body);
bool detectFromExtrude(featDrillingDetectionC &record, const m3dFeatExtrudeC &extrusion, const m3dSketchC &sketch);
bool detectFromRevolve(featDrillingDetectionC &record, const m3dFeatRotateC &revolution, const m3dSketchC &sketch);

// Chains the lines from the start point (sx, sy) into an outline and gives
// its points relative to the axis through the start with direction
// (dx, dy); the lines are consumed. False when the chain breaks.
bool chainProfile(featDrillingDetectionC &record, QList<featDrillingLineC> &lines, double sx, double sy, double dx,
                  double dy, featDrillingProfileC &points);

// A new drilling node, owned by out, filled from the record, with copies of
// the sketch and the body as its alternate history.
void buildDrilling(const featDrillingDetectionC &record, m3dFeatDrillingC &out, int number, const m3dSketchC &sketch,
                   const m3dFeatBodyC &body);

// In every detail level, the features of a drilling's alternate history
// that the level excludes are replaced by the drilling, at the place of the
// first of them.
void updateDetailLevels(const featDrillingDetectionC &record, m3dPartC &part);

bool isDrillingFeature(const m3dFeatGenC &feature);
