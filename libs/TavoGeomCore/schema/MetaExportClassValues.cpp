#include "TavoGeomCore/schema/MetaExportClassValues.h"

#include "TavoGeomCore/meshlib/FEMeshPartC.h"
#include "TavoGeomCore/tavobase/PUnitManager.h"
#include "TavoGeomCore/tavotab/MMListVar.h"
#include "TavoGeomCore/tavotab/MerkmalVar.h"

#include "TavoCore/qt/PConfigService.h"
#include "TavoCore/qt/PString.h"

namespace {

// Numbered items VAL0 .. VAL99, MAP0 .. MAP99.
constexpr int kMaxNumberedItems = 100;

// The numbered items of a block, each split into four fields at "," (quotes
// protect commas; missing fields are empty). Positions without an item give
// four empty fields.
QList<QStringList> readFourFields(const PRefPtr<PConfig> &config, const QString &prefix, const QString &block)
{
    QList<QStringList> out;
    if (!config)
        return out;
    QStringList items;
    config->readNumberedList(prefix, block, items, kMaxNumberedItems);
    out.reserve(items.size());
    for (const QString &item : std::as_const(items)) {
        QStringList fields = splitQuoted(item, QLatin1Char(','), QLatin1Char('"'));
        while (fields.size() < 4)
            fields.append(QString());
        out.append(fields);
    }
    return out;
}

} // namespace

vectorC3d MetaExportMassPropertiesS::centre() const
{
    if (!accumulated)
        return vectorC3d(centreX, centreY, centreZ);
    if (volume == 0.0)
        return vectorC3d(0.0, 0.0, 0.0);
    return vectorC3d(sumX / volume, sumY / volume, sumZ / volume);
}

MetaExportMassPropertiesS MetaExportMassPropertiesS::ofMesh(FEMeshPartC *mesh, double lengthFactor)
{
    MetaExportMassPropertiesS record;
    double area = 0.0, volume = 0.0;
    vectorC3d centroid, row0, row1, row2;
    if (!mesh || !mesh->computeMassProperties(area, volume, centroid, row0, row1, row2))
        return record;
    record.volume = volume * lengthFactor * lengthFactor * lengthFactor;
    record.centreX = centroid.x * lengthFactor;
    record.centreY = centroid.y * lengthFactor;
    record.centreZ = centroid.z * lengthFactor;
    return record;
}

void addChildMassProperties(MetaExportMassPropertiesS &parent, const MetaExportMassPropertiesS &child,
                            const matrixC4x4 &matrix)
{
    parent.volume += child.volume;
    const vectorC3d placed = matrix.transformPoint(child.centre());
    parent.sumX += placed.x * child.volume;
    parent.sumY += placed.y * child.volume;
    parent.sumZ += placed.z * child.volume;
    parent.accumulated = true;
}

MetaExportClassValuesC::MetaExportClassValuesC() = default;

MetaExportClassValuesC::~MetaExportClassValuesC() = default;

void MetaExportClassValuesC::loadCalculatedClassValues()
{
    loadCalculatedClassValues(PConfigHandler::getAppConfig(PConfigHandler::ProductSetup));
}

void MetaExportClassValuesC::loadCalculatedClassValues(const PRefPtr<PConfig> &config)
{
    m_descriptors.clear();
    const QList<QStringList> items =
            readFourFields(config, QStringLiteral("VAL"), QStringLiteral("CALCEDCLASSVALUES"));
    for (const QStringList &f : items)
        m_descriptors.append({f.at(0), f.at(1), f.at(2), f.at(3).toLower()});
}

void MetaExportClassValuesC::loadVariableClassMappings()
{
    loadVariableClassMappings(PConfigHandler::getAppConfig(PConfigHandler::ProductSetup));
}

