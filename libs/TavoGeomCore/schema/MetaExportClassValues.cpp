#include "TavoGeomCore/schema/MetaExportClassValues.h"

#include "TavoGeomCore/meshlib/FEMeshPartC.h"
#include "TavoGeomCore/tavobase/PUnitManager.h"

#include "TavoCore/qt/PConfigService.h"
#include "TavoCore/qt/PString.h"

namespace {

// Numbered items VAL0 .. VAL99.
constexpr int kMaxCalcedClassValues = 100;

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
    if (!config)
        return;
    QStringList items;
    config->readNumberedList(QStringLiteral("VAL"), QStringLiteral("CALCEDCLASSVALUES"), items,
                             kMaxCalcedClassValues);
    for (const QString &item : qAsConst(items)) {
        const QStringList fields = splitQuoted(item, QLatin1Char(','), QLatin1Char('"'));
        const auto field = [&fields](int i) { return i < fields.size() ? fields.at(i) : QString(); };
        m_descriptors.append({field(0), field(1), field(2), field(3).toLower()});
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
