#pragma once
// Base of the read-only engines whose file is fetched whole into memory on
// open (an entry of a zip archive, a download): every read, seek and line
// read is served from a buffer, and nothing that changes the file is
// supported.

#include "TavoCore/qt/PAbstractFileEngine.h"

#include <QBuffer>

struct mzComLogCategory;

// The name forms of a file whose default (and absolute) name is name: the
// part after the last "/" as base name, the part up to it as path.
QString engineFileName(const QString &name, QAbstractFileEngine::FileName kind);

class PMemoryFileEngine : public PAbstractFileEngine
{
public:
    // Reads are traced in the category, under the name traceName() gives.
    explicit PMemoryFileEngine(mzComLogCategory *traceCategory);
    ~PMemoryFileEngine() override;

    bool close() override;
    bool flush() override;
    qint64 pos() const override;
    bool seek(qint64 pos) override;
    bool isSequential() const override;
    bool remove() override;
    bool copy(const QString &newName) override;
    bool rename(const QString &newName) override;
    bool renameOverwrite(const QString &newName) override;
    bool link(const QString &newName) override;
    bool mkdir(const QString &dirName, bool createParentDirectories,
               std::optional<QFile::Permissions> permissions = std::nullopt) const override;
    bool rmdir(const QString &dirName, bool recurseParentDirectories) const override;
    bool setSize(qint64 size) override;
    bool hasAccess(int kind) const override;
    bool setPermissions(uint perms) override;
    uint ownerId(FileOwner owner) const override;
    QString owner(FileOwner owner) const override;
    void setFileName(const QString &file) override;
    int handle() const override;
    qint64 read(char *data, qint64 maxlen) override;
    qint64 readLine(char *data, qint64 maxlen) override;
    // The buffer is open for reading only: nothing is written.
    qint64 write(const char *data, qint64 len) override;
    bool extension(Extension extension, const ExtensionOption *option = nullptr,
                   ExtensionReturn *output = nullptr) override;
    bool supportsExtension(Extension extension) const override;

    // The next reads return the bytes first, in their order.
    bool unread(const char *data, qint64 count) override;

protected:
    // Puts the content into the buffer and opens it for reading.
    bool openBuffer(const QByteArray &content);
    QBuffer &buffer() { return m_buffer; }
    const QBuffer &buffer() const { return m_buffer; }

    // The name in the trace line of every read and line read.
    virtual QString traceName() const = 0;

private:
    void traceRead(const char *data, qint64 maxlen, qint64 result) const;

    QBuffer m_buffer;
    mzComLogCategory *m_traceCategory;
};
