#pragma once
// The variables of one part table (or of the default variables), in column
// order, with a case-insensitive name index. The list owns its variables.

#include "TavoGeomCore/tavotab/MerkmalVar.h"

#include <QHash>
#include <QList>

class MMListVar : public PMemManager
{
public:
    MMListVar();
    virtual ~MMListVar();
    MMListVar(const MMListVar &) = delete;
    MMListVar &operator=(const MMListVar &) = delete;

    int count() const { return int(m_variables.size()); }
    // Null outside 0..count-1.
    MerkmalVar *at(int index) const;

    // The variable named so, ignoring case; -1 when none.
    int FindByName(const QString &name) const;
    MerkmalVar *GetByName(const QString &name) const { return at(FindByName(name)); }
    void IndexName(const QString &name, int index);
    // Of two names equal ignoring case the later position wins.
    void RebuildNameIndex();

    // Takes the variable, stamps the current change version on it and
    // returns its position.
    int AppendVariable(MerkmalVar *variable);
    // A new variable (attribute type 1, default format of its type letter);
    // no check for an existing name.
    int AddVariable(int status, const QString &name, const QString &description, const QString &unit,
                    QChar typeLetter, int idNumber, int columnPosition);
    // Nothing outside 0..count-1.
    void RemoveVariable(int index);
    void DeleteVariables();

    int currentChangeVersion() const { return m_changeVersion; }
    void setCurrentChangeVersion(int version) { m_changeVersion = version; }

private:
    QList<MerkmalVar *> m_variables;
    QHash<QString, int> m_nameIndex;
    int m_changeVersion = 1;
};
