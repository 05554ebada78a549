#include "TavoCore/qt/PZipWriter.h"

#include "TavoCore/qt/PFile.h"
#include "TavoCore/qt/PPathName.h"

#include <minizip/zip.h>

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr quint32 kUtf8NameFlag = 0x800;
constexpr quint32 kEncryptedFlag = 0x1;
constexpr quint32 kDataDescriptorFlag = 0x8;
// Made by a Unix system (APPNOTE 3.0): archivers on this platform then take
// the names as UTF-8 where marked and the attributes as Unix modes.
constexpr uLong kVersionMadeBy = (3 << 8) | 30;
constexpr quint32 kFileAttributes = 0100644u << 16;
constexpr quint32 kDirectoryAttributes = (040755u << 16) | 0x10;

int resultOf(int minizipCode)
{
    switch (minizipCode) {
    case ZIP_OK:
        return PZipOk;
    case ZIP_PARAMERROR:
        return PZipErrParam;
    case ZIP_INTERNALERROR:
        return PZipErrInternal;
    default:
        return PZipErrIo;
    }
}

// Reads a little-endian 32-bit value byte by byte: -1 when the device
// reports an error, -8 when the data simply ended.
int readLittleEndian32(QIODevice *device, quint32 *value)
{
    quint32 result = 0;
    for (int i = 0; i < 4; ++i) {
        char byte;
        if (!device->getChar(&byte))
            return device->errorString().isEmpty() || device->atEnd() ? PZipEndOfData : PZipErrIo;
        result |= quint32(uchar(byte)) << (8 * i);
    }
    *value = result;
    return PZipOk;
}

// The DOS date and time of a local time; times before 1980 are 1980.
quint32 dosDateOf(const QDateTime &time)
{
    const QDate date = time.date();
    const QTime clock = time.time();
    if (date.year() < 1980)
        return (1u << 16) | (1u << 21); // 1 January 1980
    const quint32 year = quint32(date.year() - 1980);
    const quint32 day = quint32(date.day()) + 32u * quint32(date.month()) + 512u * year;
    const quint32 timeOfDay = quint32(clock.second() / 2) + 32u * quint32(clock.minute()) + 2048u * quint32(clock.hour());
    return (day << 16) | timeOfDay;
}

// minizip ends an archive of 65,535 or more entries without the ZIP64 end
// records that carry the true count; they are put in front of its end record.
bool addZip64EndRecords(const QString &path, quint64 entryCount)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const qint64 size = file.size();
    if (size < 42 || !file.seek(size - 42))
        return false;
    const QByteArray tail = file.read(42);
    if (tail.size() != 42 || !tail.mid(20).startsWith("PK\x05\x06"))
        return false;
    if (tail.startsWith("PK\x06\x07"))
        return true; // written with the records already
    const QByteArray endRecord = tail.mid(20);
    const quint64 directorySize = qFromLittleEndian<quint32>(endRecord.constData() + 12);
    const quint64 directoryOffset = qFromLittleEndian<quint32>(endRecord.constData() + 16);
    const quint64 zip64EndPosition = quint64(size - 22);

    QByteArray records(56 + 20 + 22, '\0');
    char *p = records.data();
    std::memcpy(p, "PK\x06\x06", 4);
    qToLittleEndian<quint64>(44, p + 4);
    qToLittleEndian<quint16>(45, p + 12);
    qToLittleEndian<quint16>(45, p + 14);
    qToLittleEndian<quint64>(entryCount, p + 24);
    qToLittleEndian<quint64>(entryCount, p + 32);
    qToLittleEndian<quint64>(directorySize, p + 40);
    qToLittleEndian<quint64>(directoryOffset, p + 48);
    p += 56;
    std::memcpy(p, "PK\x06\x07", 4);
    qToLittleEndian<quint64>(zip64EndPosition, p + 8);
    qToLittleEndian<quint32>(1, p + 16);
    p += 20;
    std::memcpy(p, endRecord.constData(), 22);
    qToLittleEndian<quint16>(0xFFFF, p + 8);
    qToLittleEndian<quint16>(0xFFFF, p + 10);
    return file.seek(qint64(zip64EndPosition)) && file.write(records) == records.size() && file.flush();
}

} // namespace

