#pragma once
// Removing entries from a zip archive: the archive is renamed to its backup
// name (".bak" appended) and rewritten without the queued entries; every
// kept entry is copied as stored, so its data, time, attributes, extra field
// and comment stay as they were. Whatever fails, the earlier archive is put
// back under its own name.

#include <QSet>
#include <QString>
#include <QStringList>

class PZipDeleterPrivate;

class PZipDeleter
{
public:
    PZipDeleter();
    ~PZipDeleter();

    int setFileName(const QString &archiveName);
    QString fileName() const;
    QString backupName() const;

    // Queues an entry name (as listed, compared with case).
    void add(const QString &entryName);
    bool contains(const QString &entryName) const;
    QStringList queued() const;

    // The rewrite; the queue is empty afterwards. 1 on success.
    int execute();

private:
    Q_DISABLE_COPY(PZipDeleter)
    PZipDeleterPrivate *d;
};
