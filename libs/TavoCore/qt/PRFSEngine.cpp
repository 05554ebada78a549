#include "TavoCore/qt/PRFSEngine.h"

#include "TavoCore/mzcom/mzComLog.h"
#include "TavoCore/qt/PMemoryFileEngine.h"

#include <QNetworkReply>
#include <QUrlQuery>

#include <algorithm>
#include <cstring>

MZCOM_LOG_CATEGORY(s_log, "tessaro.libs.TavoCore.qt.rfs.io");

namespace {

const char kTimeFormat[] = "yyyy-MM-dd-hh-mm-ss-zzz";

// A query value that every decoder of the service reads back unchanged:
// "%" and "+" (a blank to form decoders) go percent-encoded.
QString queryValue(const QString &text)
{
    QString value = text;
    value.replace(u'%', QLatin1String("%25"));
    value.replace(u'+', QLatin1String("%2B"));
    return value;
}

// The whole file is fetched for small files and for images, which their
// readers take apart in many small reads.
bool fetchWhole(const QString &path, qint64 size, qint64 position, qint64 n)
{
    if (size <= 0x27FFF)
        return true;
    for (const char *ending : {".pra", ".tif", ".bmp", ".jpg", ".png"}) {
        if (path.endsWith(QLatin1String(ending), Qt::CaseInsensitive))
            return true;
    }
    // A first read of a nine-byte file marker: the whole file follows.
    return position == 0 && n == 9 && size <= 9999999;
}

} // namespace

PRFSEngine::PRFSEngine(const QString &path)
{
    parse(path);
}

PRFSEngine::~PRFSEngine() = default;

void PRFSEngine::parse(const QString &text)
{
    QString t = text;
    t.replace(u'\\', u'/');
    if (t.startsWith(QLatin1String("//")))
        t.remove(0, 2);
    const qsizetype slash = t.indexOf(u'/');
    if (slash < 0) {
        // Only a host: the service's top folder (Qt drops the trailing "/").
        m_host = t;
        m_path.clear();
    } else {
        m_host = t.left(slash);
        m_path = t.mid(slash + 1);
    }
}

void PRFSEngine::setFileName(const QString &file)
{
    QString t = file;
    if (t.startsWith(QLatin1String("rfs://")))
        t.remove(0, 6);
    parse(t);
    m_info.clear();
    m_infoLoaded = false;
    m_entries.clear();
    m_entriesLoaded = false;
    m_blockValid = false;
}

PAbstractFileEngine *PRFSEngine::clone() const
{
    return new PRFSEngine(m_host + u'/' + m_path);
}

// ---------------------------------------------------------------------------
// The protocol

void PRFSEngine::setupServiceUrl(QUrl &url) const
{
    url.setScheme(QStringLiteral("http"));
    const qsizetype colon = m_host.indexOf(u':');
    if (colon < 0) {
        url.setHost(m_host);
        url.setPort(-1);
    } else {
        url.setHost(m_host.left(colon));
        url.setPort(m_host.mid(colon + 1).toInt());
    }
    url.setPath(QStringLiteral("/service/fs"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("path"), queryValue(u'$' + m_path));
    url.setQuery(query);
}

QUrl PRFSEngine::serviceUrl(const char *mode) const
{
    QUrl url;
    setupServiceUrl(url);
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("mode"), QString::fromLatin1(mode));
    url.setQuery(query);
    return url;
}

int PRFSEngine::request(const QUrl &url, QByteArray &data) const
{
    PFSGlobalState *state = PFSGlobalState::instance();
    if (!state)
        return QNetworkReply::UnknownNetworkError;
    return state->request(url, &data);
}

QString PRFSEngine::cacheKey(const QString &path) const
{
    return m_host + u'/' + path;
}

PFSAttributes PRFSEngine::parseAttributes(const QByteArray &text)
{
    PFSAttributes attributes;
    const QStringList items = QString::fromUtf8(text).split(u'|');
    for (const QString &item : items) {
        const QStringList parts = item.split(u'=');
        if (parts.size() == 2)
            attributes.insert(parts.at(0), parts.at(1));
    }
    return attributes;
}

QDateTime PRFSEngine::parseTime(const QString &text)
{
    QDateTime time = QDateTime::fromString(text, QLatin1String(kTimeFormat));
    time.setTimeSpec(Qt::LocalTime);
    return time;
}

