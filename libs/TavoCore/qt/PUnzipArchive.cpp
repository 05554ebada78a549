#include "TavoCore/qt/PUnzipArchive.h"

#include <QFile>
#include <QStringDecoder>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr quint32 kSaturated32 = 0xFFFFFFFFu;
constexpr quint32 kSaturated16 = 0xFFFFu;
constexpr int kEndRecordSize = 22;
constexpr int kCentralRecordSize = 46;
constexpr int kLocalHeaderSize = 30;
constexpr int kInputBufferSize = 16384;
constexpr int kEncryptionHeaderSize = 12;

const char kEndSignature[] = "PK\x05\x06";
const char kCentralSignature[] = "PK\x01\x02";
const char kLocalSignature[] = "PK\x03\x04";
const char kZip64LocatorSignature[] = "PK\x06\x07";
const char kZip64EndSignature[] = "PK\x06\x06";

inline quint16 le16(const char *p)
{
    const auto *u = reinterpret_cast<const uchar *>(p);
    return quint16(u[0] | (u[1] << 8));
}

inline quint32 le32(const char *p)
{
    const auto *u = reinterpret_cast<const uchar *>(p);
    return quint32(u[0]) | (quint32(u[1]) << 8) | (quint32(u[2]) << 16) | (quint32(u[3]) << 24);
}

inline quint64 le64(const char *p)
{
    return quint64(le32(p)) | (quint64(le32(p + 4)) << 32);
}

// The values of a ZIP64 extended-information field (tag 1) for the fields
// that are saturated, in the order the format gives them.
struct Zip64Values {
    quint64 *uncompressed = nullptr;
    quint64 *compressed = nullptr;
    quint64 *localOffset = nullptr;
};

void applyZip64Extra(const QByteArray &extra, const Zip64Values &wanted)
{
    qsizetype at = 0;
    while (at + 4 <= extra.size()) {
        const quint16 tag = le16(extra.constData() + at);
        const quint16 length = le16(extra.constData() + at + 2);
        const qsizetype dataStart = at + 4;
        if (dataStart + length > extra.size())
            return;
        if (tag == 0x0001) {
            const char *p = extra.constData() + dataStart;
            qsizetype left = length;
            for (quint64 *target : {wanted.uncompressed, wanted.compressed, wanted.localOffset}) {
                if (!target)
                    continue;
                if (left < 8)
                    return;
                *target = le64(p);
                p += 8;
                left -= 8;
            }
            return;
        }
        at = dataStart + length;
    }
}

// The name up to its first zero byte, letters folded when asked.
QByteArray comparableName(const QByteArray &name, bool foldCase)
{
    const qsizetype zero = name.indexOf('\0');
    QByteArray text = zero >= 0 ? name.left(zero) : name;
    if (foldCase) {
        for (char &c : text) {
            if (c >= 'a' && c <= 'z')
                c = char(c - 'a' + 'A');
        }
    }
    return text;
}

// Traditional PKWARE encryption.
struct ZipCrypto {
    quint32 keys[3] = {305419896u, 591751049u, 878082192u};
    const z_crc_t *table = get_crc_table();

    quint32 crcByte(quint32 crc, uchar b) const { return table[(crc ^ b) & 0xFF] ^ (crc >> 8); }
    void update(uchar c)
    {
        keys[0] = crcByte(keys[0], c);
        keys[1] += keys[0] & 0xFF;
        keys[1] = keys[1] * 134775813u + 1;
        keys[2] = crcByte(keys[2], uchar(keys[1] >> 24));
    }
    uchar streamByte() const
    {
        const quint32 temp = (keys[2] & 0xFFFF) | 2;
        return uchar(((temp * (temp ^ 1)) >> 8) & 0xFF);
    }
    void setPassword(const QByteArray &password)
    {
        for (char c : password)
            update(uchar(c));
    }
    void decipher(char *data, qint64 length)
    {
        for (qint64 i = 0; i < length; ++i) {
            const uchar c = uchar(data[i]) ^ streamByte();
            update(c);
            data[i] = char(c);
        }
    }
};

} // namespace

QString decodeZipEntryName(const QByteArray &name, quint32 flags)
{
    if (flags & 0x800)
        return QString::fromUtf8(name);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(name);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(name);
}

// ---------------------------------------------------------------------------
// The open entry

struct PUnzipArchive::OpenEntry {
    QByteArray input;
    const char *next = nullptr; // unused input bytes start here
    qint64 available = 0;
    quint64 dataPosition = 0;
    quint64 firstDataPosition = 0;
    quint64 compressedRemaining = 0;
    quint64 uncompressedRemaining = 0;
    quint32 crc = 0;
    quint32 expectedCrc = 0;
    int method = 0;
    bool raw = false;
    bool streamStarted = false;
    bool streamEnded = false;
    z_stream stream;
    quint64 delivered = 0;
    bool enciphered = false;
    ZipCrypto crypto;

