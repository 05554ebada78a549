#include "TavoGeomCore/importlib/stl.h"

#include "TavoCore/qt/PConfigService.h"
#include "TavoCore/qt/PMessage.h"
#include "TavoCore/translate/ptranslate.h"
#include "TavoGeomCore/meshlib/FEMeshLog.h"
#include "TavoGeomCore/meshlib/stlImporterI.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr qint64 HeaderSize = 80;
constexpr qint64 FacetSize = 50;
// Facets read from binary data at a time.
constexpr int FacetsPerChunk = 1024;

QString solidName(int solidIndex)
{
    return QStringLiteral("STLSolid%1").arg(solidIndex + 1);
}

quint32 littleEndian32(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}

float littleEndianFloat(const char *p)
{
    const quint32 bits = littleEndian32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

bool startsWithNoCase(const char *word, int length, const char *prefix)
{
    const int n = int(std::strlen(prefix));
    if (length < n)
        return false;
    for (int i = 0; i < n; ++i) {
        char c = word[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// Tells the user, in the user's language, and the log, in English.
void reportLimit(QIODevice *device, int maxTriangles)
{
    QString prefix;
    if (auto *file = qobject_cast<QFile *>(device))
        prefix = QStringLiteral("%1: ").arg(QFileInfo(file->fileName()).fileName());
    showError(prefix + translateText(QStringLiteral("Es können nur Dateien mit bis zu %1 Dreiecken gelesen werden"),
                                     QStringLiteral("npordoscope"))
                           .arg(maxTriangles));
    FEMESH_LOG(FEMeshLog::Error,
               prefix + QStringLiteral("Only files with up to %1 triangles can be read").arg(maxTriangles));
}

void reportFailure(QIODevice *device, int solidIndex, int result)
{
    if (!FEMeshLog::enabled(FEMeshLog::Error))
        return;
    QString where = QStringLiteral("STL data");
    if (auto *file = qobject_cast<QFile *>(device))
        where = file->fileName();
    FEMeshLog::write(FEMeshLog::Error, __FILE__, Q_FUNC_INFO, __LINE__,
                     QStringLiteral("%1, solid %2: %3").arg(where).arg(solidIndex).arg(stlReadResultText(result)));
}

// Hands a facet on with the winding that agrees with its stored normal.
void passFacet(stlImporterI *receiver, const float *facet)
{
    const vectorC3d n(facet[0], facet[1], facet[2]);
    const vectorC3d a(facet[3], facet[4], facet[5]);
    const vectorC3d b(facet[6], facet[7], facet[8]);
    const vectorC3d c(facet[9], facet[10], facet[11]);
    const double d = n.dot((b - a).cross(c - a));
    if (d < 0)
        receiver->addTriangle(a, c, b);
    else
        receiver->addTriangle(a, b, c);
}

bool finiteCorners(const float *facet)
{
    for (int i = 3; i < 12; ++i) {
        if (!std::isfinite(facet[i]))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Binary data

struct BinaryBlock {
    qint64 countOffset = 0;
    quint32 count = 0;
};

// What a walk over the chain of solid blocks after the header found.
struct BinaryChain {
    // StlReadOk when the blocks fill the data exactly, StlTruncated when the
    // facets of the last block run past its end, StlInvalidData when a few
    // bytes are left that cannot start a block.
    int status = StlInvalidData;
    int blockCount = 0;
    qint64 facetCount = 0;
    // The block asked for, when there is one.
    bool found = false;
    BinaryBlock wanted;
};

BinaryChain walkBinaryBlocks(QIODevice *device, int wantedIndex = -1)
{
    BinaryChain chain;
    const qint64 size = device->size();
    qint64 pos = HeaderSize;
    for (;;) {
        if (size - pos < 4) {
            chain.status = size == pos && chain.blockCount > 0 ? StlReadOk : StlInvalidData;
            return chain;
        }
        char raw[4];
        if (!device->seek(pos) || device->read(raw, 4) != 4) {
            chain.status = StlTruncated;
            return chain;
        }
        const quint32 count = littleEndian32(raw);
        if (chain.blockCount == wantedIndex) {
            chain.found = true;
            chain.wanted = {pos, count};
        }
        ++chain.blockCount;
        chain.facetCount += count;
        const qint64 end = pos + 4 + qint64(count) * FacetSize;
        if (end > size) {
            chain.status = StlTruncated;
            return chain;
        }
        if (end == size) {
            chain.status = StlReadOk;
            return chain;
        }
        pos = end;
    }
}

// ---------------------------------------------------------------------------
// Text data

// The characters that separate the words of text data.
struct WhiteSpaceTable {
    constexpr WhiteSpaceTable() : is()
    {
        for (char c : {' ', '\n', '\r', '\t', '\f', '\v'})
            is[static_cast<unsigned char>(c)] = true;
    }
    bool is[256];
};
constexpr WhiteSpaceTable WhiteSpace;

// Reads text data in chunks, by lines or by whitespace-separated words. A
// view handed out stays valid until the next call.
class TextScanner
{
public:
    explicit TextScanner(QIODevice *device) : m_device(device) {}

    // The start of the next line (at most 64 characters, without leading
    // blanks) and whether there was one; the rest of the line is skipped.
    bool nextLine(QByteArray &start)
    {
        start.resize(0);
        if (!fill(1))
            return false;
        bool leading = true;
        for (;;) {
            if (m_pos == m_end && !fill(1))
                return true;
            const char *data = m_buffer.constData();
            const char *p = data + m_pos;
            const char *end = data + m_end;
            if (leading) {
                while (p < end && (*p == ' ' || *p == '\t'))
                    ++p;
                m_pos = int(p - data);
                if (p == end)
                    continue;
                leading = false;
            }
            const char *newline = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
            const char *stop = newline ? newline : end;
            const qsizetype room = 64 - start.size();
            if (room > 0)
                start.append(p, qMin<qsizetype>(room, stop - p));
            m_pos = int(stop - data);
            if (newline) {
                ++m_pos;
                return true;
            }
        }
    }

    // The next word, or false at the end of the data. Words longer than the
    // buffer are not STL; they end the data as an error.
    bool nextWord(const char *&word, int &length)
    {
        for (;;) {
            if (m_pos == m_end && !fill(1))
                return false;
            if (!isSpace(m_buffer[m_pos]))
                break;
            ++m_pos;
        }
        int i = m_pos;
        for (;;) {
            if (i == m_end) {
                // fill() may move the unread bytes to the buffer's start.
                const int offset = i - m_pos;
                const bool more = fill(offset + 1);
                i = m_pos + offset;
                if (!more) {
                    if (offset >= BufferSize) {
                        m_failed = true;
                        return false;
                    }
                    break;
                }
            }
            if (isSpace(m_buffer[i]))
                break;
            ++i;
        }
        word = m_buffer.constData() + m_pos;
        length = i - m_pos;
        m_pos = i;
        return true;
    }

    bool failed() const { return m_failed; }

private:
    static constexpr int BufferSize = 64 * 1024;

    static bool isSpace(char c) { return WhiteSpace.is[static_cast<unsigned char>(c)]; }

    // Makes at least `wanted` unread bytes available when the data has them.
    bool fill(int wanted)
    {
        if (m_end - m_pos >= wanted)
            return true;
        if (m_atEnd || wanted > BufferSize)
            return false;
        const int kept = m_end - m_pos;
        if (m_buffer.size() != BufferSize)
            m_buffer.resize(BufferSize);
        std::memmove(m_buffer.data(), m_buffer.constData() + m_pos, size_t(kept));
        m_pos = 0;
        m_end = kept;
        while (m_end < wanted) {
            const qint64 got = m_device->read(m_buffer.data() + m_end, BufferSize - m_end);
            if (got < 0)
                m_failed = true;
            if (got <= 0) {
                m_atEnd = true;
                break;
            }
            m_end += int(got);
        }
        return m_end - m_pos >= wanted;
    }

    QIODevice *m_device;
    QByteArray m_buffer;
    int m_pos = 0;
    int m_end = 0;
    bool m_atEnd = false;
    bool m_failed = false;
};

bool isSolidLine(const QByteArray &start)
{
    return startsWithNoCase(start.constData(), int(start.size()), "solid");
}

// Skips to the line after the next "solid" line; false at the end.
bool skipToSolid(TextScanner &scanner)
{
    QByteArray start;
    while (scanner.nextLine(start)) {
        if (isSolidLine(start))
            return true;
    }
    return false;
}

bool parseNumber(const char *word, int length, float &value)
{
    const char *begin = word;
    const char *end = word + length;
    // Some writers put a plus sign in front of positive numbers.
    if (begin != end && *begin == '+')
        ++begin;
    auto result = std::from_chars(begin, end, value);
    if (result.ec == std::errc::result_out_of_range) {
        // Below the float range is a valid tiny number; above it is not.
        double wide = 0;
        result = std::from_chars(begin, end, wide);
        value = float(wide);
    }
    return result.ec == std::errc() && result.ptr == end;
}

// The facet positions of the twelve numbers among its 21 words.
constexpr int NumberWord[21] = {-1, -1, 0, 1, 2, -1, -1, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, -1};

// Reads the facets of one text solid, up to its "endsolid" word; data that
// ends before it is truncated. receiver null: count only.
int readTextFacets(TextScanner &scanner, stlImporterI *receiver, int maxFacets, int &facetCount,
                   QIODevice *device)
{
    facetCount = 0;
    const char *word = nullptr;
    int length = 0;
    for (;;) {
        if (!scanner.nextWord(word, length))
            return scanner.failed() ? StlInvalidData : StlTruncated;
        if (startsWithNoCase(word, length, "endsolid")) {
            // The rest of the line is the solid's name.
            QByteArray rest;
            scanner.nextLine(rest);
            return StlReadOk;
        }
        if (receiver && facetCount + 1 > maxFacets) {
            reportLimit(device, maxFacets);
            return StlTooManyTriangles;
        }
        float facet[12];
        for (int w = 1; w < 21; ++w) {
            if (!scanner.nextWord(word, length))
                return scanner.failed() ? StlInvalidData : StlTruncated;
            const int slot = NumberWord[w];
            if (slot >= 0 && !parseNumber(word, length, facet[slot]))
                return StlInvalidData;
        }
        if (!finiteCorners(facet))
            return StlInvalidData;
        if (receiver)
            passFacet(receiver, facet);
        ++facetCount;
    }
}

} // namespace

// ---------------------------------------------------------------------------

QString stlReadResultText(int result)
{
    switch (result) {
    case StlReadOk:
        return QStringLiteral("read");
    case StlCannotOpen:
        return QStringLiteral("the file cannot be opened");
    case StlNoSuchSolid:
        return QStringLiteral("the requested solid does not exist");
    case StlTruncated:
        return QStringLiteral("the facet data ends early");
    case StlTooManyTriangles:
        return QStringLiteral("the solid has too many facets");
    case StlInvalidData:
        return QStringLiteral("the data is damaged");
    default:
        return QStringLiteral("unknown result %1").arg(result);
    }
}

StlReaderSettingsC::StlReaderSettingsC()
{
    PRefPtr<PConfig> config = PConfigHandler::getConfig(PConfigService::Setup, PString(QStringLiteral("ordomain")));
    if (config) {
        maxTriangleCount =
            config->value(QStringLiteral("stlMaxTriangleCount"), QStringLiteral("common"), QStringLiteral("500000"))
                ->toInt();
    }
}

bool isStlBinary(QIODevice *device)
{
    device->seek(0);
    const qint64 size = device->size();
    if (size < HeaderSize + 4)
        return false;
    const QByteArray head = device->peek(HeaderSize + 4 + 128);
    if (head.size() < HeaderSize + 4)
        return false;
    const char *countBytes = head.constData() + HeaderSize;
    const quint32 n = littleEndian32(countBytes);
    const char reversed[4] = {countBytes[3], countBytes[2], countBytes[1], countBytes[0]};
    const quint32 r = littleEndian32(reversed);
    if (size == 84 + 50 * qint64(n) || size == 84 + 48 * qint64(r) || size == 84 + 48 * qint64(n))
        return true;
    for (qsizetype i = HeaderSize + 4; i < head.size(); ++i) {
        if (static_cast<unsigned char>(head[i]) > 127)
            return true;
    }
    return false;
}

// The detection rule takes text with a byte above 127 near its start (a
// name with an accent) for binary. Data that starts with a "solid" line and
// whose blocks do not fit its length as binary is read as text instead.
static bool readAsBinary(QIODevice *device)
{
    if (!isStlBinary(device))
        return false;
    if (walkBinaryBlocks(device).status == StlReadOk)
        return true;
    device->seek(0);
    TextScanner scanner(device);
    QByteArray firstLine;
    const bool text = scanner.nextLine(firstLine) && isSolidLine(firstLine);
    device->seek(0);
    return !text;
}

int countStlSolids(QIODevice *device)
{
    if (readAsBinary(device)) {
        const int solids = walkBinaryBlocks(device).blockCount;
        device->seek(0);
        return solids;
    }
    device->seek(0);
    TextScanner scanner(device);
    int solids = 0;
    while (skipToSolid(scanner))
        ++solids;
    device->seek(0);
    return solids;
}

int countStlSolidsInFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return countStlSolids(&file);
}

int countStlTriangles(QIODevice *device, bool *ok)
{
    qint64 total = 0;
    bool good = true;
    if (readAsBinary(device)) {
        const BinaryChain chain = walkBinaryBlocks(device);
        good = chain.status == StlReadOk;
        total = chain.facetCount;
    } else {
        device->seek(0);
        TextScanner scanner(device);
        while (good && skipToSolid(scanner)) {
            int facets = 0;
            good = readTextFacets(scanner, nullptr, 0, facets, device) == StlReadOk;
            total += facets;
        }
    }
    device->seek(0);
    if (ok)
        *ok = good;
    return int(qMin<qint64>(total, std::numeric_limits<int>::max()));
}

int countStlTrianglesInFile(const QString &path, bool *ok)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (ok)
            *ok = false;
        return 0;
    }
    return countStlTriangles(&file, ok);
}

int ReadStlFileTextual(QIODevice *device, stlImporterI *receiver, int solidIndex,
                       const PRefPtr<StlReaderSettingsC> &settings)
{
    receiver->setSolidName(int(qMin<qint64>(device->size() / 40, std::numeric_limits<int>::max())),
                           solidName(solidIndex));
    device->seek(0);
    TextScanner scanner(device);
    for (int i = 0; i <= solidIndex; ++i) {
        if (!skipToSolid(scanner) || scanner.failed())
            return StlNoSuchSolid;
    }
    const int limit = settings ? settings->maxTriangleCount : StlReaderSettingsC::DefaultMaxTriangleCount;
    int facets = 0;
    const int result = readTextFacets(scanner, receiver, limit, facets, device);
    if (result != StlReadOk)
        return result;
    receiver->finish();
    return StlReadOk;
}

int ReadStlFileBinary(QIODevice *device, stlImporterI *receiver, int solidIndex,
                      const PRefPtr<StlReaderSettingsC> &settings)
{
    // The whole chain of blocks is checked before anything is delivered: a
    // count that disagrees with the data's length is damage, not a shorter
    // solid.
    const BinaryChain chain = walkBinaryBlocks(device, solidIndex);
    if (!chain.found)
        return chain.status == StlReadOk || chain.blockCount == 0 ? StlNoSuchSolid : chain.status;
    if (chain.status != StlReadOk)
        return chain.status;

    const BinaryBlock block = chain.wanted;
    const int limit = settings ? settings->maxTriangleCount : StlReaderSettingsC::DefaultMaxTriangleCount;
    if (block.count > quint32(qMax(limit, 0))) {
        reportLimit(device, limit);
        return StlTooManyTriangles;
    }
    if (!device->seek(block.countOffset + 4))
        return StlTruncated;
    receiver->setSolidName(int(block.count), solidName(solidIndex));

    QByteArray chunk(FacetsPerChunk * FacetSize, Qt::Uninitialized);
    quint32 remaining = block.count;
    while (remaining > 0) {
        const int wanted = int(qMin<quint32>(remaining, FacetsPerChunk));
        const qint64 got = device->read(chunk.data(), wanted * FacetSize);
        if (got != wanted * FacetSize)
            return StlTruncated;
        for (int i = 0; i < wanted; ++i) {
            const char *p = chunk.constData() + i * FacetSize;
            float facet[12];
            for (int k = 0; k < 12; ++k)
                facet[k] = littleEndianFloat(p + 4 * k);
            if (!finiteCorners(facet))
                return StlInvalidData;
            passFacet(receiver, facet);
        }
        remaining -= quint32(wanted);
    }
    receiver->finish();
    return StlReadOk;
}

int readStlDevice(QIODevice *device, stlImporterI *receiver, int solidIndex,
                  const PRefPtr<StlReaderSettingsC> &settings)
{
    const int result = readAsBinary(device) ? ReadStlFileBinary(device, receiver, solidIndex, settings)
                                           : ReadStlFileTextual(device, receiver, solidIndex, settings);
    if (result != StlReadOk && result != StlTooManyTriangles)
        reportFailure(device, solidIndex, result);
    return result;
}

int readStlFile(const QString &path, stlImporterI *receiver, int solidIndex,
                const PRefPtr<StlReaderSettingsC> &settings)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        reportFailure(&file, solidIndex, StlCannotOpen);
        return StlCannotOpen;
    }
    return readStlDevice(&file, receiver, solidIndex, settings);
}