class PZipWriterPrivate : public PPrivateData<PZipWriter>
{
public:
    using PPrivateData::PPrivateData;

    zipFile archive = nullptr;
    QString path;
    quint64 entryCount = 0; // old and new entries of the open archive
    QByteArray buffer;
    qint64 chunkSize = PZipWriter::defaultChunkSize;

    // Sets up minizip's description of an entry.
    int openEntry(const QString &entryName, const QDateTime &time, int level, bool zip64)
    {
        if (!archive)
            return PZipErrParam;
        const QDateTime when = (time.isValid() ? time : QDateTime::currentDateTime()).toLocalTime();
        const bool folder = entryName.endsWith(u'/');
        const zip_fileinfo info = fileInfo(dosDateOf(when), 0, folder ? kDirectoryAttributes : kFileAttributes);
        const QByteArray name = QFile::encodeName(entryName);
        const bool ascii = std::all_of(name.cbegin(), name.cend(), [](char c) { return uchar(c) < 0x80; });
        const int method = level == 0 ? 0 : Z_DEFLATED;
        return counted(zipOpenNewFileInZip4_64(archive, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                               method, level, 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0,
                                               kVersionMadeBy, ascii ? 0 : kUtf8NameFlag, zip64 ? 1 : 0));
    }

    // The result of starting an entry, which then counts.
    int counted(int minizipCode)
    {
        if (minizipCode == ZIP_OK)
            ++entryCount;
        return resultOf(minizipCode);
    }

    static zip_fileinfo fileInfo(quint32 dosDate, quint32 internal, quint32 external)
    {
        zip_fileinfo info = {};
        info.dosDate = dosDate;
        info.tmz_date.tm_sec = (dosDate & 0x1F) * 2;
        info.tmz_date.tm_min = (dosDate >> 5) & 0x3F;
        info.tmz_date.tm_hour = (dosDate >> 11) & 0x1F;
        info.tmz_date.tm_mday = (dosDate >> 16) & 0x1F;
        info.tmz_date.tm_mon = ((dosDate >> 21) & 0x0F) - 1;
        info.tmz_date.tm_year = (dosDate >> 25) + 1980;
        info.internal_fa = internal;
        info.external_fa = external;
        return info;
    }
};

PZipWriter::PZipWriter() : d(new PZipWriterPrivate(this)) { }

PZipWriter::~PZipWriter()
{
    if (d->archive)
        close();
    delete d;
}

bool PZipWriter::isOpen() const
{
    return d->archive != nullptr;
}

int PZipWriter::open(const QString &path, int append)
{
    if (d->archive)
        return PZipErrParam;
    const bool adding = append && QFile::exists(path);
    if (adding) {
        PFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return PZipErrIo;
        const qint64 endRecord = PUnzipArchive::findEndRecord(&file);
        if (endRecord < 0 || !file.seek(endRecord + 12))
            return PZipErrBadArchive;
        quint32 directorySize = 0;
        if (readLittleEndian32(&file, &directorySize) != PZipOk || endRecord - qint64(directorySize) < 0)
            return PZipErrBadArchive;
        file.close();
        // Every old record must be readable before the file is touched.
        QList<QByteArray> records;
        if (readCentralDirectory(path, &records) != PZipOk)
            return PZipErrIo;
        d->entryCount = quint64(records.size());
    } else {
        d->entryCount = 0;
    }
    d->path = path;
    // minizip keeps the old central directory and writes it again, before
    // the new records, when the archive closes.
    const QByteArray name = QFile::encodeName(path);
    d->archive = zipOpen64(name.constData(), adding ? APPEND_STATUS_ADDINZIP : APPEND_STATUS_CREATE);
    return d->archive ? PZipOk : PZipErrIo;
}

int PZipWriter::close()
{
    if (!d->archive)
        return PZipErrParam;
    const int code = zipClose(d->archive, "");
    d->archive = nullptr;
    if (code == ZIP_OK && d->entryCount >= 0xFFFF && !addZip64EndRecords(d->path, d->entryCount))
        return PZipErrIo;
    return resultOf(code);
}

