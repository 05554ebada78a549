#pragma once
// The default variables of an installation: variable names that many part
// tables share, each a block of "$TESSARO_SETUP/tvdefvar.cfg" with its
// description (DESC), unit (UNIT), display format (FORMAT) and attribute
// type (ZTYP). Read once at construction; shared by reference count.

#include "TavoGeomCore/tavotab/MMListVar.h"

#include "TavoCore/qt/PConfig.h"

class TavoDefaultVariables : public PRefObject
{
public:
    // Reads "$TESSARO_SETUP/tvdefvar.cfg"; a missing file gives no variables.
    TavoDefaultVariables();
    // Reads the given file (variables expanded).
    explicit TavoDefaultVariables(const QString &fileName);
    ~TavoDefaultVariables() override;

    // -1 when the name (compared ignoring case) is no default variable.
    int FindByName(const QString &name) const { return m_variables.FindByName(name); }
    int GetVariableIndex(const QString &name) const { return FindByName(name); }
    // Whether block "TRANSLATEUNITS" names the variable with a true value:
    // exported values of it are converted into its unit.
    bool TranslateUnits(int index) const;
    const MMListVar &variables() const { return m_variables; }

private:
    Q_DISABLE_COPY(TavoDefaultVariables)
    void read(const QString &fileName);

    MMListVar m_variables;
    PRefPtr<PConfig> m_config;
};
