#include "TavoGeomCore/generic2d/ExprPoint2D.h"

#include "TavoGeomCore/generic2d/ExprOperators.h"

ExprPoint2D::ExprPoint2D(const Expr &xFormula, const Expr &yFormula)
{
    xFormula.evaluate();
    yFormula.evaluate();
    x = xFormula;
    y = yFormula;
}

ExprPoint2D::ExprPoint2D(const vectorC2d &point)
    : x(point.x)
    , y(point.y)
{
}

vectorC2d ExprPoint2D::value() const
{
    const double yValue = y.getValue();
    const double xValue = x.getValue();
    return vectorC2d(xValue, yValue);
}

bool ExprPoint2D::dependsOn(const NotifyingObject *object) const
{
    return x.dependsOn(object) || y.dependsOn(object);
}

void ExprPoint2D::addReceiver(ReferingObject *receiver, void *cookie) const
{
    x.addReceiver(receiver, cookie);
    y.addReceiver(receiver, cookie);
}

void ExprPoint2D::removeReceiver(ReferingObject *receiver, void *cookie) const
{
    x.removeReceiver(receiver, cookie);
    y.removeReceiver(receiver, cookie);
}

bool ExprPoint2D::replaceReference(NotifyingObject *old, NotifyingObject *replacement)
{
    const bool inX = x.root() && x.root()->replaceReference(old, replacement);
    const bool inY = y.root() && y.root()->replaceReference(old, replacement);
    return inX || inY;
}

void ExprPoint2D::copyFrom(const ExprPoint2D &source, CopyTableI *mapper)
{
    x.copyFrom(source.x, mapper);
    y.copyFrom(source.y, mapper);
}

ExprPoint2D exprPointScaled(const ExprPoint2D &point, double k)
{
    return ExprPoint2D(exprProduct(point.x, Expr(k)), exprProduct(point.y, Expr(k)));
}

ExprPoint2D exprPointSum(const ExprPoint2D &a, const ExprPoint2D &b)
{
    return ExprPoint2D(exprSum(a.x, b.x), exprSum(a.y, b.y));
}