void MetaExportClassValuesC::loadVariableClassMappings(const PRefPtr<PConfig> &config)
{
    m_mappings.clear();
    const QList<QStringList> items =
            readFourFields(config, QStringLiteral("MAP"), QStringLiteral("VARTOCLASSMAPPING"));
    for (const QStringList &f : items)
        m_mappings.append({f.at(0), f.at(1), f.at(2), f.at(3)});
}

void MetaExportClassValuesC::exportVariableClassMapping(mDocClassifyListC &list, const MMListVar &variables,
                                                        const std::function<QString(int)> &valueOf) const
{
    for (const MetaExportVariableClassMappingS &m : m_mappings) {
        if (m.tableVariable.isEmpty() || m.tableVariable.startsWith(QLatin1String("VAR@")))
            continue;
        const int index = variables.FindByName(m.tableVariable);
        if (index < 0)
            continue;
        const MerkmalVar *variable = variables.at(index);
        QString value = valueOf(index);
        if (variable->IsNumeric() && value == QLatin1String("MIN"))
            value.clear();
        if (!value.isEmpty())
            setClassificationValue(list, m.classSystem, m.classId, m.attribute, value, m.tableVariable,
                                   variable->GetUnit(), true);
    }
}

void MetaExportClassValuesC::writeCalculatedClassValues(mDocClassifyListC &list,
                                                        const MetaExportMassPropertiesS &record) const
{
    const vectorC3d centre = record.centre();
    const QString mm = QStringLiteral("mm");
    for (const MetaExportCalcedClassValueS &d : m_descriptors) {
        QString value, unit;
        if (d.kind == QLatin1String("volume")) {
            value = QString::number(record.volume / 1000000.0, 'f', 9);
            unit = QStringLiteral("dm^3");
        } else if (d.kind == QLatin1String("cog_x")) {
            value = QString::number(centre.x, 'f', 3);
            unit = mm;
        } else if (d.kind == QLatin1String("cog_y")) {
            value = QString::number(centre.y, 'f', 3);
            unit = mm;
        } else if (d.kind == QLatin1String("cog_z")) {
            value = QString::number(centre.z, 'f', 3);
            unit = mm;
        } else {
            continue;
        }
        setClassificationValue(list, d.classSystem, d.classId, d.variable, value, QString(), unit, true);
    }
}

void MetaExportClassValuesC::setClassificationValue(mDocClassifyListC &list, const QString &classSystem,
                                                    const QString &classId, const QString &variable,
                                                    QString value, const QString &tableVariable, QString unit,
                                                    bool convert) const
{
    if (!list.node())
        return;
    if (convert && !unit.isEmpty() && m_classSystemSource) {
        PRefPtr<IndexTreeClassSystemSettingsC> system = m_classSystemSource->getClassSystemSettings(classSystem);
        PRefPtr<IndexTreeClassSystemVariableC> systemVariable =
            system ? system->getVariableByName(variable) : PRefPtr<IndexTreeClassSystemVariableC>();
        const QString target = systemVariable ? systemVariable->getUnit() : QString();
        double converted = 0.0;
        if (!target.isEmpty() && target != unit
            && PUnitManager::convert(unit, target, value.toDouble(), converted)) {
            value = QString::number(converted, 'f', 16);
            unit = target;
        }
    }

    const mzComStringC systemName(classSystem);
    mDocClassifyInfoC info = list.findByName(systemName);
    if (!info.node()) {
        info = list.append();
        info.NAME(systemName);
    }
    const mzComStringC id(classId);
    mDocClassifyIdInfoC idInfo = info.findClassId(id);
    if (!idInfo.node()) {
        idInfo = info.objDOCCLASSIFYIDLIST().append();
        idInfo.CLASSID(id);
        idInfo.INSTID(mzComStringC(""));
    }
    mDocClassifyVarInfoC var = idInfo.objDOCCLASSIFYVARLIST().append();
    var.VARNAME(mzComStringC(variable));
    var.VALUE(mzComStringC(value));
    var.TABVAR(mzComStringC(tableVariable));
    var.UNIT(mzComStringC(unit));
}
