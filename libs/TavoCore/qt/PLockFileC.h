#pragma once
// Marks a folder as in use by one holder: a lock file in the folder, kept
// open and locked while the lock is held, that names its holder as
// "computer:process:thread". Other processes - and other objects of the same
// process - cannot take the lock while it is held and learn who holds it. A
// lock file left behind by a holder that died is taken over.

#include <QString>

#include <memory>

class PLockFileCPrivate;

class PLockFileC
{
public:
    // File name "lockfile.tmp", default folder the current working folder.
    PLockFileC();
    // Releases a held lock.
    ~PLockFileC();

    void setFileName(const QString &fileName);
    void setFolder(const QString &folder);

    // Takes the lock in the folder (the default folder when empty), first
    // releasing one this object holds. 1 locked; -1 the folder does not
    // exist; -2 it is not writable; -3 no file name, or the lock is held by
    // somebody else (owner() then names the holder when that could be read).
    int acquire(const QString &folder = QString());
    // Closes and deletes the lock file; nothing without a lock.
    void release();

    bool isLocked() const;
    // The lock file while the lock is held.
    QString lockPath() const;
    // The holder text of the lock that acquire() could not take.
    QString owner() const;

private:
    PLockFileC(const PLockFileC &) = delete;
    PLockFileC &operator=(const PLockFileC &) = delete;

    std::unique_ptr<PLockFileCPrivate> d;
};
