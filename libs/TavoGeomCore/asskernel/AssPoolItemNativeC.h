#pragma once
// The pool item of a native definition: the current values of the native
// variables, the rows of the value table, the variant that the values
// select and the texts of the current state.

#include "TavoGeomCore/asskernel/AssPoolItemC.h"
#include "TavoGeomCore/asskernel/AssRecords.h"
#include "TavoGeomCore/kernel/Part.h"

class AssItemNativeC;

class AssPoolItemNativeC : public AssPoolItemBaseAssemblyC
{
public:
    AssPoolItemNativeC(AssItemNativeC *definition, AssPoolItemC *parent, AssMainC *main);
    ~AssPoolItemNativeC() override;

    void onAttached() override {}
    // "A" (the current view), "VTYP" NATIVE, "POOLID" and "CADSYSTEM".
    QString getIdentity() const override;
    // The model identifier written with exported references.
    QString modelIdentifier() const { return getIdentity(); }

    AssItemNativeC *nativeDefinition() const;

    AssVarRecordListT &currentValues() { return m_currentValues; }
    const AssVarRecordListT &currentValues() const { return m_currentValues; }
    QList<AssVarRecordListT> &valueTable() { return m_valueTable; }
    const QList<AssVarRecordListT> &valueTable() const { return m_valueTable; }

    const QString &getNormIdent() const { return m_normIdent; }
    void setNormIdent(const QString &text) { m_normIdent = text; }
    // One of the definition's variants, or null.
    AssVariantRecordS *variant() const { return m_variant; }
    void setVariant(AssVariantRecordS *variant) { m_variant = variant; }

    // Sets the value of the table variable name; a variable that the
    // definition does not map to a CAD name is ignored.
    void setVariableValue(const QString &name, const QString &value, const QString &unit);
    // Appends a copy of each current value, completed first from the
    // definition's description of the same CAD name.
    void getVariables(AssVarRecordListT &out);
    // The wanted files of the selected variant when it has any, else the
    // definition's.
    const PStringList &getWantFiles() const;

    // The part the native geometry is loaded into.
    Part *getPart() const override { return &m_part; }
    // Fills the part from a geometry file: an STL or VXM file becomes one
    // imported body; other files would be native part files, which this
    // build does not read. 0 when the geometry is there (or the path is the
    // last one asked for, or empty), -1 after a failure that was shown to
    // the user.
    int loadGeometry(const QString &path);
    const QString &geometryFile() const { return m_geometryFile; }

private:
    AssVarRecordListT m_currentValues;
    QList<AssVarRecordListT> m_valueTable;
    QString m_normIdent;
    AssVariantRecordS *m_variant = nullptr;
    QString m_geometryFile;
    // Mesh requests regenerate and cache inside the part.
    mutable Part m_part;
};
