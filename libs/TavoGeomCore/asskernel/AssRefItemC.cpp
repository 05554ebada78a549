#include "TavoGeomCore/asskernel/AssRefItemC.h"

#include "TavoGeomCore/asskernel/AssConnectionPointC.h"
#include "TavoGeomCore/asskernel/AssItemC.h"
#include "TavoGeomCore/asskernel/AssMainC.h"
#include "TavoGeomCore/asskernel/AssPoolC.h"
#include "TavoGeomCore/asskernel/AssPoolItemC.h"
#include "TavoGeomCore/asskernel/AssPoolItemVarTabC.h"
#include "TavoGeomCore/asskernel/AssRefConnectionPointC.h"
#include "TavoGeomCore/asskernel/AssRefToolBodyC.h"
#include "TavoGeomCore/schema/mRCClass.h"

#include <atomic>

AssRefBaseC::~AssRefBaseC() = default;

AssRefItemC::AssRefItemC(AssItemC *definition, AssRuleC *rule, AssRefConnectionPointC *attachPoint,
                         AssRefItemC *parent, AssMainC *main)
    : m_definition(definition),
      m_rule(rule),
      m_attachPoint(attachPoint),
      m_parent(parent),
      m_main(main),
      m_refId(nextReferenceId())
{
    if (m_definition) {
        m_connectionPoints.reserve(m_definition->connectionPoints().size());
        for (AssConnectionPointC *point : m_definition->connectionPoints())
            m_connectionPoints.append(new AssRefConnectionPointC(this, point));
    }
}

AssRefItemC::~AssRefItemC()
{
    // Whoever inserted the reference at the point listed it there.
    if (m_attachPoint)
        m_attachPoint->removeInsertedReference(this);
    qDeleteAll(m_connectionPoints);
    qDeleteAll(m_toolBodies);
    if (m_poolItem) {
        m_poolItem->removeUser();
        if (m_main)
            m_main->pool()->removeIfUnused(m_poolItem);
        else if (m_poolItem->userCount() <= 0)
            delete m_poolItem; // no document: the references own it
    }
}

int AssRefItemC::nextReferenceId()
{
    static std::atomic<int> next{10000000};
    return next.fetch_add(1, std::memory_order_relaxed);
}

void AssRefItemC::deleteTree(AssRefItemC *reference)
{
    // Without recursion, so that deep trees cannot exhaust the stack: each
    // child is taken off its parent's list and deleted before the parent.
    QList<AssRefItemC *> pending;
    if (reference)
        pending.append(reference);
    while (!pending.isEmpty()) {
        AssRefItemC *current = pending.last();
        auto *assembly = dynamic_cast<AssRefItemBaseAssemblyC *>(current);
        if (assembly && assembly->childCount() > 0) {
            pending.append(assembly->takeLastChild());
            continue;
        }
        pending.removeLast();
        delete current;
    }
}

void AssRefItemC::attachPoolItem(AssPoolItemC *item)
{
    if (m_poolItem)
        m_poolItem->removeUser();
    m_poolItem = item;
    if (m_poolItem) {
        m_poolItem->addUser();
        m_poolItem->onAttached();
    }
}

void AssRefItemC::getPlacement(matrixC4x4 &out, int index, bool current) const
{
    if (index >= 0 && index < m_placements.size())
        out = getPlacementList(current).at(index);
}

void AssRefItemC::getSavedPlacement(matrixC4x4 &out, int index) const
{
    if (index >= 0 && index < m_placements.size())
        out = m_savedPlacements.at(index);
}

void AssRefItemC::setPlacement(const matrixC4x4 &matrix, int index)
{
    if (index >= 0 && index < m_placements.size())
        m_placements[index] = matrix;
}

void AssRefItemC::setSavedPlacement(const matrixC4x4 &matrix, int index)
{
    if (index >= 0 && index < m_savedPlacements.size())
        m_savedPlacements[index] = matrix;
}

void AssRefItemC::setPlacementCount(int count)
{
    const qsizetype n = qMax(count, 0);
    m_placements.resize(n);
    m_savedPlacements.resize(n);
}

const QList<matrixC4x4> &AssRefItemC::getPlacementList(bool current) const
{
    return current || !m_useSavedPlacements ? m_placements : m_savedPlacements;
}

void AssRefItemC::setColor(const PColor &colour)
{
    m_colour = colour;
    m_ownColour = true;
}

PColor AssRefItemC::getColor() const
{
    if (m_ownColour)
        return m_colour;
    return m_definition ? m_definition->colour() : PColor();
}

AssRefConnectionPointC *AssRefItemC::findConnectionPoint(const QString &name) const
{
    for (AssRefConnectionPointC *point : m_connectionPoints)
        if (point->definition() && point->definition()->name() == name)
            return point;
    return nullptr;
}

void AssRefItemC::setClassInstances(std::unique_ptr<mRCClassInstanceListC> instances)
{
    m_classInstances = std::move(instances);
}

AssPoolItemVarTabBaseC *AssRefItemC::getVarTable() const
{
    return m_poolItem ? m_poolItem->getVarTable() : nullptr;
}

double AssRefItemC::evaluateInParentScope(const QString &text) const
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}

QString AssRefItemC::getNN(bool translate) const
{
    return m_poolItem ? m_poolItem->getNN(translate, QString()) : QString();
}

QString AssRefItemC::getNT(bool translate) const
{
    return m_poolItem ? m_poolItem->getNT(translate, QString()) : QString();
}

AssRefItemBaseAssemblyC::~AssRefItemBaseAssemblyC()
{
    if (auto *up = dynamic_cast<AssRefItemBaseAssemblyC *>(parent()))
        up->removeChild(this);
}

void AssRefItemBaseAssemblyC::appendChild(AssRefItemC *child)
{
    if (child)
        m_children.append(child);
}
