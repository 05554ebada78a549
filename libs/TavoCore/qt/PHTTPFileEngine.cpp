#include "TavoCore/qt/PHTTPFileEngine.h"

#include "TavoCore/mzcom/mzComAtomic.h"
#include "TavoCore/mzcom/mzComLog.h"
#include "TavoCore/qt/PRFSEngine.h"

#include <QEventLoop>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

#include <new>

MZCOM_LOG_CATEGORY(s_engineLog, "tessaro.libs.TavoCore.qt.httpfile.engine");
MZCOM_LOG_CATEGORY(s_ioLog, "tessaro.libs.TavoCore.qt.httpfile.io");

namespace {

typedef mzComLazyInstanceT<PHTTPFileEngineHandler, -6000> HandlerInstance;

QAtomicInt s_transferTimeout = 120000;

// Made during the library's start-up.
PHTTPFileEngineHandler *const s_handler = PHTTPFileEngineHandler::instance();

// Whether a failed reply still carries the server's answer (an HTTP error
// status), rather than failing on the way (connection, transfer, time-out).
bool serverAnswered(QNetworkReply::NetworkError error)
{
    return error == QNetworkReply::NoError || (error > 200 && error < 300) || (error > 400 && error < 500);
}

} // namespace

// ---------------------------------------------------------------------------
// PHTTPFileEngineHandler

PHTTPFileEngineHandler::PHTTPFileEngineHandler() = default;
PHTTPFileEngineHandler::~PHTTPFileEngineHandler() = default;

PHTTPFileEngineHandler *PHTTPFileEngineHandler::instance()
{
    return HandlerInstance::instance();
}

QStringList PHTTPFileEngineHandler::prefixes() const
{
    return {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("rfs")};
}

PAbstractFileEngine *PHTTPFileEngineHandler::createEngine(PAbstractFileEngine *outer, const QString &prefix,
                                                          const QString &path, const QString &inner)
{
    MZCOM_LOG(s_engineLog, mzComLogInfo, QStringLiteral("create %1 %2 %3").arg(prefix, path, inner));
    delete outer;
    if (prefix.startsWith(QLatin1String("rfs")))
        return new (std::nothrow) PRFSEngine(path);
    static const QRegularExpression leadingSeparators(QStringLiteral("^[/\\\\]+"));
    QString rest = path;
    rest.remove(leadingSeparators);
    return new (std::nothrow) PHTTPFileEngine(prefix + QStringLiteral("://") + rest);
}

void PHTTPFileEngineHandler::setTransferTimeout(int milliseconds)
{
    s_transferTimeout.storeRelaxed(milliseconds);
}

int PHTTPFileEngineHandler::transferTimeout()
{
    return s_transferTimeout.loadRelaxed();
}

// ---------------------------------------------------------------------------
// PHTTPFileEngine

PHTTPFileEngine::PHTTPFileEngine(const QString &url) : PMemoryFileEngine(&s_ioLog), m_url(url) { }

PHTTPFileEngine::~PHTTPFileEngine() = default;

PAbstractFileEngine *PHTTPFileEngine::clone() const
{
    return new PHTTPFileEngine(m_url);
}

bool PHTTPFileEngine::open(QIODevice::OpenMode openMode, std::optional<QFile::Permissions>)
{
    if (openMode & QIODevice::WriteOnly)
        return false;
    return download();
}

qint64 PHTTPFileEngine::size() const
{
    const_cast<PHTTPFileEngine *>(this)->download();
    return m_size;
}

bool PHTTPFileEngine::caseSensitive() const
{
    return true;
}

bool PHTTPFileEngine::isRelativePath() const
{
    return false;
}

QAbstractFileEngine::FileFlags PHTTPFileEngine::fileFlags(FileFlags) const
{
    return FileType | ExistsFlag;
}

QString PHTTPFileEngine::fileName(FileName file) const
{
    return engineFileName(m_url, file);
}

QDateTime PHTTPFileEngine::fileTime(FileTime) const
{
    return m_date;
}

bool PHTTPFileEngine::download()
{
    if (!m_downloaded) {
        m_downloaded = true;
        const QUrl url(m_url);
        QNetworkAccessManager manager;
        QNetworkRequest request(url);
        request.setRawHeader("Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
        request.setRawHeader("Accept-Charset", "ISO-8859-1,utf-8;q=0.7,*;q=0.7");
        request.setRawHeader("Host", url.host().toLatin1());
        // A redirection is the answer itself.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setTransferTimeout(PHTTPFileEngineHandler::transferTimeout());

        QEventLoop loop;
        QObject::connect(&manager, &QNetworkAccessManager::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        QNetworkReply *reply = manager.get(request);
        if (!reply->isFinished())
            loop.exec(QEventLoop::AllEvents);

        const QNetworkReply::NetworkError error = reply->error();
        if (error == QNetworkReply::NoError) {
            const QByteArray header = reply->rawHeader("Date");
            m_date = parseHttpDate(header);
            if (!m_date.isValid()) {
                MZCOM_LOG(s_ioLog, mzComLogWarn,
                          QStringLiteral("Unable to parse date ") + QString::fromLatin1(header));
                m_date = QDateTime::currentDateTime();
            }
        }
        if (serverAnswered(error)) {
            const QByteArray body = reply->readAll();
            m_size = body.size();
            openBuffer(body);
        } else {
            // Nothing or half a body came: that is no file.
            setError(QFile::OpenError, reply->errorString());
        }
        delete reply;
    }
    return m_downloaded && buffer().isOpen();
}

QDateTime PHTTPFileEngine::parseHttpDate(const QByteArray &header)
{
    const QLocale c(QLocale::C);
    QString text = QString::fromLatin1(header).trimmed();
    QDateTime date;
    if (text.endsWith(QLatin1String(" GMT"))) {
        text.chop(4);
        if (text.indexOf(u',') == 3)
            date = c.toDateTime(text, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss")); // RFC 1123
        else
            date = c.toDateTime(text, QStringLiteral("dddd, dd-MMM-yy hh:mm:ss")); // RFC 850
    } else {
        // asctime(), also in the comma form of older servers
        for (const char *format : {"ddd, MMM dd hh:mm:ss yyyy", "ddd, MMM  d hh:mm:ss yyyy", "ddd MMM dd hh:mm:ss yyyy",
                                   "ddd MMM  d hh:mm:ss yyyy"}) {
            date = c.toDateTime(text, QLatin1String(format));
            if (date.isValid())
                break;
        }
    }
    if (!date.isValid())
        return QDateTime();
    date.setTimeSpec(Qt::UTC);
    return date;
}

QString PHTTPFileEngine::traceName() const
{
    return m_url;
}
