#include "TavoGeomCore/generic2d/NotifyExprRoot.h"

NotifyExprRoot<Expr>::~NotifyExprRoot()
{
    if (m_owner)
        removeReceiver(m_owner, this);
}

void NotifyExprRoot<Expr>::setOwner(ReferingObject *owner)
{
    if (owner == m_owner)
        return;
    if (m_owner)
        removeReceiver(m_owner, this);
    m_owner = owner;
    if (m_owner)
        addReceiver(m_owner, this);
}

void NotifyExprRoot<Expr>::assign(const Expr &formula)
{
    // Unregistering first keeps an owner registered exactly with what its
    // current formulas refer to.
    if (m_owner)
        removeReceiver(m_owner, this);
    Expr::operator=(formula);
    if (m_owner)
        addReceiver(m_owner, this);
}

NotifyExprRoot<ExprPoint2D>::~NotifyExprRoot()
{
    if (m_owner)
        m_point.removeReceiver(m_owner, this);
}

void NotifyExprRoot<ExprPoint2D>::setOwner(ReferingObject *owner)
{
    if (owner == m_owner)
        return;
    if (m_owner)
        m_point.removeReceiver(m_owner, this);
    m_owner = owner;
    if (m_owner)
        m_point.addReceiver(m_owner, this);
}

void NotifyExprRoot<ExprPoint2D>::assign(const ExprPoint2D &point)
{
    if (m_owner)
        m_point.removeReceiver(m_owner, this);
    m_point = point;
    if (m_owner)
        m_point.addReceiver(m_owner, this);
}
