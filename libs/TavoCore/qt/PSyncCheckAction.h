#pragma once
// One check of a local copy against its server file, run on the cache's
// check pool by the sync sweep of the service thread. When the server file
// changed (another time or size) the caches are emptied, the engines that
// read the old version are closed, a copy of the new version is started and
// the old copy deleted; when the server file is gone the same happens
// without a new copy.

#include <QRunnable>
#include <QString>

class PGlobalCache;

class PSyncCheckAction : public QRunnable
{
public:
    // fileName: a file of the copy folder, without folder.
    PSyncCheckAction(PGlobalCache *cache, const QString &fileName);

    void run() override;

    // Starts a copy of the server file's current version unless that copy
    // exists or one of the server path runs.
    void startSync(QString serverPath);

private:
    // Deletes the old copy; one still open elsewhere stays for the next sweep.
    void removeLocalCopy();

    PGlobalCache *m_cache;
    QString m_fileName;
};
