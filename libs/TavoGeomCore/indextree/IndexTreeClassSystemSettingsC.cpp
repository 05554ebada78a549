#include "TavoGeomCore/indextree/IndexTreeClassSystemSettingsC.h"

IndexTreeClassificationSettingsC::~IndexTreeClassificationSettingsC() = default;

void IndexTreeClassSystemSettingsC::addVariable(const PRefPtr<IndexTreeClassSystemVariableC> &variable)
{
    if (!variable)
        return;
    const int index = int(m_variables.size());
    m_variables.append(variable);
    if (!m_byId.contains(variable->getId()))
        m_byId.insert(variable->getId(), index);
    if (!m_byName.contains(variable->getName()))
        m_byName.insert(variable->getName(), index);
}

PRefPtr<IndexTreeClassSystemVariableC> IndexTreeClassSystemSettingsC::getVariable(int id) const
{
    const auto it = m_byId.constFind(id);
    return it == m_byId.cend() ? PRefPtr<IndexTreeClassSystemVariableC>() : m_variables.at(*it);
}

PRefPtr<IndexTreeClassSystemVariableC> IndexTreeClassSystemSettingsC::getVariableByName(const QString &name) const
{
    const auto it = m_byName.constFind(name);
    return it == m_byName.cend() ? PRefPtr<IndexTreeClassSystemVariableC>() : m_variables.at(*it);
}
