#include "TavoCore/qt/PPathName.h"


#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>

#include <unistd.h>

class PPathNameData : public QSharedData
{
public:
    QString text;
    QFileInfo info;
    bool infoValid = false;
};

namespace {

const QLatin1String kSlashSlash("//");

// Most values start empty; they share one data object that is never freed.
PPathNameData *sharedEmptyData()
{
    static PPathNameData *const empty = [] {
        auto *data = new PPathNameData;
        data->ref.ref();
        return data;
    }();
    return empty;
}

// Collapses runs of '/' that begin at or after start; a separator just before
// start (the leading "//" of a network name, the slashes after a scheme) stays.
void collapseSeparators(QString &t, qsizetype start)
{
    if (t.indexOf(kSlashSlash, start) < 0)
        return;
    QChar *data = t.data();
    const qsizetype n = t.size();
    qsizetype out = start;
    for (qsizetype in = start; in < n; ++in) {
        const QChar c = data[in];
        if (c == u'/' && out > start && data[out - 1] == u'/')
            continue;
        data[out++] = c;
    }
    t.truncate(out);
}

// Every "/./" becomes "/", runs included.
void removeDotSegments(QString &t)
{
    const qsizetype first = t.indexOf(QLatin1String("/./"));
    if (first < 0)
        return;
    QChar *data = t.data();
    const qsizetype n = t.size();
    qsizetype out = first;
    for (qsizetype in = first; in < n;) {
        if (data[in] == u'/' && in + 2 < n && data[in + 1] == u'.' && data[in + 2] == u'/') {
            in += 2;
            continue;
        }
        data[out++] = data[in++];
    }
    t.truncate(out);
}

// Removes "segment/../" from the left while the first double dot has a
// segment before it; the first one that cannot be resolved ends the work.
void resolveDoubleDots(QString &t)
{
    const QLatin1String dotDot("/../");
    qsizetype from = 0;
    for (;;) {
        const qsizetype p = t.indexOf(dotDot, from);
        if (p <= 0)
            return;
        const qsizetype q = t.lastIndexOf(u'/', p - 1);
        if (q < 0)
            return;
        t.replace(q, p + 4 - q, u'/');
        // Nothing before q changed, so a new match starts at q - 3 at the earliest.
        from = qMax<qsizetype>(0, q - 3);
    }
}

bool isSeparator(QChar c)
{
    return c == u'/' || c == u'\\';
}

// Two leading separators of either kind.
bool isNetworkName(const QString &t)
{
    return t.size() > 1 && isSeparator(t.at(0)) && isSeparator(t.at(1));
}

QString expandedNormalized(const QString &text)
{
    return normalizePathString(expandVariables(text));
}

} // namespace

// ---------------------------------------------------------------------------
// Path texts

QString normalizePathText(const QString &text, bool keepTrailingSeparators)
{
    QString t = text;
    if (t.contains(u'\\'))
        t.replace(u'\\', u'/');
    if (!keepTrailingSeparators) {
        qsizetype n = t.size();
        while (n > 0 && t.at(n - 1) == u'/')
            --n;
        t.truncate(n);
    }
    if (t.isEmpty())
        return t;

    qsizetype start;
    if (t.startsWith(kSlashSlash)) {
        start = 1;
    } else if (t.startsWith(QLatin1String("file://"))) {
        // file:///C:/x keeps its three slashes; file://host and file:////host
        // end up with two.
        const bool oneMoreSlash = t.size() > 7 && t.at(7) == u'/' && (t.size() == 8 || t.at(8) != u'/');
        start = oneMoreSlash ? 7 : 6;
    } else {
        const qsizetype scheme = t.indexOf(QLatin1String("://"));
        start = scheme >= 2 ? scheme + 2 : 1;
    }
    collapseSeparators(t, start);
    removeDotSegments(t);
    resolveDoubleDots(t);
    return t;
}

PString normalizePathString(const QString &text)
{
    return normalizePathText(text, true);
}

QString lowerCaseExtension(const QString &text)
{
    return PPathName(text).ext().toLower();
}

QString folderOf(const QString &text)
{
    return PPathName(text).path().native();
}