bool PRFSEngine::loadInfo() const
{
    if (m_infoLoaded)
        return true;
    PFSGlobalState *state = PFSGlobalState::instance();
    if (!state)
        return false;
    const QString key = cacheKey(m_path);
    bool cached = false;
    if (!m_path.endsWith(QLatin1String("index.cfg"))) {
        // An index file may change at any moment: it is always asked for.
        PRecursiveMutexLocker locker(&state->lock);
        const PFSInfoEntry *entry = state->infoCache.object(key);
        if (entry && entry->stored.msecsTo(QDateTime::currentDateTimeUtc()) <= PFSGlobalState::maxAgeMs) {
            m_info = entry->attributes;
            cached = true;
        }
    }
    if (!cached) {
        QByteArray answer;
        m_info.clear();
        if (request(serviceUrl("info"), answer) != 0)
            return false;
        m_info = parseAttributes(answer);
        PRecursiveMutexLocker locker(&state->lock);
        if (PFSInfoEntry *entry = state->infoCache.object(key)) {
            entry->attributes = m_info;
            entry->stored = QDateTime::currentDateTimeUtc();
        } else {
            state->infoCache.insert(key, new PFSInfoEntry{m_info, QDateTime::currentDateTimeUtc()}, 1);
        }
    }
    // Loaded, also when the answer held no attribute.
    m_infoLoaded = true;
    const QString size = m_info.value(QStringLiteral("s"));
    MZCOM_LOG(s_log, mzComLogDebug,
              QStringLiteral("p=%1, f=%2, s=%3").arg(m_path, m_info.value(QStringLiteral("f")), size));
    m_size = size.toLongLong();
    return true;
}

bool PRFSEngine::loadDir(const QStringList &nameFilters, QDir::Filters filters)
{
    if (m_entriesLoaded)
        return true; // an engine keeps its first listing
    PFSGlobalState *state = PFSGlobalState::instance();
    if (!state)
        return false;
    const QString listingKey = cacheKey(m_path) + u'|' + nameFilters.join(u'|') + u'|'
            + QString::number(int(filters));
    {
        PRecursiveMutexLocker locker(&state->lock);
        if (const PFSDirEntry *entry = state->dirCache.object(listingKey)) {
            if (entry->stored.msecsTo(QDateTime::currentDateTimeUtc()) <= PFSGlobalState::maxAgeMs) {
                m_entries = entry->entries;
                m_entriesLoaded = true;
                return true;
            }
        }
    }
    MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("p=%1").arg(m_path));

    QUrl url = serviceUrl("list");
    QUrlQuery query(url);
    if (!nameFilters.isEmpty())
        query.addQueryItem(QStringLiteral("filters"), queryValue(nameFilters.join(u'|')));
    query.addQueryItem(QStringLiteral("flags"), QString::number(int(filters)));
    url.setQuery(query);
    m_entries.clear();
    QByteArray answer;
    if (request(url, answer) != 0)
        return false;
    const QList<QByteArray> lines = answer.split('\n');
    for (const QByteArray &line : lines) {
        const PFSAttributes attributes = parseAttributes(line);
        if (!attributes.isEmpty())
            m_entries.append(attributes);
    }
    m_entriesLoaded = true;

    const QDateTime now = QDateTime::currentDateTimeUtc();
    PRecursiveMutexLocker locker(&state->lock);
    if (PFSDirEntry *entry = state->dirCache.object(listingKey)) {
        entry->entries = m_entries;
        entry->stored = now;
    } else {
        state->dirCache.insert(listingKey, new PFSDirEntry{m_entries, now}, 1);
    }
    // Each listed entry's attributes serve its own engines for a while.
    for (const PFSAttributes &attributes : std::as_const(m_entries)) {
        const QString name = attributes.value(QStringLiteral("n"));
        const QString key = cacheKey(m_path.isEmpty() ? name : m_path + u'/' + name);
        if (PFSInfoEntry *entry = state->infoCache.object(key)) {
            entry->attributes = attributes;
            entry->stored = now;
        } else {
            state->infoCache.insert(key, new PFSInfoEntry{attributes, now}, 1);
        }
    }
    return true;
}

