#pragma once
// Helpers of the zip tests: archives built byte by byte (so that damaged
// ones can be made on purpose) and the Info-ZIP programs run on a folder.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QtEndian>

#include <array>

namespace ziptest {

// Raw deflate data (zlib's stream without its header and checksum).
inline QByteArray rawDeflate(const QByteArray &data, int level = 9)
{
    const QByteArray wrapped = qCompress(data, level); // 4 size bytes, zlib header, data, Adler-32
    return wrapped.mid(6, wrapped.size() - 10);
}

inline quint32 crcOf(const QByteArray &data)
{
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : data)
        crc = table[(crc ^ uchar(ch)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// One entry of a built archive; the overrides make it lie on purpose.
struct Entry {
    Entry(QByteArray entryName = QByteArray(), QByteArray entryData = QByteArray(), int entryMethod = 0)
        : name(std::move(entryName)), data(std::move(entryData)), method(entryMethod)
    {
    }

    QByteArray name;
    QByteArray data;
    int method = 0; // 0 stored, 8 deflated, anything else written as is
    quint32 dosDate = 0x45640000; // 4 November 2014, 00:00:00
    quint16 flags = 0;
    qint64 crc = -1;               // -1: the right one
    qint64 compressedSize = -1;    // -1: the real one (both headers)
    qint64 uncompressedSize = -1;  // -1: the real one (both headers)
    qint64 localMethod = -1;       // -1: the same as the central one
    QByteArray extra;              // central and local extra field
    QByteArray comment;
};

struct Archive {
    QList<Entry> entries;
    QByteArray prefix;             // bytes before the first local header
    QByteArray comment;            // archive comment
    qint64 entryCountOverride = -1;
    bool zip64 = false;            // saturated end record plus ZIP64 records
    bool zip64Locator = true;      // with zip64: write the locator
    quint16 diskNumber = 0;

    QByteArray build() const
    {
        QByteArray out = prefix;
        QByteArray central;
        auto put16 = [](QByteArray &b, quint32 v) {
            char c[2];
            qToLittleEndian<quint16>(quint16(v), c);
            b.append(c, 2);
        };
        auto put32 = [](QByteArray &b, quint32 v) {
            char c[4];
            qToLittleEndian<quint32>(v, c);
            b.append(c, 4);
        };
        auto put64 = [](QByteArray &b, quint64 v) {
            char c[8];
            qToLittleEndian<quint64>(v, c);
            b.append(c, 8);
        };
        for (const Entry &e : entries) {
            const QByteArray stored = e.method == 8 ? rawDeflate(e.data) : e.data;
            const quint32 crc = e.crc >= 0 ? quint32(e.crc) : crcOf(e.data);
            const quint32 csize = e.compressedSize >= 0 ? quint32(e.compressedSize) : quint32(stored.size());
            const quint32 usize = e.uncompressedSize >= 0 ? quint32(e.uncompressedSize) : quint32(e.data.size());
            const quint32 offset = quint32(out.size());
            out += "PK\x03\x04";
            put16(out, 20);
            put16(out, e.flags);
            put16(out, quint32(e.localMethod >= 0 ? e.localMethod : e.method));
            put32(out, e.dosDate);
            put32(out, crc);
            put32(out, csize);
            put32(out, usize);
            put16(out, quint32(e.name.size()));
            put16(out, quint32(e.extra.size()));
            out += e.name;
            out += e.extra;
            out += stored;

            central += "PK\x01\x02";
            put16(central, 20);
            put16(central, 20);
            put16(central, e.flags);
            put16(central, quint32(e.method));
            put32(central, e.dosDate);
            put32(central, crc);
            put32(central, csize);
            put32(central, usize);
            put16(central, quint32(e.name.size()));
            put16(central, quint32(e.extra.size()));
            put16(central, quint32(e.comment.size()));
            put16(central, diskNumber);
            put16(central, 0);
            put32(central, 0);
            put32(central, offset);
            central += e.name;
            central += e.extra;
            central += e.comment;
        }
        const quint64 centralOffset = quint64(out.size());
        out += central;
        const quint64 count = entryCountOverride >= 0 ? quint64(entryCountOverride) : quint64(entries.size());
        if (zip64) {
            const quint64 end64 = quint64(out.size());
            out += "PK\x06\x06";
            put64(out, 44);
            put16(out, 45);
            put16(out, 45);
            put32(out, 0);
            put32(out, 0);
            put64(out, count);
            put64(out, count);
            put64(out, quint64(central.size()));
            put64(out, centralOffset);
            if (zip64Locator) {
                out += "PK\x06\x07";
                put32(out, 0);
                put64(out, end64);
                put32(out, 1);
            }
        }
        out += "PK\x05\x06";
        put16(out, diskNumber);
        put16(out, diskNumber);
        const quint32 count16 = zip64 ? 0xFFFF : quint32(qMin<quint64>(count, 0xFFFF));
        put16(out, count16);
        put16(out, count16);
        put32(out, zip64 ? 0xFFFFFFFFu : quint32(central.size()));
        put32(out, zip64 ? 0xFFFFFFFFu : quint32(centralOffset));
        put16(out, quint32(comment.size()));
        out += comment;
        return out;
    }
};

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs an Info-ZIP program in folder; the exit code, -1 when it did not run.
inline int runTool(const QString &program, const QStringList &arguments, const QString &folder,
                   QByteArray *output = nullptr)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120000))
        return -1;
    if (output)
        *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace ziptest
