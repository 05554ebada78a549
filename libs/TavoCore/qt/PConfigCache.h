#pragma once
// One shared PConfig per configuration file for the whole process, refreshed
// from disk at most once per "MaxStaleSeconds" (block "ConfigCache" of the
// product configuration).

#include "TavoCore/qt/PConfig.h"

#include <QString>

class PConfigCachePrivate;

class PConfigCache
{
public:
    // The process-wide cache, made on first use.
    static PConfigCache *instance();

    // Reads MaxStaleSeconds from "$TESSARO_SETUP/ordomain.cfg" (default 10).
    PConfigCache();
    virtual ~PConfigCache();

    // The cached configuration of the file, loaded or refreshed as needed;
    // never null (a missing file gives an empty configuration).
    PRefPtr<PConfig> getConfig(const QString &fileName);
    // The cached configuration under a file key; never loads.
    PRefPtr<PConfig> lookup(const QString &fileKey) const;
    // The next getConfig of every cached file tests the disk.
    void forceCheck();

    int maxStaleSeconds() const;
    // The key under which a file name is cached: expanded, normalised and
    // written with the platform's separators.
    static QString fileKey(const QString &fileName);

    // Makes the configuration of a file not cached yet; derived caches may
    // make their own kind.
    virtual PRefPtr<PConfig> createConfig(const QString &fileKey);

private:
    Q_DISABLE_COPY(PConfigCache)

    PConfigCachePrivate *d;
};