int PZipWriter::readCentralDirectory(const QString &path, QList<QByteArray> *records)
{
    PZipReader reader;
    if (reader.open(path) != PZipOk || reader.goToFirstFile() != PZipOk)
        return PZipErrIo;
    PZipFileInfo info;
    int code = PZipOk;
    while (code == PZipOk) {
        if (reader.getCurrentFileInfo(&info) != PZipOk)
            return PZipErrIo;
        if (records)
            records->append(info.centralDirectoryRecord());
        code = reader.goToNextFile();
    }
    return code == PZipEndOfList ? PZipOk : PZipErrIo;
}

int PZipWriter::openNewFile(const QString &entryName, const QDateTime &time, int level)
{
    return d->openEntry(entryName, time, level, false);
}

int PZipWriter::openRawFile(const PZipFileInfo &source)
{
    if (!d->archive)
        return PZipErrParam;
    const PUnzipFileInfo &in = source.info();
    // The check byte of an enciphered entry with a data descriptor belongs
    // to a layout that minizip does not write.
    if ((in.flags & kEncryptedFlag) && (in.flags & kDataDescriptorFlag))
        return PZipErrIo;
    const zip_fileinfo info = PZipWriterPrivate::fileInfo(in.dosDate, in.internalAttributes, in.externalAttributes);
    // minizip writes its own ZIP64 field when one is needed.
    QByteArray extra = source.extra();
    int extraLength = int(extra.size());
    if (extraLength > 0)
        zipRemoveExtraInfoBlock(extra.data(), &extraLength, 0x0001);
    static const int levels[4] = {6, 9, 2, 1};
    const int level = in.compressionMethod == 0 ? 0 : levels[(in.flags >> 1) & 3];
    const bool zip64 = in.uncompressedSize64 >= 0xFFFFFFFFu || in.compressedSize64 >= 0xFFFFFFFFu;
    return d->counted(zipOpenNewFileInZip4_64(
            d->archive, source.rawName().constData(), &info, nullptr, 0, extraLength ? extra.constData() : nullptr,
            uInt(extraLength), source.comment().isEmpty() ? nullptr : source.comment().constData(),
            int(in.compressionMethod), level, 1, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0,
            uLong(in.versionMadeBy), uLong(in.flags & (kEncryptedFlag | kUtf8NameFlag)), zip64 ? 1 : 0));
}

int PZipWriter::closeRawFile(const PZipFileInfo &source)
{
    if (!d->archive)
        return PZipErrParam;
    return resultOf(zipCloseFileInZipRaw64(d->archive, source.info().uncompressedSize64, source.info().crc));
}

int PZipWriter::write(const char *data, qint64 length)
{
    if (!d->archive || length < 0 || (!data && length > 0))
        return PZipErrParam;
    while (length > 0) {
        const unsigned piece = unsigned(std::min<qint64>(length, 1 << 30));
        const int code = zipWriteInFileInZip(d->archive, data, piece);
        if (code < 0)
            return resultOf(code);
        data += piece;
        length -= piece;
    }
    return PZipOk;
}

int PZipWriter::closeFile()
{
    if (!d->archive)
        return PZipErrParam;
    return resultOf(zipCloseFileInZip(d->archive));
}

int PZipWriter::addFile(const QString &diskPath, const QString &entryName, qint64 chunkSize, int level)
{
    if (!PPathName(diskPath).exists())
        return PZipErrIo;
    // Opened first: a file that cannot be read leaves no empty entry behind.
    PFile file(diskPath);
    if (!file.open(QIODevice::ReadOnly))
        return PZipErrIo;
    qint64 remaining = file.size();
    int result = d->openEntry(entryName, QDateTime::currentDateTime(), level, remaining >= 0xFFFFFFFFLL);
    if (result != PZipOk)
        return result;
    if (chunkSize > 0 && chunkSize != d->chunkSize) {
        d->chunkSize = chunkSize;
        d->buffer = QByteArray();
    }
    if (d->buffer.isEmpty())
        d->buffer.resize(d->chunkSize);
    while (remaining > 0 && result == PZipOk) {
        if (file.atEnd() || file.error() != QFile::NoError) {
            result = PZipErrIo;
            break;
        }
        const qint64 got = file.read(d->buffer.data(), std::min(remaining, d->chunkSize));
        if (got <= 0) {
            result = PZipErrIo;
            break;
        }
        result = write(d->buffer.constData(), got);
        remaining -= got;
    }
    file.close();
    const int closed = closeFile();
    return result == PZipOk ? closed : result;
}
