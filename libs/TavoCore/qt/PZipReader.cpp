#include "TavoCore/qt/PZipReader.h"

#include "TavoCore/qt/PFile.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <memory>

int zipResultOf(int unzipCode)
{
    switch (unzipCode) {
    case PUnzipArchive::Ok:
        return PZipOk;
    case PUnzipArchive::ErrParam:
        return PZipErrParam;
    case PUnzipArchive::ErrInternal:
        return PZipErrInternal;
    case PUnzipArchive::ErrBadArchive:
        return PZipErrBadArchive;
    case PUnzipArchive::ErrCrc:
        return PZipErrCrc;
    case PUnzipArchive::EndOfList:
        return PZipEndOfList;
    default:
        return PZipErrIo;
    }
}

// ---------------------------------------------------------------------------
// PZipFileInfo

class PZipFileInfoPrivate : public PPrivateData<PZipFileInfo>
{
public:
    using PPrivateData::PPrivateData;

    PUnzipFileInfo info;
    QByteArray name;
    QByteArray extra;
    QByteArray comment;
    quint64 localHeaderOffset = 0;
    PUnzipFilePos position;

    void copyFrom(const PZipFileInfoPrivate &o)
    {
        info = o.info;
        name = o.name;
        extra = o.extra;
        comment = o.comment;
        localHeaderOffset = o.localHeaderOffset;
        position = o.position;
    }
};

PZipFileInfo::PZipFileInfo() : d(new PZipFileInfoPrivate(this)) { }

PZipFileInfo::PZipFileInfo(const PZipFileInfo &other) : d(new PZipFileInfoPrivate(this))
{
    d->copyFrom(*other.d);
}

PZipFileInfo &PZipFileInfo::operator=(const PZipFileInfo &other)
{
    d->copyFrom(*other.d);
    return *this;
}

PZipFileInfo::~PZipFileInfo()
{
    delete d;
}

const PUnzipFileInfo &PZipFileInfo::info() const
{
    return d->info;
}

QByteArray PZipFileInfo::rawName() const
{
    return d->name;
}

QString PZipFileInfo::fileName() const
{
    return decodeZipEntryName(d->name, d->info.flags);
}

QByteArray PZipFileInfo::extra() const
{
    return d->extra;
}

QByteArray PZipFileInfo::comment() const
{
    return d->comment;
}

quint64 PZipFileInfo::localHeaderOffset() const
{
    return d->localHeaderOffset;
}

PUnzipFilePos PZipFileInfo::position() const
{
    return d->position;
}

QByteArray PZipFileInfo::centralDirectoryRecord() const
{
    const PUnzipFileInfo &i = d->info;
    QByteArray record(46, '\0');
    uchar *p = reinterpret_cast<uchar *>(record.data());
    std::memcpy(p, "PK\x01\x02", 4);
    qToLittleEndian<quint16>(quint16(i.versionMadeBy), p + 4);
    qToLittleEndian<quint16>(quint16(i.versionNeeded), p + 6);
    qToLittleEndian<quint16>(quint16(i.flags), p + 8);
    qToLittleEndian<quint16>(quint16(i.compressionMethod), p + 10);
    qToLittleEndian<quint32>(i.dosDate, p + 12);
    qToLittleEndian<quint32>(i.crc, p + 16);
    qToLittleEndian<quint32>(i.compressedSize, p + 20);
    qToLittleEndian<quint32>(i.uncompressedSize, p + 24);
    qToLittleEndian<quint16>(quint16(d->name.size()), p + 28);
    qToLittleEndian<quint16>(quint16(d->extra.size()), p + 30);
    qToLittleEndian<quint16>(quint16(d->comment.size()), p + 32);
    qToLittleEndian<quint16>(quint16(i.diskNumberStart), p + 34);
    qToLittleEndian<quint16>(quint16(i.internalAttributes), p + 36);
    qToLittleEndian<quint32>(i.externalAttributes, p + 38);
    // A value beyond 32 bits is in the ZIP64 extra field; the record keeps
    // the saturated mark.
    qToLittleEndian<quint32>(quint32(std::min<quint64>(d->localHeaderOffset, 0xFFFFFFFFu)), p + 42);
    record += d->name;
    record += d->extra;
    record += d->comment;
    return record;
}

// ---------------------------------------------------------------------------
// PZipReader

class PZipReaderPrivate : public PPrivateData<PZipReader>
{
public:
    using PPrivateData::PPrivateData;

