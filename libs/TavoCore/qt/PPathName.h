#pragma once
// The value type of file and folder names, and the path texts around it.
//
// A PPathName holds one normalised text with '/' separators, shared between
// copies, and a QFileInfo for that text that is bound on first use. The text
// operations never touch the disk; the file-information members go through
// Qt's file classes, so the engines of the virtual file system serve them.

#include "TavoCore/qt/PString.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSharedDataPointer>
#include <QString>
#include <QStringList>

class PPathNameData;

class PPathName
{
public:
    PPathName();
    PPathName(const QString &text);
    PPathName(const char *text);
    PPathName(const QFileInfo &info);
    PPathName(const PPathName &other);
    PPathName &operator=(const PPathName &other);
    ~PPathName();

    // Text accessors.
    QString toString() const;
    bool isNull() const;
    QString fileName() const;
    PPathName name() const;
    QString baseName() const;
    QString completeBaseNameText() const;
    PPathName completeBaseName() const;
    QString ext() const;
    QString getExt() const { return ext(); }
    PPathName path() const;
    bool endsWith(const QString &s) const;
    bool isEqual(const PPathName &other) const;
    bool isNotEqual(const PPathName &other) const { return !isEqual(other); }

    // Predicates on the text.
    bool isAbsolute() const;
    bool isRelative() const { return !isAbsolute(); }
    bool isUNC() const;
    bool isComputerName() const;
    bool hasShare() const;
    bool isShareRoot() const;
    bool isDriveOnly() const;
    bool hasDrive() const;

    // Parts of drive and network paths.
    QString hostName() const;
    QString shareName() const;
    QString drive() const;
    QString root() const;
    QStringList components() const;

    // The text with the platform's separators (resource paths unchanged).
    QString native() const;
    // The text with a network prefix written with backslashes.
    QString standard() const;

    // Changing and combining.
    void setExt(const QString &ext);
    void optimize();
    PPathName operator+(const PPathName &right) const;
    PPathName operator+(const QString &right) const { return *this + PPathName(right); }
    PPathName operator+(const char *right) const { return *this + PPathName(QString::fromLatin1(right)); }
    PPathName &operator+=(const PPathName &right);
    PPathName relativeTo(const PPathName &base) const;
    bool isInside(const PPathName &base) const;
    bool setDrive(const QString &drive);
    // A copy with variables resolved ($NAME, %NAME%), or this value when the
    // text has none.
    PPathName expanded() const;
    // Resolves the variables in place.
    void expand();

    // File information, bound to the text on first use.
    const QFileInfo &fileInfo();
    void refresh();
    bool isFile(bool refresh = false);
    bool isDir(bool refresh = false);
    bool exists(bool refresh = false);
    bool isReadable(bool refresh = false);
    bool isWritable(bool refresh);
    bool isWritable();
    qint64 fileSize();
    QString absoluteFilePath();
    QString absolutePath();
    QString canonicalFilePath();
    QDir absoluteDir();

    // File times. The flag selects the stricter form of the platform's time
    // query; on this platform both forms read the same time.
    bool created(QDateTime &out, bool flag);
    bool lastModified(QDateTime &out, bool flag);
    bool lastRead(QDateTime &out, bool flag);
    QDateTime lastModified();
    bool setLastModified(const QDateTime &time, bool flag);
    // which: bit 1 birth time, bit 2 modification time, bit 4 access time.
    bool setFileTimes(int which, const QDateTime &time, bool bit0, bool withoutBit1);

    // Changes on the disk.
    bool createDir(bool recursive);
    bool createFile(bool createParents);
    bool renameTo(const PPathName &target);
    bool setWritable(bool writable);
    bool isEmptyDir();
    bool unlink(bool recursive);
    void unlinkFiles(bool recursive);
    bool unlinkContents();

private:
    // The text without unsharing the data.
    const QString &text() const;
    const QFileInfo &info(bool refreshFirst);
    QList<PPathName> listForDeletion();

    QSharedDataPointer<PPathNameData> d;
};

// Path texts (no disk access unless stated).
QString normalizePathText(const QString &text, bool keepTrailingSeparators);
PString normalizePathString(const QString &text);
QString lowerCaseExtension(const QString &text);
QString folderOf(const QString &text);
QString fileNameOf(const QString &text);

// The running program's executable file.
QString executablePath();
// The network name of a path on a mapped drive; the text itself (ok = -1)
// where the platform maps no drives.
QString universalName(const QString &text, int *ok = nullptr);
PPathName adaptToReference(const PPathName &reference, const PPathName &path);
// 0 equal, 1 a lies inside b, 2 b lies inside a, -1 otherwise; variables
// resolved, case ignored.
int comparePaths(const QString &a, const QString &b);
// The path resolved against the folder base, in standard form.
QString resolveRelativePath(const QString &base, const QString &path, bool expand);
QStringList splitPathComponents(const QString &text);
// The path of to relative to the folder from when it lies there (ok = 1);
// otherwise the empty text (ok = -1).
QString relativePathBelow(const QString &from, const QString &to, int *ok = nullptr);

// File operations on path texts.
qint64 fileSizeOf(const QString &text);
// The first existing file name in a ';'-separated folder list (double quotes
// protect separators); a null text when none exists. The result keeps its
// variables unless expandResult is set.
QString findFile(const QString &fileName, const QString &searchList, bool expandResult,
                 const QString &base = QString());
// A name for a temporary file, unique within the process by a counter and
// between processes by the process id; nothing is created.
QString tempFileName(const QString &prefix, const QString &ext);
// 1 when the current folder was set to the expanded text, else -1.
int setCurrentPath(const QString &text);
QString currentPath();
QString relativeFilePath(const QString &path, const QString &base);
