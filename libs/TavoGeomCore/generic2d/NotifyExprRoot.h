#pragma once
// Formula holders that keep their owner registered with everything the
// formula refers to, with the holder's address as cookie, so that an owner
// with several formulas learns which one a change concerns.

#include "TavoGeomCore/generic2d/Expr.h"
#include "TavoGeomCore/generic2d/ExprPoint2D.h"

template <class T>
class NotifyExprRoot;

// One formula.
template <>
class NotifyExprRoot<Expr> : public Expr
{
public:
    NotifyExprRoot() = default;
    // Withdraws the owner's registrations before the formula is released.
    ~NotifyExprRoot() override;

    // The owner (usually the object embedding the holder) is set once after
    // construction; a formula already held is registered with it.
    void setOwner(ReferingObject *owner);
    ReferingObject *owner() const { return m_owner; }

    // Nothing here reads the flag; owners use it as they see fit.
    bool isActive() const { return m_active; }
    void setActive(bool active) { m_active = active; }

    // Unregisters the owner from the current formula, takes the new one and
    // registers the owner with it.
    void assign(const Expr &formula);
    NotifyExprRoot &operator=(const Expr &formula)
    {
        assign(formula);
        return *this;
    }
    void clear() { assign(Expr()); }

private:
    Q_DISABLE_COPY(NotifyExprRoot)

    ReferingObject *m_owner = nullptr;
    bool m_active = true;
};

// A formula point.
template <>
class NotifyExprRoot<ExprPoint2D>
{
public:
    NotifyExprRoot() = default;
    ~NotifyExprRoot();

    void setOwner(ReferingObject *owner);
    ReferingObject *owner() const { return m_owner; }

    bool isActive() const { return m_active; }
    void setActive(bool active) { m_active = active; }

    const ExprPoint2D &point() const { return m_point; }
    const Expr &operator[](int i) const { return m_point[i]; }

    // As NotifyExprRoot<Expr>::assign, for both coordinates.
    void assign(const ExprPoint2D &point);
    NotifyExprRoot &operator=(const ExprPoint2D &point)
    {
        assign(point);
        return *this;
    }

private:
    Q_DISABLE_COPY(NotifyExprRoot)

    ExprPoint2D m_point;
    ReferingObject *m_owner = nullptr;
    bool m_active = true;
};
