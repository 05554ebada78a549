#include "TavoGeomCore/tavotab/MMListVar.h"

MMListVar::MMListVar() = default;

MMListVar::~MMListVar()
{
    DeleteVariables();
}

MerkmalVar *MMListVar::at(int index) const
{
    return index >= 0 && index < m_variables.size() ? m_variables.at(index) : nullptr;
}

int MMListVar::FindByName(const QString &name) const
{
    const auto it = m_nameIndex.constFind(name.toLower());
    if (it != m_nameIndex.cend()) {
        const MerkmalVar *indexed = at(*it);
        if (indexed && indexed->GetName().compare(name, Qt::CaseInsensitive) == 0)
            return *it;
    }
    // The index may be stale after a rename: look through the list.
    for (int i = 0; i < m_variables.size(); ++i)
        if (m_variables.at(i)->GetName().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void MMListVar::IndexName(const QString &name, int index)
{
    m_nameIndex.insert(name.toLower(), index);
}

void MMListVar::RebuildNameIndex()
{
    m_nameIndex.clear();
    for (int i = 0; i < m_variables.size(); ++i)
        IndexName(m_variables.at(i)->GetName(), i);
}

int MMListVar::AppendVariable(MerkmalVar *variable)
{
    const int position = int(m_variables.size());
    m_variables.append(variable);
    IndexName(variable->GetName(), position);
    variable->SetChangeVersion(m_changeVersion);
    return position;
}

int MMListVar::AddVariable(int status, const QString &name, const QString &description, const QString &unit,
                           QChar typeLetter, int idNumber, int columnPosition)
{
    return AppendVariable(new MerkmalVar(status, name, description, unit, typeLetter, idNumber, columnPosition));
}

void MMListVar::RemoveVariable(int index)
{
    if (index < 0 || index >= m_variables.size())
        return;
    MerkmalVar *variable = m_variables.takeAt(index);
    if (index == m_variables.size())
        m_nameIndex.remove(variable->GetName().toLower());
    else
        RebuildNameIndex();
    delete variable;
}

void MMListVar::DeleteVariables()
{
    qDeleteAll(m_variables);
    m_variables.clear();
    m_nameIndex.clear();
}
