#pragma once
// Web resources as read-only files: http://..., https://... are downloaded
// whole with one GET on the first open or size query and then served from
// memory. The same handler serves rfs://... with the remote file service
// engine.

#include "TavoCore/mzcom/mzComAtomic.h"
#include "TavoCore/qt/PEngineHandler.h"
#include "TavoCore/qt/PMemoryFileEngine.h"

#include <QDateTime>
#include <QObject>
#include <QUrl>

class PHTTPFileEngineHandler : public QObject, public PAbstractFileEngineHandler
{
    Q_OBJECT
public:
    // The process-wide handler, made at library start-up.
    static PHTTPFileEngineHandler *instance();

    QStringList prefixes() const override;
    // prefix: "http", "https" or "rfs"; path: the text after the prefix's
    // ":" (for a URL it begins with "//"); inner is only logged.
    PAbstractFileEngine *createEngine(PAbstractFileEngine *outer, const QString &prefix, const QString &path,
                                      const QString &inner) override;

    // Downloads without an answer for this long fail (0: no limit); the
    // default is two minutes.
    static void setTransferTimeout(int milliseconds);
    static int transferTimeout();

private:
    template <class> friend struct mzComLazyDefaultCreate;
    template <class, int32_t, class, class> friend class mzComLazyInstanceT;
    PHTTPFileEngineHandler();
    ~PHTTPFileEngineHandler() override;
};

class PHTTPFileEngine : public PMemoryFileEngine
{
public:
    explicit PHTTPFileEngine(const QString &url);
    ~PHTTPFileEngine() override;

    PAbstractFileEngine *clone() const override;
    // Fails for writing; otherwise downloads (once).
    bool open(QIODevice::OpenMode openMode, std::optional<QFile::Permissions> permissions = std::nullopt) override;
    qint64 size() const override;
    bool caseSensitive() const override;
    bool isRelativePath() const override;
    // A file that exists, asked without any download.
    FileFlags fileFlags(FileFlags type = FileInfoAll) const override;
    QString fileName(FileName file = DefaultName) const override;
    // The reply's "Date", or the time of the download.
    QDateTime fileTime(FileTime time) const override;

    QString url() const { return m_url; }

    // Fetches the body into the buffer unless that was done; true when the
    // buffer holds the body and is open. A request that failed without an
    // answer of the server (no connection, dropped, timed out) gives false.
    bool download();

    // The "Date" header forms of HTTP; null when none fits.
    static QDateTime parseHttpDate(const QByteArray &text);

protected:
    QString traceName() const override;

private:
    QString m_url;
    qint64 m_size = 0;
    QDateTime m_date;
    bool m_downloaded = false;
};
