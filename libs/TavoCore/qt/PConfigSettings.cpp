#include "TavoCore/qt/PConfigSettings.h"

PConfigSettings::PConfigSettings(bool caseInsensitiveKeys, bool caseInsensitiveBlocks)
    : m_caseInsensitiveKeys(caseInsensitiveKeys)
    , m_caseInsensitiveBlocks(caseInsensitiveBlocks)
{
}

PConfigSettings::~PConfigSettings() = default;

namespace {

// QString::toLower with a fast path for ASCII names, which is what nearly
// every key and block name is; lookups call it twice per setting.
QString lowerCased(const QString &text)
{
    const char16_t *data = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype size = text.size();
    qsizetype firstUpper = -1;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i];
        if (c >= 0x80)
            return text.toLower();
        if (firstUpper < 0 && c >= u'A' && c <= u'Z')
            firstUpper = i;
    }
    if (firstUpper < 0)
        return text;
    QString lower = text;
    char16_t *out = reinterpret_cast<char16_t *>(lower.data());
    for (qsizetype i = firstUpper; i < size; ++i) {
        if (out[i] >= u'A' && out[i] <= u'Z')
            out[i] += u'a' - u'A';
    }
    return lower;
}

} // namespace

QString PConfigSettings::normalizeKey(const PConfigSettings *settings, const QString &key)
{
    return settings->caseInsensitiveKeys() ? lowerCased(key) : key;
}

QString PConfigSettings::normalizeBlockName(const PConfigSettings *settings, const QString &name)
{
    return settings->caseInsensitiveBlocks() ? lowerCased(name) : name;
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
