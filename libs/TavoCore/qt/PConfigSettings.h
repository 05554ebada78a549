#pragma once
// Flags shared by a configuration and every block and item it made.

#include "TavoCore/qt/PRecursiveMutex.h"
#include "TavoCore/qt/reference.h"

#include <QString>

#include <atomic>

class PConfigSettings : public PRefObject
{
public:
    PConfigSettings(bool caseInsensitiveKeys, bool caseInsensitiveBlocks);
    ~PConfigSettings() override;

    // Lower-cased when the matching flag is set; never trimmed.
    static QString normalizeKey(const PConfigSettings *settings, const QString &key);
    static QString normalizeBlockName(const PConfigSettings *settings, const QString &name);

    bool caseInsensitiveKeys() const { return m_caseInsensitiveKeys.load(std::memory_order_relaxed); }
    bool caseInsensitiveBlocks() const { return m_caseInsensitiveBlocks.load(std::memory_order_relaxed); }
    bool multiValue() const { return m_multiValue.load(std::memory_order_relaxed); }

    void setCaseInsensitiveKeys(bool on);
    void setCaseInsensitiveBlocks(bool on);
    void setMultiValue(bool on);

    // Guards the setters and the codec options of the configuration.
    PRecursiveMutex &mutex() { return m_mutex; }

private:
    Q_DISABLE_COPY(PConfigSettings)

    PRecursiveMutex m_mutex;
    // Read on every lookup without the mutex, hence atomic.
    std::atomic<bool> m_caseInsensitiveKeys;
    std::atomic<bool> m_caseInsensitiveBlocks;
    std::atomic<bool> m_multiValue{false};
};
