#pragma once
// What the assembly export computes itself for the classification lists of
// its nodes: volume and centre of gravity, written as variables of
// configured class systems.
//
// MetaExportMassPropertiesS is the record every node of the walk carries; a
// part's record holds its own volume and centre, a parent's the sums of its
// children added in its coordinates. MetaExportClassValuesC holds the
// configured values (block "CALCEDCLASSVALUES" of the application
// configuration, items VAL0 to VAL99: "class system,class id,variable,kind")
// and writes them into a classification list.

#include "TavoGeomCore/indextree/IndexTreeC.h"
#include "TavoGeomCore/schema/mDocClassify.h"

#include "TavoCore/qt/PConfig.h"
#include "math/matrixC4x4.h"

#include <QList>
#include <QString>

#include <functional>

class MMListVar;

class FEMeshPartC;

struct MetaExportMassPropertiesS {
    double volume = 0.0; // cubic millimetres
    double centreX = 0.0, centreY = 0.0, centreZ = 0.0;
    double sumX = 0.0, sumY = 0.0, sumZ = 0.0; // volume times centre over the children
    bool accumulated = false;

    // The sums over the volume for an accumulated record (the origin for
    // volume 0), else the centre fields.
    vectorC3d centre() const;
    // The mesh's volume and centre scaled by the length factor f (volume by
    // f cubed); a mesh whose mass properties cannot be computed gives an
    // empty record.
    static MetaExportMassPropertiesS ofMesh(FEMeshPartC *mesh, double lengthFactor);
};

// Adds the child's volume to the parent and its centre, placed by matrix,
// weighted by its volume to the parent's sums.
void addChildMassProperties(MetaExportMassPropertiesS &parent, const MetaExportMassPropertiesS &child,
                            const matrixC4x4 &matrix);

struct MetaExportCalcedClassValueS {
    QString classSystem;
    QString classId;
    QString variable;
    QString kind; // lower case: "volume", "cog_x", "cog_y", "cog_z"; others write nothing
};

// A table variable whose value is written as an attribute of a class
// (block "VARTOCLASSMAPPING", items MAP0 to MAP99: "variable,class
// system,class id,attribute").
struct MetaExportVariableClassMappingS {
    QString tableVariable;
    QString classSystem;
    QString classId;
    QString attribute;
};

class MetaExportClassValuesC
{
public:
    MetaExportClassValuesC();
    ~MetaExportClassValuesC();

    // From the running application's configuration.
    void loadCalculatedClassValues();
    // From block "CALCEDCLASSVALUES" of the configuration; a missing
    // configuration or block loads nothing. Positions without an item keep
    // an empty descriptor.
    void loadCalculatedClassValues(const PRefPtr<PConfig> &config);
    const QList<MetaExportCalcedClassValueS> &descriptors() const { return m_descriptors; }
    // The variable mappings, from the running application's configuration
    // or the given one.
    void loadVariableClassMappings();
    void loadVariableClassMappings(const PRefPtr<PConfig> &config);
    const QList<MetaExportVariableClassMappingS> &variableClassMappings() const { return m_mappings; }
    bool isEmpty() const { return m_descriptors.isEmpty(); }

    // The catalog in which class systems are looked up for units.
    void setClassSystemSource(const PRefPtr<IndexTreeC> &source) { m_classSystemSource = source; }
    PRefPtr<IndexTreeC> classSystemSource() const { return m_classSystemSource; }

    // One value per descriptor, in descriptor order.
    void writeCalculatedClassValues(mDocClassifyListC &list, const MetaExportMassPropertiesS &record) const;
    // One value per mapping whose variable the table has (names compared
    // without case) and whose value in the current line is not empty; a
    // numeric "MIN" reads empty. Mappings naming a project key ("VAR@...")
    // need the project and are passed over.
    void exportVariableClassMapping(mDocClassifyListC &list, const MMListVar &variables,
                                    const std::function<QString(int)> &valueOf) const;
    // Appends one variable to the class entry of the class system in the
    // list, adding system and class entries when missing. With convert, the
    // value moves into the unit of the class system's variable when the
    // units convert.
    void setClassificationValue(mDocClassifyListC &list, const QString &classSystem, const QString &classId,
                                const QString &variable, QString value, const QString &tableVariable, QString unit,
                                bool convert) const;

private:
    Q_DISABLE_COPY(MetaExportClassValuesC)
    QList<MetaExportCalcedClassValueS> m_descriptors;
    QList<MetaExportVariableClassMappingS> m_mappings;
    PRefPtr<IndexTreeC> m_classSystemSource;
};