bool PRFSEngine::loadData(qint64 pos, qint64 len, QByteArray &out) const
{
    if (len < 0)
        return false;
    if (len == 0)
        return true;
    loadInfo();
    PFSGlobalState *state = PFSGlobalState::instance();
    if (!state)
        return false;
    const bool wholeFile = pos == 0 && len == m_size;
    const QString key = cacheKey(m_path);
    if (wholeFile) {
        PRecursiveMutexLocker locker(&state->lock);
        if (const PFSDataEntry *entry = state->dataCache.object(key); entry && !entry->isExpired()) {
            out = entry->data;
            return true;
        }
    }
    MZCOM_LOG(s_log, mzComLogDebug,
              QStringLiteral("p=%1, pos=%2, len=%3").arg(m_path).arg(pos).arg(len));

    QUrl url = serviceUrl("read");
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("pos"), QString::number(pos));
    query.addQueryItem(QStringLiteral("size"), QString::number(len));
    url.setQuery(query);
    QByteArray answer;
    if (request(url, answer) != 0 || answer.isEmpty())
        return false;
    out = answer;
    if (wholeFile) {
        PRecursiveMutexLocker locker(&state->lock);
        if (PFSDataEntry *entry = state->dataCache.object(key)) {
            entry->data = answer;
            entry->stored = QDateTime::currentDateTimeUtc();
        } else {
            state->dataCache.insert(key, new PFSDataEntry{answer, QDateTime::currentDateTimeUtc()},
                                    qsizetype(answer.size()));
        }
    }
    return true;
}

bool PRFSEngine::writeData(qint64 pos, const char *data, qint64 len)
{
    if (len < 1)
        return false;
    QUrl url = serviceUrl("write");
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("pos"), QString::number(pos));
    url.setQuery(query);
    QByteArray body(data, len);
    const bool ok = request(url, body) == 0;
    forgetCached();
    return ok;
}

bool PRFSEngine::truncate()
{
    QByteArray answer;
    const bool ok = request(serviceUrl("trunc"), answer) == 0;
    forgetCached();
    return ok;
}

void PRFSEngine::forgetCached() const
{
    PFSGlobalState *state = PFSGlobalState::instance();
    if (!state)
        return;
    const QString key = cacheKey(m_path);
    const qsizetype slash = m_path.lastIndexOf(u'/');
    const QString folderPrefix = cacheKey(slash < 0 ? QString() : m_path.left(slash)) + u'|';
    PRecursiveMutexLocker locker(&state->lock);
    state->infoCache.remove(key);
    state->dataCache.remove(key);
    // Listings of the folder may show the old size.
    const QList<QString> listings = state->dirCache.keys();
    for (const QString &listing : listings) {
        if (listing.startsWith(folderPrefix))
            state->dirCache.remove(listing);
    }
}

// ---------------------------------------------------------------------------
// The engine interface

bool PRFSEngine::open(QIODevice::OpenMode openMode, std::optional<QFile::Permissions>)
{
    m_position = 0;
    m_blockValid = false;
    if (openMode & QIODevice::WriteOnly) {
        loadInfo(); // a file that does not exist yet may be written
        // As with local files, writing alone starts the file afresh.
        const bool truncating = (openMode & QIODevice::Truncate)
                || !(openMode & (QIODevice::ReadOnly | QIODevice::Append | QIODevice::NewOnly));
        if (truncating) {
            if (!truncate()) {
                setError(QFile::OpenError, QStringLiteral("could not truncate file"));
                return false;
            }
            m_size = 0;
        }
        if (openMode & QIODevice::Append)
            m_position = m_size;
    } else if (openMode & QIODevice::ReadOnly) {
        if (!loadInfo() || !m_info.value(QStringLiteral("f")).contains(u'e')) {
            setError(QFile::OpenError, QStringLiteral("could not load file info -> file may not exist"));
            return false;
        }
    }
    m_isOpen = 1;
    return true;
}

bool PRFSEngine::close()
{
    if (m_isOpen != 1)
        return false;
    m_isOpen = 0;
    return true;
}

bool PRFSEngine::flush()
{
    return true;
}

qint64 PRFSEngine::size() const
{
    loadInfo();
    return m_size;
}

qint64 PRFSEngine::pos() const
{
    return m_position;
}

bool PRFSEngine::seek(qint64 pos)
{
    if (pos > m_size || pos < 0) {
        setError(QFile::ReadError, QStringLiteral("seek to illegal position"));
        return false;
    }
    m_position = pos;
    return true;
}

bool PRFSEngine::isSequential() const
{
    return false;
}

bool PRFSEngine::remove()
{
    return false;
}

bool PRFSEngine::copy(const QString &)
{
    return false;
}

bool PRFSEngine::rename(const QString &)
{
    return false;
}

bool PRFSEngine::renameOverwrite(const QString &)
{
    return false;
}

bool PRFSEngine::link(const QString &)
{
    return false;
}

bool PRFSEngine::mkdir(const QString &, bool, std::optional<QFile::Permissions>) const
{
    return false;
}

