#include "TavoGeomCore/asskernel/AssPoolC.h"

#include "TavoGeomCore/asskernel/AssItemC.h"
#include "TavoGeomCore/asskernel/AssPoolItemC.h"
#include "TavoGeomCore/asskernel/AssRefItemC.h"

AssPoolC::~AssPoolC()
{
    clearAll();
}

AssPoolItemC *AssPoolC::findShared(const AssRefItemC *reference, const AssRefItemC *) const
{
    const AssItemC *definition = reference ? reference->definition() : nullptr;
    if (!definition || definition->ownInstance())
        return nullptr;
    for (AssPoolItemC *item : m_items)
        if (item->definition() == definition)
            return item;
    return nullptr;
}

AssPoolItemC *AssPoolC::findChildItem(const AssPoolItemC *parent, const QString &formulaName) const
{
    for (AssPoolItemC *item : m_items)
        if (item->parentPoolItem() == parent && item->definition() && item->definition()->itemName() == formulaName)
            return item;
    return nullptr;
}

AssPoolItemC *AssPoolC::addItem(AssPoolItemC *item)
{
    if (item)
        m_items.append(item);
    return item;
}

bool AssPoolC::removeIfUnused(AssPoolItemC *item)
{
    if (!item || item->userCount() > 0)
        return false;
    m_items.removeOne(item);
    delete item;
    return true;
}

void AssPoolC::clearAll()
{
    while (!m_items.isEmpty())
        delete m_items.takeFirst();
}

void AssPoolC::resetMarks()
{
    for (AssPoolItemC *item : m_items)
        item->setUsedMark(false);
}
