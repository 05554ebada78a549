#include "TavoCore/qt/PConfigSettings.h"

PConfigSettings::PConfigSettings(bool caseInsensitiveKeys, bool caseInsensitiveBlocks)
    : m_caseInsensitiveKeys(caseInsensitiveKeys)
    , m_caseInsensitiveBlocks(caseInsensitiveBlocks)
{
}

PConfigSettings::~PConfigSettings() = default;

QString PConfigSettings::normalizeKey(const PConfigSettings *settings, const QString &key)
{
    return settings->caseInsensitiveKeys() ? key.toLower() : key;
}

QString PConfigSettings::normalizeBlockName(const PConfigSettings *settings, const QString &name)
{
    return settings->caseInsensitiveBlocks() ? name.toLower() : name;
}

void PConfigSettings::setCaseInsensitiveKeys(bool on)
{
    PRecursiveMutexLocker locker(&m_mutex);
    m_caseInsensitiveKeys = on;
}

void PConfigSettings::setCaseInsensitiveBlocks(bool on)
{
    PRecursiveMutexLocker locker(&m_mutex);
    m_caseInsensitiveBlocks = on;
}

void PConfigSettings::setMultiValue(bool on)
{
    PRecursiveMutexLocker locker(&m_mutex);
    m_multiValue = on;
}