QString fileNameOf(const QString &text)
{
    return PPathName(text).name().native();
}

QString executablePath()
{
    // The kernel names the running image; no application object is needed.
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}

QString universalName(const QString &text, int *ok)
{
    // This platform has no drive letters mapped to network shares.
    if (ok)
        *ok = -1;
    return text;
}

PPathName adaptToReference(const PPathName &reference, const PPathName &path)
{
    // Writing a share path through a drive (or the reverse) needs the drive's
    // remote name, which this platform does not have.
    if ((reference.hasDrive() && path.hasShare()) || (reference.hasShare() && path.hasDrive()))
        return PPathName();
    return PPathName(path.native());
}

int comparePaths(const QString &first, const QString &second)
{
    QString a = expandedNormalized(first);
    QString b = expandedNormalized(second);
    if (isNetworkName(a) != isNetworkName(b)) {
        a = universalName(a);
        b = universalName(b);
    }
    a = a.toLower();
    b = b.toLower();
    if (a == b)
        return 0;
    if (a.isEmpty() || b.isEmpty())
        return -1;
    auto boundary = [](QChar c) { return c == u'/' || c == u'\\' || c == u':'; };
    if (a.startsWith(b))
        return boundary(a.at(b.size())) ? 1 : -1;
    if (b.startsWith(a))
        return boundary(b.at(a.size())) ? 2 : -1;
    return -1;
}

QString resolveRelativePath(const QString &base, const QString &path, bool expand)
{
    const bool baseEmpty = base.isEmpty();
    const QString folder = normalizePathString(base);
    const QString x = expandVariables(path);
    QString joint;
    if ((!x.isEmpty() && isSeparator(x.at(0))) || (x.size() > 1 && x.at(1) == u':'))
        joint = path;
    else if (baseEmpty)
        joint = folder + path;
    else
        joint = folder + u'/' + path;
    joint = normalizePathString(joint);
    if (expand)
        joint = expandVariables(joint);
    return PPathName(joint).standard();
}

