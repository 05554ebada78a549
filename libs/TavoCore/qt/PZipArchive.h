#pragma once
// One zip archive behind a mode-driven facade, as scripts use it: mode 1
// reads (PZipReader), mode 2 writes or adds entries (PZipWriter), mode 3
// queues entries for deletion (PZipDeleter). Operations of another mode
// answer -2; the entry operations switch modes on demand. Results are the
// codes of PZipResult.

#include <QString>

class PZipArchivePrivate;

// A node of the archive's name tree: a folder or a file of the entry names.
struct PZipNameNode {
    QString name;
    bool isDirectory = false;
    PZipNameNode *next = nullptr;  // next sibling
    PZipNameNode *child = nullptr; // first child
    PZipNameNode *parent = nullptr;
    // The entry names the node stands for (a folder may have one of its own).
    QString entryName;

    // The names from below the root down to this node, joined by "/".
    QString fullPath() const;
};

class PZipArchive
{
public:
    enum Mode { NoMode = -1, ReadMode = 1, WriteMode = 2, DeleteMode = 3 };

    PZipArchive();
    // Closes as CloseArchive does.
    ~PZipArchive();

    int OpenArchive(const QString &archivePath, int mode);
    int CloseArchive();
    int OpenFileInArchive(const QString &entryName, int mode);
    int CloseFileInArchive();
    // Bytes read (0 at the end of the entry), or a negative result.
    int ReadInArchive(char *memory, int length);
    int WriteInArchive(const char *memory, int length);
    int AddFileToArchive(const QString &diskPath, const QString &entryName);
    int ExtractFileToDisk(const QString &entryName, const QString &diskPath);
    // Extracts every entry below the folder; names that would leave it
    // (absolute, "..") are refused. 1, or the first failure.
    int ExtractAllToDisk(const QString &folderPath);
    int DeleteFileInArchive(const QString &entryName);
    int DeleteDirInArchive(const QString &dirPath);

    int mode() const;
    QString archiveName() const;
    // The node of a path in the name tree, or null; "", "/" and "#..."
    // name the root.
    const PZipNameNode *findNode(const QString &path) const;

private:
    Q_DISABLE_COPY(PZipArchive)
    PZipArchivePrivate *d;
};
