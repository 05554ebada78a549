#pragma once
// The assembly export writes the variables of a part table into the
// extended attributes (EXTATTRVAR) of the exported part or assembly: name,
// value of the current line, kind code, source, unit, whether numeric and
// whether visible. Values of default variables marked for it move into the
// default variable's unit.

#include "TavoGeomCore/schema/mExtAttr.h"
#include "TavoGeomCore/tavotab/TavoDefaultVariables.h"

#include <functional>

struct MetaExportTableVariableS {
    QString name;
    QString value;
    QString type;   // kind code ("SM", "GM", ...), "ER" for a variable in error
    QString source; // "DA", "MA", "FW" or empty
    QString unit;
    bool numeric = false;
    int visible = 0;
};

class MetaExportTableVariablesC
{
public:
    // With the installation's default variables.
    MetaExportTableVariablesC();
    explicit MetaExportTableVariablesC(const PRefPtr<TavoDefaultVariables> &defaults);
    ~MetaExportTableVariablesC();

    // Definition texts and hidden help columns are not exported.
    static bool isExported(const MerkmalVar *variable);
    // The exported record of a variable with its text value; a numeric
    // "MIN" becomes empty and numeric values pass convertToDefaultUnit.
    MetaExportTableVariableS describe(const MerkmalVar &variable, const QString &value, bool visible) const;
    // The value in the unit of the same-named default variable when that is
    // marked for unit translation and the units convert; unit then becomes
    // the default variable's unit. Otherwise value and unit stay.
    QString convertToDefaultUnit(const QString &variableName, const QString &value, QString &unit) const;
    // The same whether or not the default variable is marked: the language
    // lists give every numeric value in its default unit.
    QString normalizeToDefaultUnit(const QString &variableName, const QString &value, QString &unit) const;

    // Every exported variable of the list, in index order, with its value
    // and visibility by index.
    void exportTableVariables(mExtAttrListC &list, const MMListVar &variables,
                              const std::function<QString(int)> &valueOf,
                              const std::function<bool(int)> &isVisible) const;
    // Updates the EXTATTRVAR of the name (ignoring case; NAME keeps its
    // spelling) or appends one; an attribute of another kind with the name
    // blocks the variable.
    static void writeVariable(mExtAttrListC &list, const MetaExportTableVariableS &variable);
    // Appends an EXTATTRVAR with the description: NAME, DESC, VALUE, UNIT,
    // TYPE, SOURCETYPE, DATATYPE, VISIBLE.
    static void appendVariable(mExtAttrListC &list, const MetaExportTableVariableS &variable,
                               const QString &description);

    const PRefPtr<TavoDefaultVariables> &defaultVariables() const { return m_defaults; }

private:
    Q_DISABLE_COPY(MetaExportTableVariablesC)
    QString toDefaultUnit(const QString &variableName, const QString &value, QString &unit,
                          bool onlyMarked) const;
    PRefPtr<TavoDefaultVariables> m_defaults;
};
