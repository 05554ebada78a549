#pragma once
// The catalog's index tree as far as the classification lookups go: the
// settings of each registered classification by name. Class systems are
// registered as "cls/" followed by the system's name; a lookup by a bare
// name tries that form too.

#include "TavoGeomCore/indextree/IndexTreeClassSystemSettingsC.h"

#include <QMutex>

class IndexTreeC : public PRefObject
{
public:
    IndexTreeC();
    ~IndexTreeC() override;

    // A later registration of a name replaces the earlier one.
    void registerClassificationSettings(const QString &name,
                                        const PRefPtr<IndexTreeClassificationSettingsC> &settings);
    // The settings of name; when there are none and name has no "/", those
    // of "cls/" + name. Null when nothing is found.
    PRefPtr<IndexTreeClassificationSettingsC> getClassificationSettings(const QString &name) const;
    // The same, null unless they are class-system settings.
    PRefPtr<IndexTreeClassSystemSettingsC> getClassSystemSettings(const QString &name) const;

private:
    Q_DISABLE_COPY(IndexTreeC)
    mutable QMutex m_lock;
    QHash<QString, PRefPtr<IndexTreeClassificationSettingsC>> m_settings;
};
