#include "TavoGeomCore/asskernel/AssItemC.h"

#include "TavoGeomCore/asskernel/AssConnectionPointC.h"
#include "TavoGeomCore/asskernel/AssMainC.h"
#include "TavoGeomCore/generic2d/VarTab.h"

AssItemC::AssItemC(AssMainC *main, AssItemC *parent, const QString &displayName, const QString &itemName)
    : m_main(main), m_parent(parent), m_displayName(displayName), m_itemName(itemName)
{
    if (main)
        m_colour = main->defaultColor();
}

AssItemC::~AssItemC()
{
    qDeleteAll(m_connectionPoints);
}

void AssItemC::addConnectionPoint(AssConnectionPointC *point)
{
    if (point)
        m_connectionPoints.append(point);
}

AssConnectionPointC *AssItemC::findConnectionPoint(const QString &name) const
{
    for (AssConnectionPointC *point : m_connectionPoints)
        if (point->name() == name)
            return point;
    return nullptr;
}

VarTab *AssItemC::variableTable() const
{
    return m_variableTable.data();
}

void AssItemC::setVariableTable(VarTab *table)
{
    m_variableTable = table;
}

bool AssItemC::isDummyPart() const
{
    for (const AssItemC *item = this; item; item = item->parent())
        if (item->m_dummy)
            return true;
    return false;
}

AssItemBaseAssemblyC::~AssItemBaseAssemblyC() = default;

namespace {

double effectiveUnit(const AssItemC *item)
{
    const double unit = item->unitBase();
    return unit <= 0 ? 1.0 : unit;
}

} // namespace

bool AssItemBaseAssemblyC::addChild(AssItemC *item, bool force)
{
    if (!item)
        return false;
    if (!m_children.isEmpty() && !force && effectiveUnit(item) != effectiveUnit(this))
        return false;
    m_children.append(item);
    return true;
}

AssItemC *AssItemBaseAssemblyC::findChildByDisplayName(const QString &name) const
{
    for (AssItemC *child : m_children)
        if (child->displayName() == name)
            return child;
    return nullptr;
}

AssItemC *AssItemBaseAssemblyC::findChildByItemName(const QString &name) const
{
    for (AssItemC *child : m_children)
        if (child->itemName() == name)
            return child;
    return nullptr;
}

PPathName AssItemBaseAssemblyC::resolveFile(const PPathName &path) const
{
    PPathName candidate(path);
    return candidate.isFile() ? candidate : PPathName();
}

void AssItemBaseAssemblyC::deleteChildren()
{
    while (!m_children.isEmpty())
        delete m_children.takeFirst();
}

void AssItemC::setOriginFormulas(bool on, const QStringList &formulas)
{
    m_originFormula = on;
    m_originFormulas = formulas.mid(0, 9);
    while (m_originFormulas.size() < 9)
        m_originFormulas.append(QStringLiteral("0"));
}