    std::unique_ptr<PUnzipArchive> archive;
    QByteArray buffer;
    qint64 chunkSize = PZipReader::defaultChunkSize;
};

PZipReader::PZipReader() : d(new PZipReaderPrivate(this)) { }

PZipReader::~PZipReader()
{
    close();
    delete d;
}

int PZipReader::open(const QString &path)
{
    close();
    d->archive.reset(PUnzipArchive::open(path));
    return d->archive ? PZipOk : PZipErrIo;
}

int PZipReader::open(QIODevice *device)
{
    close();
    if (!device || !device->isReadable() || device->isSequential())
        return PZipErrIo;
    d->archive.reset(PUnzipArchive::open(QString(), device));
    return d->archive ? PZipOk : PZipErrIo;
}

int PZipReader::close()
{
    if (!d->archive)
        return PZipErrParam;
    const int result = zipResultOf(d->archive->close());
    d->archive.reset();
    return result;
}

bool PZipReader::isOpen() const
{
    return d->archive != nullptr;
}

int PZipReader::goToFirstFile()
{
    if (!d->archive)
        return PZipErrParam;
    return d->archive->goToFirstFile() == PUnzipArchive::Ok ? PZipOk : PZipErrIo;
}

int PZipReader::goToNextFile()
{
    if (!d->archive)
        return PZipErrParam;
    const int code = d->archive->goToNextFile();
    if (code == PUnzipArchive::Ok)
        return PZipOk;
    return code == PUnzipArchive::EndOfList ? PZipEndOfList : PZipErrIo;
}

int PZipReader::locateFile(const QString &name)
{
    if (!d->archive)
        return PZipErrParam;
    return d->archive->locateFile(name.toUtf8(), PUnzipArchive::CaseInsensitive) == PUnzipArchive::Ok
            ? PZipOk
            : PZipErrNotFound;
}

int PZipReader::getCurrentFileInfo(PZipFileInfo *info)
{
    if (!d->archive || !info)
        return PZipErrParam;
    PZipFileInfoPrivate *i = info->d;
    int code = d->archive->currentFileInfo(&i->info, &i->name, &i->extra, &i->comment, &i->localHeaderOffset);
    if (code == PUnzipArchive::Ok)
        code = d->archive->filePos(&i->position);
    return zipResultOf(code);
}

int PZipReader::openCurrentFile(int raw)
{
    if (!d->archive)
        return PZipErrParam;
    return zipResultOf(d->archive->openCurrentFile(nullptr, nullptr, raw != 0));
}

int PZipReader::openFile(const QString &name, int raw)
{
    const int located = locateFile(name);
    return located == PZipOk ? openCurrentFile(raw) : located;
}

int PZipReader::closeCurrentFile()
{
    if (!d->archive)
        return PZipErrParam;
    return zipResultOf(d->archive->closeCurrentFile());
}

qint64 PZipReader::read(char *data, qint64 length)
{
    if (!d->archive || !d->archive->isEntryOpen())
        return PZipErrParam;
    const qint64 n = d->archive->readCurrentFile(data, length);
    return n >= 0 ? n : zipResultOf(int(n));
}

int PZipReader::readCurrentFile(QIODevice *target, qint64 chunkSize, int checkInfo)
{
    if (!d->archive)
        return PZipErrIo;
    if (checkInfo && d->archive->currentFileInfo(nullptr) != PUnzipArchive::Ok)
        return PZipErrIo;
    if (!target)
        return PZipErrIo;
    if (chunkSize > 0 && chunkSize != d->chunkSize) {
        d->chunkSize = chunkSize;
        d->buffer = QByteArray();
    }
    if (d->buffer.isEmpty())
        d->buffer.resize(d->chunkSize);
    for (;;) {
        const qint64 n = d->archive->readCurrentFile(d->buffer.data(), d->chunkSize);
        if (n == 0)
            return PZipOk;
        if (n < 0)
            return PZipErrIo;
        target->write(d->buffer.constData(), n);
    }
}

int PZipReader::extractCurrentFile(const QString &diskPath, qint64 chunkSize)
{
    if (!d->archive || d->archive->currentFileInfo(nullptr) != PUnzipArchive::Ok)
        return PZipErrIo;
    PFile file(diskPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return PZipErrIo;
    const int result = readCurrentFile(&file, chunkSize, 0);
    file.close();
    if (result != PZipOk)
        file.remove(); // no half-written file is left behind
    return result;
}

qint64 PZipReader::chunkSize() const
{
    return d->chunkSize;
}