    OpenEntry() { std::memset(&stream, 0, sizeof stream); }
    ~OpenEntry()
    {
        if (streamStarted)
            inflateEnd(&stream);
    }
};

// ---------------------------------------------------------------------------
// Opening and closing

PUnzipArchive::PUnzipArchive(QIODevice *device, bool ownsDevice) : m_device(device), m_ownsDevice(ownsDevice) { }

PUnzipArchive::~PUnzipArchive()
{
    close();
}

PUnzipArchive *PUnzipArchive::open(const QString &path, QIODevice *device)
{
    bool owns = false;
    if (!device) {
        auto *file = new QFile(path);
        // Unbuffered: entry data comes in large blocks and metadata through
        // the read-ahead window, so a second buffer would only copy.
        if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            delete file;
            return nullptr;
        }
        device = file;
        owns = true;
    }
    std::unique_ptr<PUnzipArchive> archive(new PUnzipArchive(device, owns));
    const qint64 endRecord = findEndRecord(device);
    if (endRecord < 0 || !archive->readEndRecords(endRecord))
        return nullptr;
    archive->goToFirstFile(); // an unreadable first record does not fail the open
    return archive.release();
}

int PUnzipArchive::close()
{
    m_entry.reset();
    if (m_ownsDevice && m_device) {
        m_device->close();
        delete m_device;
    }
    m_device = nullptr;
    m_ownsDevice = false;
    m_currentValid = false;
    return Ok;
}

qint64 PUnzipArchive::findEndRecord(QIODevice *device)
{
    const qint64 size = device->size();
    const qint64 maxBack = std::min<qint64>(size, 0xFFFF);
    char block[1028];
    qint64 back = 4;
    while (back < maxBack) {
        back = std::min<qint64>(back + 1024, maxBack);
        const qint64 start = size - back;
        const qint64 length = std::min<qint64>(sizeof block, back);
        if (!device->seek(start) || device->read(block, length) != length)
            break;
        // Blocks overlap by four bytes, so no signature is split.
        for (qint64 i = length - 4; i >= 0; --i) {
            if (std::memcmp(block + i, kEndSignature, 4) == 0)
                return start + i > 0 ? start + i : -1;
        }
    }
    return -1;
}

bool PUnzipArchive::readEndRecords(qint64 endRecordPosition)
{
    m_endRecordPosition = endRecordPosition;
    // A short read leaves zeros: the record is taken as far as it goes.
    char record[kEndRecordSize] = {};
    if (readAt(m_directoryWindow, quint64(endRecordPosition), record, kEndRecordSize) < 0)
        return false;
    const quint16 thisDisk = le16(record + 4);
    const quint16 directoryDisk = le16(record + 6);
    const quint16 entriesOnDisk = le16(record + 8);
    const quint16 entriesTotal = le16(record + 10);
    const quint32 directorySize = le32(record + 12);
    const quint32 directoryOffset = le32(record + 16);
    m_entryCount = entriesOnDisk;
    m_centralDirectorySize = directorySize;
    m_centralDirectoryOffset = directoryOffset;
    m_commentLength = le16(record + 20);

    const bool saturated = directorySize == kSaturated32 || directoryOffset == kSaturated32
            || thisDisk == kSaturated16 || directoryDisk == kSaturated16 || entriesOnDisk == kSaturated16
            || entriesTotal == kSaturated16;
    if (!saturated)
        return true;

    // ZIP64: the locator stands right before the end record.
    char locator[20] = {};
    if (endRecordPosition < 20 || readAt(m_directoryWindow, quint64(endRecordPosition - 20), locator, 20) < 0)
        return false;
    if (std::memcmp(locator, kZip64LocatorSignature, 4) != 0)
        return false;
    const quint64 zip64EndPosition = le64(locator + 8);
    char end64[56] = {};
    if (readAt(m_directoryWindow, zip64EndPosition, end64, sizeof end64) < 0)
        return false;
    if (std::memcmp(end64, kZip64EndSignature, 4) != 0)
        return true; // another record: the classic values stand
    if (m_entryCount == kSaturated16)
        m_entryCount = le64(end64 + 24);
    if (m_entryCount == kSaturated16)
        m_entryCount = le64(end64 + 32);
    if (directorySize == kSaturated32)
        m_centralDirectorySize = le64(end64 + 40);
    if (directoryOffset == kSaturated32)
        m_centralDirectoryOffset = le64(end64 + 48);
    return true;
}

