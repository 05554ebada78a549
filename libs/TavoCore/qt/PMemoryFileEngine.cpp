#include "TavoCore/qt/PMemoryFileEngine.h"

#include "TavoCore/mzcom/mzComLog.h"

#include <cstring>

PMemoryFileEngine::PMemoryFileEngine(mzComLogCategory *traceCategory) : m_traceCategory(traceCategory) { }

PMemoryFileEngine::~PMemoryFileEngine() = default;

bool PMemoryFileEngine::openBuffer(const QByteArray &content)
{
    m_buffer.close();
    m_buffer.setData(content);
    return m_buffer.open(QIODevice::ReadOnly);
}

bool PMemoryFileEngine::close()
{
    m_buffer.close();
    return true;
}

bool PMemoryFileEngine::flush()
{
    return false;
}

qint64 PMemoryFileEngine::pos() const
{
    return m_buffer.pos();
}

bool PMemoryFileEngine::seek(qint64 pos)
{
    return m_buffer.seek(pos);
}

bool PMemoryFileEngine::isSequential() const
{
    return m_buffer.isSequential();
}

bool PMemoryFileEngine::remove()
{
    return false;
}

bool PMemoryFileEngine::copy(const QString &)
{
    return false;
}

bool PMemoryFileEngine::rename(const QString &)
{
    return false;
}

bool PMemoryFileEngine::renameOverwrite(const QString &)
{
    return false;
}

bool PMemoryFileEngine::link(const QString &)
{
    return false;
}

bool PMemoryFileEngine::mkdir(const QString &, bool, std::optional<QFile::Permissions>) const
{
    return false;
}

bool PMemoryFileEngine::rmdir(const QString &, bool) const
{
    return false;
}

bool PMemoryFileEngine::setSize(qint64)
{
    return false;
}

bool PMemoryFileEngine::hasAccess(int kind) const
{
    return kind == ReadAccess;
}

bool PMemoryFileEngine::setPermissions(uint)
{
    return false;
}

uint PMemoryFileEngine::ownerId(FileOwner) const
{
    return 0;
}

QString PMemoryFileEngine::owner(FileOwner) const
{
    return QString();
}

void PMemoryFileEngine::setFileName(const QString &) { }

int PMemoryFileEngine::handle() const
{
    return 0;
}

qint64 PMemoryFileEngine::read(char *data, qint64 maxlen)
{
    const qint64 result = m_buffer.read(data, maxlen);
    traceRead(data, maxlen, result);
    return result;
}

qint64 PMemoryFileEngine::readLine(char *data, qint64 maxlen)
{
    const qint64 result = m_buffer.readLine(data, maxlen);
    traceRead(data, maxlen, result);
    return result;
}

qint64 PMemoryFileEngine::write(const char *data, qint64 len)
{
    return m_buffer.write(data, len);
}

bool PMemoryFileEngine::extension(Extension, const ExtensionOption *, ExtensionReturn *)
{
    return false;
}

bool PMemoryFileEngine::supportsExtension(Extension) const
{
    return false;
}

bool PMemoryFileEngine::unread(const char *data, qint64 count)
{
    if (count <= 0 || !m_buffer.isOpen())
        return false;
    const qint64 at = m_buffer.pos();
    QByteArray &content = m_buffer.buffer();
    // Usually the bytes are the ones just read: step back over them.
    if (at >= count && std::memcmp(content.constData() + at - count, data, size_t(count)) == 0)
        return m_buffer.seek(at - count);
    content.insert(at, data, count);
    return true;
}

void PMemoryFileEngine::traceRead(const char *data, qint64 maxlen, qint64 result) const
{
    MZCOM_LOG(*m_traceCategory, mzComLogTrace,
              QStringLiteral("%4: read(%1,%2)=%3")
                      .arg(QString::fromLatin1(data, qMax<qint64>(result, 0)))
                      .arg(maxlen)
                      .arg(result)
                      .arg(traceName()));
}

QString engineFileName(const QString &name, QAbstractFileEngine::FileName kind)
{
    switch (kind) {
    case QAbstractFileEngine::DefaultName:
    case QAbstractFileEngine::AbsoluteName:
    case QAbstractFileEngine::AbsoluteLinkTarget:
    case QAbstractFileEngine::CanonicalName:
        return name;
    case QAbstractFileEngine::BaseName: {
        const qsizetype slash = name.lastIndexOf(u'/');
        return slash < 0 ? name : name.mid(slash + 1);
    }
    case QAbstractFileEngine::PathName:
    case QAbstractFileEngine::AbsolutePathName:
    case QAbstractFileEngine::CanonicalPathName:
        return name.left(name.lastIndexOf(u'/') + 1);
    default:
        return QString();
    }
}
