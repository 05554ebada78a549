#include "TavoCore/qt/PFileIoC.h"

#include "TavoCore/qt/PStorageLog.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

MZCOM_LOG_CATEGORY(s_log, "tessaro.libs.TavoCore.qt.PStorageFile");

// ---------------------------------------------------------------------------
// PFileIoC

PFileIoC::PFileIoC(QIODevice *device, bool ownsDevice) : m_device(device), m_ownsDevice(ownsDevice) {}

PFileIoC::~PFileIoC()
{
    PRecursiveMutexLocker locker(&m_lock);
    if (m_ownsDevice)
        delete m_device; // a QFile closes itself
    m_device = nullptr;
}

void PFileIoC::checkError(const char *operation)
{
    PRecursiveMutexLocker locker(&m_lock);
    auto *file = qobject_cast<QFile *>(m_device);
    if (!file || file->error() == QFileDevice::NoError) {
        m_valid = 1;
        return;
    }
    PSTORAGE_ERROR(s_log, QStringLiteral("%4: error %1 (%3) in file %2")
                              .arg(int(file->error()))
                              .arg(file->fileName(), file->errorString(), QLatin1String(operation)));
    m_valid = 0;
}

int PFileIoC::write(const QByteArray &data)
{
    PRecursiveMutexLocker locker(&m_lock);
    const qint64 n = m_device->write(data.constData(), data.size());
    checkError("write");
    return int(n);
}

int PFileIoC::read(QByteArray &data, int len)
{
    PRecursiveMutexLocker locker(&m_lock);
    if (len < 0)
        len = 0;
    data.resize(len);
    const qint64 n = m_device->read(data.data(), len);
    checkError("read");
    return int(n);
}

bool PFileIoC::flush()
{
    PRecursiveMutexLocker locker(&m_lock);
    auto *file = qobject_cast<QFile *>(m_device);
    const bool ok = file ? file->flush() : true;
    checkError("flush");
    return ok;
}

bool PFileIoC::close()
{
    PRecursiveMutexLocker locker(&m_lock);
    if (m_device->isOpen()) {
        m_device->close();
        checkError("close");
    }
    return true;
}

bool PFileIoC::seekTo(qint64 pos)
{
    if (pos == -1)
        return false;
    PRecursiveMutexLocker locker(&m_lock);
    const bool ok = m_device->seek(pos);
    checkError("seekTo");
    return ok;
}

qint64 PFileIoC::pos()
{
    PRecursiveMutexLocker locker(&m_lock);
    const qint64 p = m_device->pos();
    checkError("pos");
    return p;
}

bool PFileIoC::isEmpty()
{
    if (!isValid())
        return false;
    PRecursiveMutexLocker locker(&m_lock);
    if (auto *file = qobject_cast<QFile *>(m_device)) {
        // The size on disk: bytes still buffered in the device do not count.
        if (QFileInfo(file->fileName()).size() != 0)
            return false;
        MZCOM_LOG(s_log, mzComLogInfo, QStringLiteral("%1: Size is empty").arg(file->fileName()));
        return true;
    }
    return m_device->atEnd() && m_device->pos() == 0;
}

QIODevice::OpenMode PFileIoC::openMode()
{
    PRecursiveMutexLocker locker(&m_lock);
    return m_device->openMode();
}

void PFileIoC::debug()
{
    PRecursiveMutexLocker locker(&m_lock);
    if (auto *file = qobject_cast<QFile *>(m_device))
        MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("Filename: %1 ").arg(file->fileName()));
}

QString PFileIoC::fileName()
{
    PRecursiveMutexLocker locker(&m_lock);
    if (auto *file = qobject_cast<QFile *>(m_device))
        return file->fileName();
    return QString();
}

// ---------------------------------------------------------------------------
// PFileBinaryC

PFileBinaryC::PFileBinaryC(const PRefPtr<PFileIoBaseC> &io) : m_io(io) {}

PFileBinaryC::~PFileBinaryC() = default;

bool PFileBinaryC::writeLittleEndian(quint64 value, int width)
{
    char bytes[8];
    qToLittleEndian(value, bytes);
    return m_io->write(QByteArray(bytes, width)) == width;
}

bool PFileBinaryC::readLittleEndian(quint64 &value, int width)
{
    QByteArray bytes;
    if (m_io->read(bytes, width) != width || bytes.size() < width)
        return false;
    char buffer[8] = {};
    memcpy(buffer, bytes.constData(), size_t(width));
    value = qFromLittleEndian<quint64>(buffer);
    return true;
}

bool PFileBinaryC::writeInt32(int value)
{
    return writeLittleEndian(quint32(value), 4);
}

bool PFileBinaryC::readUInt32(quint32 &value)
{
    quint64 v = 0;
    if (!readLittleEndian(v, 4))
        return false;
    value = quint32(v);
    return true;
}

bool PFileBinaryC::readInt32(int &value)
{
    quint64 v = 0;
    const bool ok = readLittleEndian(v, 4);
    value = ok ? int(quint32(v)) : 0;
    return ok;
}

bool PFileBinaryC::writeInt16(int value)
{
    return writeLittleEndian(quint16(value), 2);
}

bool PFileBinaryC::readUInt16(quint16 &value)
{
    quint64 v = 0;
    if (!readLittleEndian(v, 2))
        return false;
    value = quint16(v);
    return true;
}

bool PFileBinaryC::writeInt64(qint64 value)
{
    return writeLittleEndian(quint64(value), 8);
}

bool PFileBinaryC::readInt64(qint64 &value)
{
    quint64 v = 0;
    if (!readLittleEndian(v, 8))
        return false;
    value = qint64(v);
    return true;
}

QString PFileBinaryC::fileName()
{
    return m_io->fileName();
}
