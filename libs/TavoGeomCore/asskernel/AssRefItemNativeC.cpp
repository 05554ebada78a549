#include "TavoGeomCore/asskernel/AssRefItemNativeC.h"

#include "TavoGeomCore/asskernel/AssItemNativeC.h"
#include "TavoGeomCore/asskernel/AssMainC.h"
#include "TavoGeomCore/asskernel/AssPoolC.h"
#include "TavoGeomCore/asskernel/AssPoolItemNativeC.h"


AssRefItemNativeC::AssRefItemNativeC(AssItemNativeC *definition, AssRefItemC *parent, AssMainC *main,
                                     AssRuleC *rule, AssRefConnectionPointC *attachPoint)
    : AssRefItemBaseAssemblyC(definition, rule, attachPoint, parent, main)
{
    AssPoolC *pool = main ? main->pool() : nullptr;
    AssPoolItemC *item = pool ? pool->findShared(this, parent) : nullptr;
    if (!item) {
        item = new AssPoolItemNativeC(definition, parent ? parent->poolItem() : nullptr, main);
        if (pool)
            pool->addItem(item);
    }
    attachPoolItem(item);
}

AssRefItemNativeC::~AssRefItemNativeC() = default;

AssItemNativeC *AssRefItemNativeC::nativeDefinition() const
{
    return static_cast<AssItemNativeC *>(definition());
}

AssPoolItemNativeC *AssRefItemNativeC::nativePoolItem() const
{
    return static_cast<AssPoolItemNativeC *>(poolItem());
}

bool AssRefItemNativeC::computePlacements(const matrixC4x4 &parentMatrix, bool &placed)
{
    setPlacementCount(1);
    setPlacement(parentMatrix, 0);
    placed = true;
    return true;
}

void AssRefItemNativeC::updatePreviews()
{
    AssPoolItemNativeC *pool = nativePoolItem();
    const AssItemNativeC *item = nativeDefinition();
    if (!pool || !item)
        return;
    const AssVariantRecordS *variant = pool->variant();
    const bool useVariant = variant && !variant->bitmapFiles.isEmpty();
    QList<AssPreviewEntryS> &previews = pool->previews();
    previews.clear();
    previews.reserve(item->viewNames().size());
    for (int i = 0; i < item->viewNames().size(); ++i) {
        const PStringList &bitmaps = useVariant ? variant->bitmapFiles : item->bitmapFiles();
        const QString bitmap = i < bitmaps.size() ? expandVariables(bitmaps.at(i)) : QString();
        const QString &view = item->viewNames().at(i);
        previews.append({view, view, bitmap, QString()});
    }
}

QString AssRefItemNativeC::tableVariableName(const QString &name) const
{
    const AssItemNativeC *item = nativeDefinition();
    return item ? item->tableNameOf(name) : QString();
}

const AssVarRecordS *AssRefItemNativeC::findVariableByTableName(const QString &name) const
{
    const AssItemNativeC *item = nativeDefinition();
    return item ? item->findVariableByTableName(name) : nullptr;
}

QString AssRefItemNativeC::uniqueCadName(const QString &name) const
{
    const AssItemNativeC *item = nativeDefinition();
    return item ? item->uniqueVariableName(name) : name;
}

const AssVarRecordListT &AssRefItemNativeC::variableRecords() const
{
    return nativeDefinition()->varDescs();
}

AssVarRecordListT &AssRefItemNativeC::currentValues()
{
    return nativePoolItem()->currentValues();
}

const AssVarRecordListT &AssRefItemNativeC::poolVariables() const
{
    return nativePoolItem()->currentValues();
}

void AssRefItemNativeC::copyPoolVariables(AssVarRecordListT &out)
{
    nativePoolItem()->getVariables(out);
}

const PStringList &AssRefItemNativeC::wantFiles() const
{
    return nativePoolItem()->getWantFiles();
}
