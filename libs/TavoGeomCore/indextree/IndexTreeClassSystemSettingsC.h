#pragma once
// The settings of classifications known to the index tree. A class system is
// one kind of classification: it holds the variables that classes of the
// system carry (name, unit). Shared through PRefPtr; after being filled the
// settings are only read.

#include "TavoCore/qt/reference.h"

#include <QHash>
#include <QList>
#include <QString>

class IndexTreeClassSystemVariableC : public PRefObject
{
public:
    IndexTreeClassSystemVariableC(int id, const QString &name, const QString &unit)
        : m_id(id), m_name(name), m_unit(unit)
    {
    }

    int getId() const { return m_id; }
    QString getName() const { return m_name; }
    QString getUnit() const { return m_unit; }

private:
    int m_id;
    QString m_name;
    QString m_unit;
};

class IndexTreeClassificationSettingsC : public PRefObject
{
public:
    explicit IndexTreeClassificationSettingsC(const QString &name) : m_name(name) {}
    ~IndexTreeClassificationSettingsC() override;

    QString getName() const { return m_name; }

private:
    QString m_name;
};

class IndexTreeClassSystemSettingsC : public IndexTreeClassificationSettingsC
{
public:
    using IndexTreeClassificationSettingsC::IndexTreeClassificationSettingsC;

    // A variable of an id or name already present replaces nothing: the
    // first definition stays.
    void addVariable(const PRefPtr<IndexTreeClassSystemVariableC> &variable);
    // Null when the system has no such variable.
    PRefPtr<IndexTreeClassSystemVariableC> getVariable(int id) const;
    // By exact name; null when absent.
    PRefPtr<IndexTreeClassSystemVariableC> getVariableByName(const QString &name) const;

private:
    QList<PRefPtr<IndexTreeClassSystemVariableC>> m_variables;
    QHash<int, int> m_byId;
    QHash<QString, int> m_byName;
};
