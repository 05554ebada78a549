#pragma once
// A 2D point whose coordinates are formulas.

#include "TavoGeomCore/generic2d/Expr.h"
#include "math/vectorC2d.h"

class ExprPoint2D
{
public:
    ExprPoint2D() = default;
    // Evaluates x and then y once, so that cached variable values are brought
    // up to date and assignments inside them run, then shares both roots.
    ExprPoint2D(const Expr &xFormula, const Expr &yFormula);
    // Constants; a negative coordinate is held as a sign over its magnitude.
    explicit ExprPoint2D(const vectorC2d &point);

    // Coordinate 0 is x, 1 is y.
    Expr &operator[](int i) { return i == 0 ? x : y; }
    const Expr &operator[](int i) const { return i == 0 ? x : y; }

    // The values of both coordinates (y is evaluated first); a coordinate that
    // is not a number gives 1e300.
    vectorC2d value() const;
    bool isValid() const { return x.isValid() && y.isValid(); }
    bool dependsOn(const NotifyingObject *object) const;

    void addReceiver(ReferingObject *receiver, void *cookie) const;
    void removeReceiver(ReferingObject *receiver, void *cookie) const;
    // Re-points references in both coordinates; true when one changed.
    bool replaceReference(NotifyingObject *old, NotifyingObject *replacement);
    // Deep copies of both coordinates.
    void copyFrom(const ExprPoint2D &source, CopyTableI *mapper = nullptr);

    Expr x;
    Expr y;
};

// (p.x * k, p.y * k) as formulas.
ExprPoint2D exprPointScaled(const ExprPoint2D &point, double k);
// (a.x + b.x, a.y + b.y) as formulas.
ExprPoint2D exprPointSum(const ExprPoint2D &a, const ExprPoint2D &b);
