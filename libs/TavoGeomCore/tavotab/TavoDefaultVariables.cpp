#include "TavoGeomCore/tavotab/TavoDefaultVariables.h"

#include "TavoCore/mzcom/mzComResolver.h"

namespace {

const QString s_translateUnits = QStringLiteral("TRANSLATEUNITS");

} // namespace

TavoDefaultVariables::TavoDefaultVariables() : TavoDefaultVariables(QStringLiteral("$TESSARO_SETUP/tvdefvar.cfg")) {}

TavoDefaultVariables::TavoDefaultVariables(const QString &fileName)
{
    read(mzComResolve(mzComStringC(fileName)).toQString());
}

TavoDefaultVariables::~TavoDefaultVariables()
{
    m_config.reset();
}

void TavoDefaultVariables::read(const QString &fileName)
{
    // Block names keep their case: of Length and LENGTH only the first counts.
    m_config = PConfig::create(false);
    m_config->setFlushOnDelete(false);
    if (m_config->load(fileName) != 1)
        return;
    for (int b = 0; b < m_config->blockCount(); ++b) {
        PRefPtr<PConfigBlock> block = m_config->blockAt(b);
        const QString name = block->name();
        const auto text = [&block](const char *key) { return block->value(QLatin1String(key), QString())->toString(); };
        text("FLAG"); // carried by the file format; no behaviour is attached to it
        const QString format = text("FORMAT");
        const QString unit = text("UNIT");
        const QString description = text("DESC");
        const QString attrType = text("ZTYP");
        if (m_variables.GetByName(name))
            continue;
        MerkmalVar::DisplayFormat parsed;
        MerkmalVar::ParseFormat(format, parsed);
        const QChar typeLetter = parsed.kind == QLatin1Char('A') ? QLatin1Char('T') : QLatin1Char('Z');
        MerkmalVar *variable = m_variables.at(
            m_variables.AddVariable(MerkmalVar::StatusData, name, description, unit, typeLetter, 0, 0));
        if (attrType != QLatin1String("ER"))
            variable->SetAttrTypeText(attrType);
        variable->SetFormat(parsed);
    }
}

bool TavoDefaultVariables::TranslateUnits(int index) const
{
    const MerkmalVar *variable = m_variables.at(index);
    if (!variable || !m_config)
        return false;
    // The switch is the variable's own key TRANSLATEUNITS; files that list
    // the variables in a block TRANSLATEUNITS instead are read as well.
    const auto isTrue = [this](const QString &key, const QString &block) {
        PRefPtr<PConfigItem> item = m_config->getItem(key, block);
        return item && item->value()->toBool();
    };
    return isTrue(s_translateUnits, variable->GetName()) || isTrue(variable->GetName(), s_translateUnits);
}