QStringList splitPathComponents(const QString &text)
{
    QStringList parts;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (!parts.isEmpty() && isSeparator(text.at(i))) {
            ++i;
            if (i >= n)
                break;
        }
        if (text.at(i) == u'"') {
            const qsizetype begin = ++i;
            while (i < n) {
                if (text.at(i) == u'"') {
                    if (i + 1 < n && text.at(i + 1) == u'"') {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            QString part = text.mid(begin, i - begin);
            if (!part.isEmpty()) {
                part.replace(QLatin1String("\"\""), QLatin1String("\""));
                parts.append(part);
            }
            if (i < n)
                ++i; // the closing quote
            continue;
        }
        const qsizetype begin = i;
        if (parts.isEmpty() && isSeparator(text.at(i))) {
            // A root or the leading pair of a network name stays with the
            // first component.
            ++i;
            if (i < n && isSeparator(text.at(i)))
                ++i;
        }
        while (i < n && !isSeparator(text.at(i)))
            ++i;
        parts.append(text.mid(begin, i - begin));
    }
    return parts;
}

QString relativePathBelow(const QString &from, const QString &to, int *ok)
{
    QString a = expandedNormalized(from);
    QString b = expandedNormalized(to);
    if (isNetworkName(a) != isNetworkName(b)) {
        a = normalizePathString(universalName(a));
        b = normalizePathString(universalName(b));
    }
    const QStringList fromParts = splitPathComponents(a);
    const QStringList toParts = splitPathComponents(b);
    auto fail = [ok] {
        if (ok)
            *ok = -1;
        return QString();
    };
    if (toParts.size() < fromParts.size())
        return fail();
    for (qsizetype i = 0; i < fromParts.size(); ++i) {
        if (fromParts.at(i).compare(toParts.at(i), Qt::CaseInsensitive) != 0)
            return fail();
    }
    if (ok)
        *ok = 1;
    return toParts.mid(fromParts.size()).join(u'/');
}

// ---------------------------------------------------------------------------
// PPathName: construction and text

PPathName::PPathName() : d(sharedEmptyData()) { }

PPathName::PPathName(const QString &text)
{
    QString t = normalizePathText(text, false);
    if (t.isEmpty()) {
        d.reset(sharedEmptyData());
    } else {
        d.reset(new PPathNameData);
        d->text = std::move(t);
    }
}

PPathName::PPathName(const char *text) : PPathName(QString::fromUtf8(text)) { }

PPathName::PPathName(const QFileInfo &info) : d(new PPathNameData)
{
    d->info = info;
    d->infoValid = true;
    d->text = normalizePathText(info.filePath(), false);
}

PPathName::PPathName(const PPathName &other) = default;
PPathName &PPathName::operator=(const PPathName &other) = default;
PPathName::~PPathName() = default;

const QString &PPathName::text() const
{
    return d->text;
}

QString PPathName::toString() const
{
    return d->text;
}

bool PPathName::isNull() const
{
    return d->text.isEmpty();
}

QString PPathName::fileName() const
{
    const QString &t = d->text;
    const qsizetype slash = t.lastIndexOf(u'/');
    return slash < 0 ? t : t.mid(slash + 1);
}

PPathName PPathName::name() const
{
    return PPathName(fileName());
}

QString PPathName::baseName() const
{
    const QString name = fileName();
    const qsizetype dot = name.indexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

QString PPathName::completeBaseNameText() const
{
    const QString name = fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

PPathName PPathName::completeBaseName() const
{
    return PPathName(completeBaseNameText());
}

// The extension's dot: a position, or -1 when the last dot lies in a folder
// name or there is none. A dot at index 0 counts (".profile").
static qsizetype extensionDot(const QString &t)
{
    const qsizetype sep = qMax(t.lastIndexOf(u'\\'), t.lastIndexOf(u'/'));
    const qsizetype dot = t.lastIndexOf(u'.');
    return dot < qMax<qsizetype>(sep, 0) ? -1 : dot;
}

QString PPathName::ext() const
{
    const qsizetype dot = extensionDot(d->text);
    return dot < 0 ? QString() : d->text.mid(dot + 1);
}

PPathName PPathName::path() const
{
    const QString &t = d->text;
    const qsizetype slash = t.lastIndexOf(u'/');
    if (slash < 0 || slash == t.size() - 1)
        return PPathName();
    return PPathName(t.left(slash + 1));
}

bool PPathName::endsWith(const QString &s) const
{
    return d->text.endsWith(s, Qt::CaseInsensitive);
}

bool PPathName::isEqual(const PPathName &other) const
{
    return d == other.d || d->text.compare(other.d->text, Qt::CaseInsensitive) == 0;
}

// ---------------------------------------------------------------------------
// Predicates and parts

bool PPathName::isAbsolute() const
{
    const QString &t = d->text;
    if (t.startsWith(u'/') || t.startsWith(QLatin1String("\\\\")))
        return true;
    // A drive, a URL scheme, a resource path or a short file-system prefix.
    const qsizetype colon = t.indexOf(u':');
    return colon >= 0 && colon <= 4;
}

bool PPathName::isUNC() const
{
    return d->text.size() >= 3 && d->text.startsWith(kSlashSlash);
}

bool PPathName::isComputerName() const
{
    return isUNC() && d->text.indexOf(u'/', 2) < 0;
}

bool PPathName::hasShare() const
{
    if (!isUNC())
        return false;
    const qsizetype slash = d->text.indexOf(u'/', 2);
    return slash >= 0 && slash != d->text.size() - 1;
}

bool PPathName::isShareRoot() const
{
    if (!isUNC())
        return false;
    const QString &t = d->text;
    const qsizetype slash = t.indexOf(u'/', 2);
    return slash >= 2 && t.size() > slash + 2 && t.indexOf(u'/', slash + 1) < 0;
}

bool PPathName::isDriveOnly() const
{
    return d->text.size() == 2 && d->text.at(1) == u':';
}

bool PPathName::hasDrive() const
{
    return d->text.size() > 1 && d->text.at(1) == u':';
}

QString PPathName::hostName() const
{
    if (!isUNC())
        return QString();
    const qsizetype slash = d->text.indexOf(u'/', 2);
    return d->text.mid(2, slash < 0 ? -1 : slash - 2);
}

QString PPathName::shareName() const
{
    if (!hasShare())
        return QString();
    const qsizetype begin = d->text.indexOf(u'/', 2) + 1;
    const qsizetype end = d->text.indexOf(u'/', begin);
    return d->text.mid(begin, end < 0 ? -1 : end - begin);
}

QString PPathName::drive() const
{
    return hasDrive() ? d->text.left(1) : QString();
}

QString PPathName::root() const
{
    if (hasDrive())
        return d->text.left(2);
    if (hasShare()) {
        const qsizetype end = d->text.indexOf(u'/', d->text.indexOf(u'/', 2) + 1);
        return end < 0 ? d->text : d->text.left(end);
    }
    return QString();
}

QStringList PPathName::components() const
{
    QStringList parts;
    QString t = d->text;
    if (isUNC()) {
        const QString prefix = QLatin1String("\\\\") + hostName();
        t.remove(0, prefix.size());
        parts.append(prefix);
    } else if (isAbsolute() && t.startsWith(u'/')) {
        parts.append(QString()); // the root marker
        t.remove(0, 1);
    }
    parts.append(t.split(u'/'));
    return parts;
}

QString PPathName::native() const
{
    const QString &t = d->text;
    if (t.startsWith(u':'))
        return t;
    return QDir::toNativeSeparators(t);
}

QString PPathName::standard() const
{
    if (hasShare()) {
        const QString host = hostName();
        const QString share = shareName();
        const qsizetype used = 2 + host.size() + 1 + share.size();
        return QLatin1String("\\\\") + host + u'\\' + share + d->text.mid(used);
    }
    if (isUNC())
        return QLatin1String("\\\\") + hostName();
    return d->text;
}

// ---------------------------------------------------------------------------
// Changing and combining

void PPathName::setExt(const QString &ext)
{
    QString e = ext;
    if (!e.isEmpty() && !e.startsWith(u'.'))
        e.prepend(u'.');
    PPathNameData *data = d.data();
    data->infoValid = false;
    const qsizetype sep = qMax(data->text.lastIndexOf(u'\\'), data->text.lastIndexOf(u'/'));
    const qsizetype dot = data->text.lastIndexOf(u'.');
    // A leading dot is a hidden name, not an extension, when replacing.
    if (dot > qMax<qsizetype>(sep, 0))
        data->text = data->text.left(dot) + e;
    else
        data->text += e;
}

void PPathName::optimize()
{
    QString t = normalizePathText(text(), false);
    if (t != text())
        d->text = std::move(t);
}

PPathName PPathName::operator+(const PPathName &right) const
{
    if (right.isAbsolute())
        return right;
    if (d->text == QLatin1String("/"))
        return PPathName(u'/' + right.d->text);
    if (d->text.isEmpty())
        return right;
    if (!right.d->text.isEmpty())
        return PPathName(d->text + u'/' + right.d->text);
    return *this;
}

PPathName &PPathName::operator+=(const PPathName &right)
{
    *this = *this + right;
    return *this;
}

PPathName PPathName::relativeTo(const PPathName &base) const
{
    if (isAbsolute() != base.isAbsolute())
        return *this;
    const QString a = d->text + u'/';
    const QString b = base.d->text + u'/';
    if (a.size() >= b.size() && a.startsWith(b, Qt::CaseInsensitive))
        return PPathName(a.mid(b.size()));
    return *this;
}

bool PPathName::isInside(const PPathName &base) const
{
    if (isEqual(base))
        return false;
    return relativeTo(base).d->text.compare(d->text, Qt::CaseInsensitive) != 0;
}

bool PPathName::setDrive(const QString &drive)
{
    if (isNull() || drive.isEmpty())
        return false;
    if (text().startsWith(u'/')) {
        *this = PPathName(drive.left(1) + u':' + text());
        return true;
    }
    if (hasDrive()) {
        *this = PPathName(drive + text().mid(1));
        return true;
    }
    return false;
}

PPathName PPathName::expanded() const
{
    if (d->text.contains(u'$') || d->text.contains(u'%'))
        return PPathName(expandVariables(d->text));
    return *this;
}

void PPathName::expand()
{
    QString t = normalizePathText(expandVariables(standard()), false);
    PPathNameData *data = d.data();
    data->text = std::move(t);
    data->infoValid = false;
}

// ---------------------------------------------------------------------------
// File information

const QFileInfo &PPathName::fileInfo()
{
    PPathNameData *data = d.data(); // a private copy before the cache is filled
    if (!data->infoValid) {
        data->info.setFile(data->text);
        data->infoValid = true;
    }
    return data->info;
}

void PPathName::refresh()
{
    fileInfo();
    d->info.refresh();
}

const QFileInfo &PPathName::info(bool refreshFirst)
{
    if (refreshFirst)
        refresh();
    return fileInfo();
}

bool PPathName::isFile(bool refreshFirst)
{
    return info(refreshFirst).isFile();
}

bool PPathName::isDir(bool refreshFirst)
{
    return info(refreshFirst).isDir();
}

bool PPathName::exists(bool refreshFirst)
{
    return info(refreshFirst).exists();
}

bool PPathName::isReadable(bool refreshFirst)
{
    return info(refreshFirst).isReadable();
}

bool PPathName::isWritable(bool refreshFirst)
{
    return info(refreshFirst).isWritable();
}

bool PPathName::isWritable()
{
    return fileInfo().isWritable();
}

qint64 PPathName::fileSize()
{
    return fileInfo().size();
}

QString PPathName::absoluteFilePath()
{
    return fileInfo().absoluteFilePath();
}

QString PPathName::absolutePath()
{
    return fileInfo().absolutePath();
}

QString PPathName::canonicalFilePath()
{
    return fileInfo().canonicalFilePath();
}

QDir PPathName::absoluteDir()
{
    return fileInfo().absoluteDir();
}

bool PPathName::created(QDateTime &out, bool)
{
    out = fileInfo().birthTime();
    return true;
}

bool PPathName::lastModified(QDateTime &out, bool)
{
    out = fileInfo().lastModified();
    return true;
}

bool PPathName::lastRead(QDateTime &out, bool)
{
    out = fileInfo().lastRead();
    return true;
}

QDateTime PPathName::lastModified()
{
    return fileInfo().lastModified();
}

// Qt sets file times through an open file; a folder cannot be opened so.
static bool setTimeOfFile(const QString &path, const QDateTime &time, QFileDevice::FileTime kind)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.setFileTime(time, kind);
}

bool PPathName::setLastModified(const QDateTime &time, bool)
{
    return setTimeOfFile(absoluteFilePath(), time, QFileDevice::FileModificationTime);
}

bool PPathName::setFileTimes(int which, const QDateTime &time, bool, bool)
{
    const QString path = absoluteFilePath();
    bool result = false;
    if (which & 1)
        result = setTimeOfFile(path, time, QFileDevice::FileBirthTime);
    if (which & 2)
        result = setTimeOfFile(path, time, QFileDevice::FileModificationTime);
    if (which & 4)
        result = setTimeOfFile(path, time, QFileDevice::FileAccessTime);
    return result;
}

// ---------------------------------------------------------------------------
// Changes on the disk

bool PPathName::createDir(bool recursive)
{
    if (standard().isEmpty())
        return false;
    refresh();
    if ((d->info.exists() && d->info.isDir()) || isDriveOnly() || isShareRoot())
        return true;
    if (recursive) {
        PPathName parent = path();
        // The root of this platform's tree stands where a drive would.
        const bool parentIsRoot = parent.isNull() && text().startsWith(u'/');
        if (!parentIsRoot && !parent.createDir(true))
            return false;
    }
    if (!absoluteDir().mkdir(fileName()))
        return false;
    refresh();
    return true;
}

bool PPathName::createFile(bool createParents)
{
    if (fileInfo().isFile())
        return true;
    if (createParents && !path().createDir(true))
        return false;
    QFile file(absoluteFilePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.close();
    // Without a refresh the value would go on denying the file it just made.
    refresh();
    return true;
}

bool PPathName::renameTo(const PPathName &target)
{
    PPathName to = target;
    if (fileInfo().isDir())
        return absoluteDir().rename(absoluteFilePath(), to.absoluteFilePath());
    return QFile::rename(absoluteFilePath(), to.absoluteFilePath());
}

bool PPathName::setWritable(bool writable)
{
    const QFileDevice::Permissions ownerUserGroup =
            QFileDevice::WriteOwner | QFileDevice::WriteUser | QFileDevice::WriteGroup;
    const QFileInfo &info = fileInfo();
    if (writable && !info.isWritable()) {
        const bool ok = QFile::setPermissions(absoluteFilePath(), info.permissions() | ownerUserGroup);
        refresh();
        return ok;
    }
    if (!writable && info.isWritable()) {
        return QFile::setPermissions(absoluteFilePath(),
                                     info.permissions() & ~(ownerUserGroup | QFileDevice::WriteOther));
    }
    return true;
}

bool PPathName::isEmptyDir()
{
    if (!fileInfo().isDir())
        return false;
    return QDir(absoluteFilePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::NoSort).isEmpty();
}

QList<PPathName> PPathName::listForDeletion()
{
    const QFileInfoList infos = QDir(absoluteFilePath())
                                        .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                               | QDir::NoDotAndDotDot,
                                                       QDir::NoSort);
    QList<PPathName> entries;
    entries.reserve(infos.size());
    for (const QFileInfo &info : infos)
        entries.append(PPathName(info));
    return entries;
}

bool PPathName::unlink(bool recursive)
{
    const bool dir = fileInfo().isDir();
    if (recursive && dir) {
        bool all = true;
        for (PPathName &entry : listForDeletion())
            all = entry.unlink(true) && all;
        if (!all)
            return false;
    }
    bool ok;
    if (dir)
        ok = QDir().rmdir(absoluteFilePath());
    else
        ok = QFile::remove(absoluteFilePath());
    refresh();
    return ok;
}

void PPathName::unlinkFiles(bool recursive)
{
    if (!fileInfo().isDir()) {
        unlink(false);
        return;
    }
    for (PPathName &entry : listForDeletion()) {
        if (recursive && entry.isDir())
            entry.unlinkFiles(true);
        else if (entry.isFile())
            entry.unlink(false);
    }
}

bool PPathName::unlinkContents()
{
    if (!fileInfo().isDir())
        return false;
    bool all = true;
    for (PPathName &entry : listForDeletion())
        all = entry.unlink(true) && all;
    return all;
}

// ---------------------------------------------------------------------------
// File operations on path texts

qint64 fileSizeOf(const QString &text)
{
    return PPathName(text).fileSize();
}

QString findFile(const QString &fileName, const QString &searchList, bool expandResult, const QString &base)
{
    const QStringList folders = splitQuoted(searchList, u';', u'"', false);
    for (const QString &folder : folders) {
        PPathName candidate(folder.trimmed());
        if (!fileName.isEmpty())
            candidate = candidate + fileName;
        if (!base.isEmpty())
            candidate = PPathName(base) + candidate;
        PPathName found = candidate.expanded();
        if (!found.isNull() && found.exists())
            return expandResult ? found.standard() : candidate.standard();
    }
    return QString();
}

QString tempFileName(const QString &prefix, const QString &ext)
{
    static QAtomicInt counter;
    const int n = counter.fetchAndAddOrdered(1);
    QString folder = expandVariables(QStringLiteral("$TEMP/"));
    if (folder.startsWith(u'$')) // no TEMP variable on this platform
        folder = QDir::tempPath() + u'/';
    return folder + QStringLiteral("%1_%2_%3.%4").arg(prefix).arg(qint64(::getpid())).arg(n).arg(ext);
}

int setCurrentPath(const QString &text)
{
    return QDir::setCurrent(expandVariables(text)) ? 1 : -1;
}

QString currentPath()
{
    return QDir::currentPath();
}

QString relativeFilePath(const QString &path, const QString &base)
{
    return QDir(base).relativeFilePath(path);
}