qint64 PUnzipArchive::readAt(Window &window, quint64 position, char *data, qint64 length)
{
    if (!m_device || position > quint64(std::numeric_limits<qint64>::max()))
        return -1;
    if (length <= 0)
        return 0;
    const quint64 windowEnd = window.start + quint64(window.data.size());
    if (position >= window.start && position + quint64(length) <= windowEnd) {
        std::memcpy(data, window.data.constData() + (position - window.start), size_t(length));
        return length;
    }
    if (length > window.size) {
        if (!m_device->seek(qint64(position)))
            return -1;
        return std::max<qint64>(m_device->read(data, length), 0);
    }
    window.data.resize(window.size);
    window.start = position;
    if (!m_device->seek(qint64(position))) {
        window.data.clear();
        return -1;
    }
    const qint64 got = std::max<qint64>(m_device->read(window.data.data(), window.size), 0);
    window.data.resize(got);
    const qint64 n = std::min(got, length);
    std::memcpy(data, window.data.constData(), size_t(n));
    return n;
}

// ---------------------------------------------------------------------------
// The central directory

int PUnzipArchive::readCurrentRecord()
{
    char record[kCentralRecordSize] = {};
    const qint64 got = readAt(m_directoryWindow, m_currentRecordPosition, record, kCentralRecordSize);
    if (got < 0)
        return ErrIo;
    if (got < 4 || std::memcmp(record, kCentralSignature, 4) != 0)
        return ErrBadArchive;
    if (got < kCentralRecordSize)
        return ErrIo;

    PUnzipFileInfo info;
    info.versionMadeBy = le16(record + 4);
    info.versionNeeded = le16(record + 6);
    info.flags = le16(record + 8);
    info.compressionMethod = le16(record + 10);
    info.dosDate = le32(record + 12);
    info.crc = le32(record + 16);
    info.compressedSize = le32(record + 20);
    info.uncompressedSize = le32(record + 24);
    info.nameLength = le16(record + 28);
    info.extraLength = le16(record + 30);
    info.commentLength = le16(record + 32);
    info.diskNumberStart = le16(record + 34);
    info.internalAttributes = le16(record + 36);
    info.externalAttributes = le32(record + 38);
    quint64 localOffset = le32(record + 42);

    const quint32 t = info.dosDate;
    info.date.second = (t & 0x1F) * 2;
    info.date.minute = (t >> 5) & 0x3F;
    info.date.hour = (t >> 11) & 0x1F;
    info.date.day = (t >> 16) & 0x1F;
    info.date.month = ((t >> 21) & 0x0F) - 1;
    info.date.year = (t >> 25) + 1980;

    quint64 at = m_currentRecordPosition + kCentralRecordSize;
    for (auto [target, length] : {std::pair{&m_currentName, info.nameLength},
                                  std::pair{&m_currentExtra, info.extraLength},
                                  std::pair{&m_currentComment, info.commentLength}}) {
        target->resize(length);
        if (length && readAt(m_directoryWindow, at, target->data(), length) != length)
            return ErrIo;
        at += length;
    }

    info.compressedSize64 = info.compressedSize;
    info.uncompressedSize64 = info.uncompressedSize;
    Zip64Values wanted;
    if (info.uncompressedSize == kSaturated32)
        wanted.uncompressed = &info.uncompressedSize64;
    if (info.compressedSize == kSaturated32)
        wanted.compressed = &info.compressedSize64;
    if (localOffset == kSaturated32)
        wanted.localOffset = &localOffset;
    if (wanted.uncompressed || wanted.compressed || wanted.localOffset)
        applyZip64Extra(m_currentExtra, wanted);

    m_currentInfo = info;
    m_currentLocalHeaderOffset = localOffset;
    return Ok;
}

int PUnzipArchive::goToFirstFile()
{
    if (!m_device)
        return ErrParam;
    m_currentNumber = 0;
    m_currentRecordPosition = m_centralDirectoryOffset;
    const int result = readCurrentRecord();
    m_currentValid = result == Ok;
    return result;
}

int PUnzipArchive::goToNextFile()
{
    if (!m_currentValid)
        return EndOfList;
    if (m_entryCount != kSaturated16 && m_currentNumber + 1 == m_entryCount)
        return EndOfList;
    m_currentRecordPosition += kCentralRecordSize + m_currentInfo.nameLength + m_currentInfo.extraLength
            + m_currentInfo.commentLength;
    ++m_currentNumber;
    const int result = readCurrentRecord();
    m_currentValid = result == Ok;
    return result;
}

