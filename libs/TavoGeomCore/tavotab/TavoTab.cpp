#include "TavoGeomCore/tavotab/TavoTab.h"

TavoTab::TavoTab() = default;

TavoTab::~TavoTab() = default;

int TavoTab::AppendLine(const QStringList &values)
{
    m_lines.append(values);
    return int(m_lines.size()) - 1;
}

void TavoTab::SetCurrentLine(int line)
{
    m_currentLine = line >= 0 && line < m_lines.size() ? line : -1;
}

QString TavoTab::GetValue(int variable, int line) const
{
    if (line == -1)
        line = m_currentLine;
    if (line < 0 || line >= m_lines.size() || variable < 0 || variable >= m_variables.count())
        return QString();
    return m_lines.at(line).value(variable);
}

QString TavoTab::GetNN(bool, const QString &) const
{
    return m_nnText;
}

QString TavoTab::GetNT(bool, const QString &) const
{
    return m_ntText;
}
