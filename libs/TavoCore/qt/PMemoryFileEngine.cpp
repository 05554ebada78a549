#include "TavoCore/qt/PMemoryFileEngine.h"

#include <cstring>

PMemoryFileEngine::PMemoryFileEngine() = default;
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

void PMemoryFileEngine::traceRead(const char *, qint64, qint64) const { }

QString PMemoryFileEngine::nameOfKind(const QString &name, FileName kind)
{
    switch (kind) {
    case DefaultName:
    case AbsoluteName:
    case AbsoluteLinkTarget:
    case CanonicalName:
        return name;
    case BaseName: {
        const qsizetype slash = name.lastIndexOf(u'/');
        return slash < 0 ? name : name.mid(slash + 1);
    }
    case PathName:
    case AbsolutePathName:
    case CanonicalPathName:
        return name.left(name.lastIndexOf(u'/') + 1);
    default:
        return QString();
    }
}