int PUnzipArchive::locateFile(const QByteArray &name, int caseMode)
{
    if (!m_currentValid)
        return EndOfList;
    const quint64 savedNumber = m_currentNumber;
    const quint64 savedPosition = m_currentRecordPosition;
    const bool fold = caseMode != CaseSensitive;
    const QByteArray wanted = comparableName(name, fold);

    int result = goToFirstFile();
    while (result == Ok) {
        if (comparableName(m_currentName, fold) == wanted)
            return Ok;
        result = goToNextFile();
    }
    m_currentNumber = savedNumber;
    m_currentRecordPosition = savedPosition;
    m_currentValid = readCurrentRecord() == Ok;
    return result;
}

int PUnzipArchive::currentFileInfo(PUnzipFileInfo *info, QByteArray *name, QByteArray *extra,
                                   QByteArray *comment, quint64 *localHeaderOffset) const
{
    if (!m_device)
        return ErrParam;
    if (!m_currentValid)
        return ErrBadArchive;
    if (info)
        *info = m_currentInfo;
    if (name)
        *name = m_currentName;
    if (extra)
        *extra = m_currentExtra;
    if (comment)
        *comment = m_currentComment;
    if (localHeaderOffset)
        *localHeaderOffset = m_currentLocalHeaderOffset;
    return Ok;
}

int PUnzipArchive::filePos(PUnzipFilePos *pos) const
{
    if (!m_currentValid)
        return EndOfList;
    pos->recordPosition = m_currentRecordPosition;
    pos->number = m_currentNumber;
    return Ok;
}

int PUnzipArchive::goToFilePos(const PUnzipFilePos &pos)
{
    if (!m_device)
        return ErrParam;
    m_currentRecordPosition = pos.recordPosition;
    m_currentNumber = pos.number;
    const int result = readCurrentRecord();
    m_currentValid = result == Ok;
    return result;
}

// ---------------------------------------------------------------------------
// Entry data

int PUnzipArchive::openCurrentFile(int *method, int *level, bool raw, const QByteArray &password)
{
    if (!m_currentValid)
        return ErrParam;
    m_entry.reset();

    const PUnzipFileInfo &central = m_currentInfo;
    char header[kLocalHeaderSize] = {};
    if (readAt(m_entryWindow, m_currentLocalHeaderOffset, header, kLocalHeaderSize) != kLocalHeaderSize)
        return ErrBadArchive;
    if (std::memcmp(header, kLocalSignature, 4) != 0)
        return ErrBadArchive;
    const quint16 localFlags = le16(header + 6);
    const quint16 localMethod = le16(header + 8);
    if (localMethod != central.compressionMethod || (central.compressionMethod != 0 && central.compressionMethod != 8))
        return ErrBadArchive;
    const quint16 localNameLength = le16(header + 26);
    const quint16 localExtraLength = le16(header + 28);
    if (localNameLength != central.nameLength)
        return ErrBadArchive;
    if (!(localFlags & 0x8)) {
        quint64 localCompressed = le32(header + 18);
        quint64 localUncompressed = le32(header + 22);
        if (localCompressed == kSaturated32 || localUncompressed == kSaturated32) {
            // ZIP64 local header: both sizes are in its extra field.
            QByteArray extra(localExtraLength, Qt::Uninitialized);
            const quint64 extraAt = m_currentLocalHeaderOffset + kLocalHeaderSize + localNameLength;
            if (readAt(m_entryWindow, extraAt, extra.data(), extra.size()) != extra.size())
                return ErrBadArchive;
            Zip64Values wanted;
            wanted.uncompressed = localUncompressed == kSaturated32 ? &localUncompressed : nullptr;
            wanted.compressed = localCompressed == kSaturated32 ? &localCompressed : nullptr;
            applyZip64Extra(extra, wanted);
        }
        if (le32(header + 14) != central.crc || localCompressed != central.compressedSize64
            || localUncompressed != central.uncompressedSize64)
            return ErrBadArchive;
    }

    auto entry = std::make_unique<OpenEntry>();
    entry->input.resize(kInputBufferSize);
    entry->method = int(central.compressionMethod);
    entry->raw = raw;
    entry->dataPosition = m_currentLocalHeaderOffset + kLocalHeaderSize + localNameLength + localExtraLength;
    entry->compressedRemaining = central.compressedSize64;
    entry->uncompressedRemaining = central.uncompressedSize64;
    entry->expectedCrc = central.crc;

    if (method)
        *method = entry->method;
    if (level) {
        static const int levels[4] = {6, 9, 2, 1};
        *level = levels[(central.flags >> 1) & 3];
    }

    if (entry->method == 8 && !raw) {
        const int err = inflateInit2(&entry->stream, -MAX_WBITS);
        if (err != Z_OK)
            return err;
        entry->streamStarted = true;
    }

    if (!password.isEmpty()) {
        entry->crypto.setPassword(password);
        char cryptHeader[kEncryptionHeaderSize];
        if (readAt(m_entryWindow, entry->dataPosition, cryptHeader, kEncryptionHeaderSize) != kEncryptionHeaderSize)
            return ErrInternal;
        entry->crypto.decipher(cryptHeader, kEncryptionHeaderSize);
        entry->dataPosition += kEncryptionHeaderSize;
        // The header is part of the compressed size.
        entry->compressedRemaining -= std::min<quint64>(entry->compressedRemaining, kEncryptionHeaderSize);
        entry->enciphered = true;
    }
    entry->firstDataPosition = entry->dataPosition;
    m_entry = std::move(entry);
    return Ok;
}

