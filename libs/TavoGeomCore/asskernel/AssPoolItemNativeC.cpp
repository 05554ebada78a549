#include "TavoGeomCore/asskernel/AssPoolItemNativeC.h"

#include "TavoGeomCore/asskernel/AssItemNativeC.h"
#include "TavoGeomCore/asskernel/AssMainC.h"

AssPoolItemNativeC::AssPoolItemNativeC(AssItemNativeC *definition, AssPoolItemC *parent, AssMainC *main)
    : AssPoolItemBaseAssemblyC(definition, parent, main)
{
}

AssPoolItemNativeC::~AssPoolItemNativeC() = default;

AssItemNativeC *AssPoolItemNativeC::nativeDefinition() const
{
    return static_cast<AssItemNativeC *>(definition());
}

QString AssPoolItemNativeC::getIdentity() const
{
    QList<AssIdentityVarS> given;
    if (main()) {
        const QString view = viewListEntry(main()->getCurrentViewIndex());
        if (!view.isEmpty())
            given.append({QStringLiteral("A"), view});
    }
    given.append({QStringLiteral("VTYP"), QStringLiteral("NATIVE")});
    if (const AssItemNativeC *item = nativeDefinition()) {
        given.append({QStringLiteral("POOLID"), item->poolId().isEmpty() ? item->cadIdent() : item->poolId()});
        given.append({QStringLiteral("CADSYSTEM"), item->cadSystem()});
    }
    return buildIdentity(given);
}

void AssPoolItemNativeC::setVariableValue(const QString &name, const QString &value, const QString &unit)
{
    const AssItemNativeC *item = nativeDefinition();
    const QString cadName = item ? item->variableNameOf(name) : QString();
    if (cadName.isEmpty())
        return;
    for (AssVarRecordS &record : m_currentValues) {
        if (record.name == cadName) {
            record.value = value;
            return;
        }
    }
    AssVarRecordS record;
    record.tabName = name;
    record.name = cadName;
    record.unit = unit;
    record.value = value;
    m_currentValues.append(record);
}

void AssPoolItemNativeC::getVariables(AssVarRecordListT &out)
{
    const AssItemNativeC *item = nativeDefinition();
    out.reserve(out.size() + m_currentValues.size());
    for (AssVarRecordS &record : m_currentValues) {
        if (const AssVarRecordS *desc = item ? item->findVariableByName(record.name) : nullptr) {
            record.desc = desc->desc;
            record.type = desc->type;
            record.deleted = desc->deleted;
            record.hidden = desc->hidden;
            record.precision = desc->precision;
            record.autoVar = desc->autoVar;
        }
        out.append(record);
    }
}

const PStringList &AssPoolItemNativeC::getWantFiles() const
{
    if (m_variant && !m_variant->wantFiles.isEmpty())
        return m_variant->wantFiles;
    static const PStringList none;
    const AssItemNativeC *item = nativeDefinition();
    return item ? item->wantFiles() : none;
}
