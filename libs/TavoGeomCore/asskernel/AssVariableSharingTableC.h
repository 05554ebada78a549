#pragma once
// The variables an assembly offers to those who use it: each name it
// publishes is mapped to the name of a variable in its own scope (for
// instance "LENGTH" to "BOLT@L"). The assembly file reader fills the map.

#include "TavoCore/qt/reference.h"

#include <QHash>
#include <QString>

class AssItemAssemblyC;

class AssVariableSharingTableC : public CommunicatingObject
{
public:
    explicit AssVariableSharingTableC(AssItemAssemblyC *assembly);
    ~AssVariableSharingTableC() override;

    AssVariableSharingTableC(const AssVariableSharingTableC &) = delete;
    AssVariableSharingTableC &operator=(const AssVariableSharingTableC &) = delete;

    AssItemAssemblyC *assembly() const { return m_assembly; }

    const QHash<QString, QString> &nameMap() const { return m_nameMap; }
    // Replaces the map as a whole.
    void setNameMap(const QHash<QString, QString> &map) { m_nameMap = map; }
    // The mapped name; empty when the name is not published.
    QString lookup(const QString &name) const { return m_nameMap.value(name); }
    bool publishes(const QString &name) const { return m_nameMap.contains(name); }

private:
    AssItemAssemblyC *m_assembly;
    QHash<QString, QString> m_nameMap;
};