bool PRFSEngine::rmdir(const QString &, bool) const
{
    return false;
}

bool PRFSEngine::setSize(qint64)
{
    return false;
}

bool PRFSEngine::caseSensitive() const
{
    return false;
}

bool PRFSEngine::isRelativePath() const
{
    return false;
}

QAbstractFileEngine::FileFlags PRFSEngine::fileFlags(FileFlags) const
{
    loadInfo();
    FileFlags flags;
    const QString letters = m_info.value(QStringLiteral("f"));
    for (const QChar letter : letters) {
        switch (letter.unicode()) {
        case u'f':
            flags |= FileType;
            break;
        case u'd':
            flags |= DirectoryType;
            break;
        case u'h':
            flags |= HiddenFlag;
            break;
        case u'e':
            flags |= ExistsFlag;
            break;
        case u'r':
            flags |= ReadOwnerPerm | ReadUserPerm;
            break;
        case u'w':
            flags |= WriteOwnerPerm | WriteUserPerm;
            break;
        case u'x':
            flags |= ExeOwnerPerm | ExeUserPerm;
            break;
        default:
            break;
        }
    }
    return flags;
}

bool PRFSEngine::hasAccess(int kind) const
{
    if (kind == ReadAccess)
        return fileFlags() & ReadUserPerm;
    if (kind == WriteAccess)
        return fileFlags() & WriteUserPerm;
    return false;
}

bool PRFSEngine::setPermissions(uint)
{
    return false;
}

QString PRFSEngine::fileName(FileName file) const
{
    return engineFileName(QStringLiteral("rfs://") + m_host + u'/' + m_path, file);
}

uint PRFSEngine::ownerId(FileOwner) const
{
    return uint(-1);
}

QString PRFSEngine::owner(FileOwner) const
{
    return QString();
}

int PRFSEngine::handle() const
{
    return 0;
}

QAbstractFileEngine::Iterator *PRFSEngine::beginEntryList(QDir::Filters filters, const QStringList &filterNames)
{
    loadDir(filterNames, filters); // a failure lists nothing
    QStringList names;
    names.reserve(m_entries.size());
    for (const PFSAttributes &entry : std::as_const(m_entries))
        names.append(entry.value(QStringLiteral("n")));
    return new PRFSEngineIterator(names, filters, filterNames);
}

qint64 PRFSEngine::read(char *data, qint64 maxlen)
{
    const qint64 n = std::min(maxlen, m_size - m_position);
    if (n <= 0)
        return n;
    if (m_blockValid && m_position >= m_blockStart && m_blockStart + m_block.size() - m_position >= n) {
        std::memcpy(data, m_block.constData() + (m_position - m_blockStart), size_t(n));
        m_position += n;
        return n;
    }
    m_blockValid = false;

    qint64 start = m_position;
    qint64 length = n;
    if (fetchWhole(m_path, m_size, m_position, n)) {
        start = 0;
        length = m_size;
    }
    if (!loadData(start, length, m_block)) {
        setError(QFile::ReadError, QStringLiteral("read past end of file"));
        return 0;
    }
    m_blockStart = start;
    m_blockValid = true;
    const qint64 available = m_blockStart + m_block.size() - m_position;
    const qint64 count = std::max<qint64>(0, std::min(n, available));
    if (count > 0)
        std::memcpy(data, m_block.constData() + (m_position - m_blockStart), size_t(count));
    m_position += count;
    return count;
}

qint64 PRFSEngine::readLine(char *data, qint64 maxlen)
{
    return read(data, maxlen);
}

qint64 PRFSEngine::write(const char *data, qint64 len)
{
    m_blockValid = false;
    if (!writeData(m_position, data, len)) {
        setError(QFile::WriteError, QStringLiteral("write to file failed"));
        return 0;
    }
    m_position += len;
    if (m_size < m_position)
        m_size = m_position;
    return len;
}

QDateTime PRFSEngine::fileTime(FileTime time) const
{
    loadInfo();
    switch (time) {
    case BirthTime:
        return parseTime(m_info.value(QStringLiteral("c")));
    case ModificationTime:
        return parseTime(m_info.value(QStringLiteral("m")));
    default:
        return QDateTime();
    }
}

bool PRFSEngine::extension(Extension extension, const ExtensionOption *, ExtensionReturn *)
{
    return extension == AtEndExtension && m_position >= m_size;
}

bool PRFSEngine::supportsExtension(Extension extension) const
{
    return extension == AtEndExtension;
}

bool PRFSEngine::unread(const char *, qint64)
{
    return false;
}