qint64 PUnzipArchive::readCurrentFile(char *buffer, qint64 length)
{
    OpenEntry *e = m_entry.get();
    if (!e)
        return ErrParam;
    if (length <= 0 || !buffer)
        return 0;
    const bool copying = e->raw || e->method == 0;
    quint64 room = quint64(length);
    if (e->raw)
        room = std::min<quint64>(room, e->compressedRemaining + quint64(e->available));
    else
        room = std::min<quint64>(room, e->uncompressedRemaining);

    qint64 delivered = 0;
    while (room > 0) {
        if (e->available == 0 && e->compressedRemaining > 0) {
            const qint64 block = qint64(std::min<quint64>(kInputBufferSize, e->compressedRemaining));
            // The first block of a small entry usually came with its header.
            Window direct{QByteArray(), 0, 0};
            Window &through = e->dataPosition == e->firstDataPosition ? m_entryWindow : direct;
            if (readAt(through, e->dataPosition, e->input.data(), block) != block)
                return ErrIo;
            if (e->enciphered)
                e->crypto.decipher(e->input.data(), block);
            e->dataPosition += quint64(block);
            e->compressedRemaining -= quint64(block);
            e->next = e->input.constData();
            e->available = block;
        }

        if (copying) {
            if (e->available == 0) {
                // No data left although the entry promised more: truncated.
                if (!e->raw && delivered == 0)
                    return Z_DATA_ERROR;
                break;
            }
            const qint64 n = qint64(std::min<quint64>(quint64(e->available), room));
            std::memcpy(buffer + delivered, e->next, size_t(n));
            e->crc = quint32(crc32_z(e->crc, reinterpret_cast<const Bytef *>(buffer + delivered), size_t(n)));
            e->next += n;
            e->available -= n;
            e->delivered += quint64(n);
            if (!e->raw)
                e->uncompressedRemaining -= quint64(n);
            delivered += n;
            room -= quint64(n);
            continue;
        }

        if (e->streamEnded)
            return delivered > 0 ? delivered : Z_DATA_ERROR; // stream ended before the entry's size
        const uInt outSize = uInt(std::min<quint64>(room, 1u << 30));
        const uInt inSize = uInt(e->available);
        e->stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(e->next));
        e->stream.avail_in = inSize;
        e->stream.next_out = reinterpret_cast<Bytef *>(buffer + delivered);
        e->stream.avail_out = outSize;
        int err = inflate(&e->stream, Z_SYNC_FLUSH);
        if (err >= 0 && e->stream.msg)
            err = Z_DATA_ERROR;
        const uInt produced = outSize - e->stream.avail_out;
        const uInt consumed = inSize - e->stream.avail_in;
        e->next += consumed;
        e->available -= consumed;
        e->crc = quint32(crc32_z(e->crc, reinterpret_cast<const Bytef *>(buffer + delivered), produced));
        e->delivered += produced;
        e->uncompressedRemaining -= produced;
        delivered += produced;
        room -= produced;
        if (err == Z_STREAM_END) {
            e->streamEnded = true;
            if (delivered == 0 && e->uncompressedRemaining > 0)
                return Z_DATA_ERROR;
            return delivered;
        }
        if (err == Z_NEED_DICT)
            return Z_DATA_ERROR;
        if (err != Z_OK)
            return err;
    }
    return delivered;
}

int PUnzipArchive::closeCurrentFile()
{
    if (!m_entry)
        return ErrParam;
    int result = Ok;
    if (m_entry->uncompressedRemaining == 0 && !m_entry->raw && m_entry->crc != m_entry->expectedCrc)
        result = ErrCrc;
    m_entry.reset();
    return result;
}
