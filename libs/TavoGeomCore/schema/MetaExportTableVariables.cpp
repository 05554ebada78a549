#include "TavoGeomCore/schema/MetaExportTableVariables.h"

#include "TavoGeomCore/tavobase/PUnitManager.h"

MetaExportTableVariablesC::MetaExportTableVariablesC() : m_defaults(new TavoDefaultVariables) {}

MetaExportTableVariablesC::MetaExportTableVariablesC(const PRefPtr<TavoDefaultVariables> &defaults)
    : m_defaults(defaults)
{
}

MetaExportTableVariablesC::~MetaExportTableVariablesC() = default;

bool MetaExportTableVariablesC::isExported(const MerkmalVar *variable)
{
    return variable && variable->GetStatus() != MerkmalVar::StatusDefinition && !isInternalVariable(variable);
}

MetaExportTableVariableS MetaExportTableVariablesC::describe(const MerkmalVar &variable, const QString &value,
                                                             bool visible) const
{
    MetaExportTableVariableS out;
    out.name = variable.GetName();
    out.value = value;
    out.type = variable.HasError() ? QStringLiteral("ER") : variable.GetAttrTypeText();
    switch (variable.GetStatus()) {
    case MerkmalVar::StatusData:
    case MerkmalVar::StatusAlgorithm:
    case MerkmalVar::StatusValueRange:
        out.source = variable.GetVarTypeText();
        break;
    default:
        break;
    }
    out.unit = variable.GetUnit();
    out.numeric = variable.IsNumeric();
    out.visible = visible ? 1 : 0;
    if (out.numeric) {
        if (out.value == QLatin1String("MIN"))
            out.value.clear();
        out.value = convertToDefaultUnit(out.name, out.value, out.unit);
    }
    return out;
}

QString MetaExportTableVariablesC::convertToDefaultUnit(const QString &variableName, const QString &value,
                                                        QString &unit) const
{
    return toDefaultUnit(variableName, value, unit, true);
}

QString MetaExportTableVariablesC::normalizeToDefaultUnit(const QString &variableName, const QString &value,
                                                          QString &unit) const
{
    return toDefaultUnit(variableName, value, unit, false);
}

QString MetaExportTableVariablesC::toDefaultUnit(const QString &variableName, const QString &value, QString &unit,
                                                 bool onlyMarked) const
{
    if (!m_defaults)
        return value;
    const int index = m_defaults->FindByName(variableName);
    if (index < 0 || (onlyMarked && !m_defaults->TranslateUnits(index)))
        return value;
    const QString target = m_defaults->variables().at(index)->GetUnit();
    if (target == unit)
        return value;
    double converted = 0.0;
    if (!PUnitManager::convert(unit, target, value.toDouble(), converted))
        return value;
    QString text = QString::number(converted, 'f', 16);
    if (text.contains(QLatin1Char('.'))) {
        qsizetype end = text.size();
        while (end > 0 && text.at(end - 1) == QLatin1Char('0'))
            --end;
        text.truncate(end);
    }
    unit = target;
    return text;
}

void MetaExportTableVariablesC::exportTableVariables(mExtAttrListC &list, const MMListVar &variables,
                                                     const std::function<QString(int)> &valueOf,
                                                     const std::function<bool(int)> &isVisible) const
{
    for (int i = 0; i < variables.count(); ++i) {
        const MerkmalVar *variable = variables.at(i);
        if (isExported(variable))
            writeVariable(list, describe(*variable, valueOf(i), isVisible(i)));
    }
}

void MetaExportTableVariablesC::writeVariable(mExtAttrListC &list, const MetaExportTableVariableS &v)
{
    mExtAttrBaseC found = list.findByName(mzComStringC(v.name));
    if (found.node() && !found.isVar())
        return;
    mExtAttrVarC var(found.node() ? found.node() : list.append(mExtAttrVarC::classKey()).node(), false);
    if (!found.node())
        var.NAME(mzComStringC(v.name));
    var.TYPE(mzComStringC(v.type));
    var.VALUE(mzComStringC(v.value));
    var.UNIT(mzComStringC(v.unit));
    var.SOURCETYPE(mzComStringC(v.source));
    var.DATATYPE(v.numeric ? 1 : 0);
    var.VISIBLE(v.visible);
}

void MetaExportTableVariablesC::appendVariable(mExtAttrListC &list, const MetaExportTableVariableS &v,
                                               const QString &description)
{
    mExtAttrVarC var(list.append(mExtAttrVarC::classKey()).node(), false);
    var.NAME(mzComStringC(v.name));
    var.DESC(mzComStringC(description));
    var.VALUE(mzComStringC(v.value));
    var.UNIT(mzComStringC(v.unit));
    var.TYPE(mzComStringC(v.type));
    var.SOURCETYPE(mzComStringC(v.source));
    var.DATATYPE(v.numeric ? 1 : 0);
    var.VISIBLE(v.visible);
}
