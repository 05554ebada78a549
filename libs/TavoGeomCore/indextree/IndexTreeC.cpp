#include "TavoGeomCore/indextree/IndexTreeC.h"

IndexTreeC::IndexTreeC() = default;

IndexTreeC::~IndexTreeC() = default;

void IndexTreeC::registerClassificationSettings(const QString &name,
                                                const PRefPtr<IndexTreeClassificationSettingsC> &settings)
{
    QMutexLocker guard(&m_lock);
    m_settings.insert(name, settings);
}

PRefPtr<IndexTreeClassificationSettingsC> IndexTreeC::getClassificationSettings(const QString &name) const
{
    QMutexLocker guard(&m_lock);
    auto it = m_settings.constFind(name);
    if (it == m_settings.cend() && !name.contains(QLatin1Char('/')))
        it = m_settings.constFind(QStringLiteral("cls/") + name);
    return it == m_settings.cend() ? PRefPtr<IndexTreeClassificationSettingsC>() : *it;
}

PRefPtr<IndexTreeClassSystemSettingsC> IndexTreeC::getClassSystemSettings(const QString &name) const
{
    return getClassificationSettings(name).dynamicCast<IndexTreeClassSystemSettingsC>();
}
