#include "TavoGeomCore/importlib/VXMParserC.h"

#include "TavoCore/qt/PFile.h"
#include "TavoCore/qt/PMessage.h"
#include "TavoCore/qt/PString.h"
#include "TavoCore/qt/PZipReader.h"
#include "TavoCore/translate/ptranslate.h"
#include "TavoGeomCore/importlib/VXMParserObserverI.h"
#include "TavoGeomCore/importlib/stl.h"
#include "TavoGeomCore/meshlib/FEMeshLog.h"

#include <QBuffer>
#include <QHash>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Without the limit a part may still not have more triangles than this.
constexpr int UnlimitedTriangles = 1000000000;
// The first entry is read into memory whole; an entry that claims more is
// refused rather than allowed to exhaust memory.
constexpr quint64 MaxEntrySize = quint64(2) << 30;
constexpr quint64 InitialBuffer = quint64(64) << 20;

// Token codes: a key (ended by "{"), a list's "}", a value (ended by a
// separator or before a "}"), the end of the data, and a token dropped at a
// 0xFF byte.
enum TokenCode { TokenKey = 0, TokenClose = 1, TokenValue = 2, TokenEnd = 3, TokenDropped = 4 };

struct Token {
    const char *data = nullptr;
    qsizetype size = 0;

    bool is(const char *word) const
    {
        const qsizetype n = qsizetype(std::strlen(word));
        return n == size && std::memcmp(data, word, size_t(n)) == 0;
    }
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The characters of a number: surrounding white space (a carriage return of
// a file written with CR LF, for instance) and a leading plus sign go.
void trimNumber(const char *&first, const char *&last)
{
    while (first < last && isBlank(*first))
        ++first;
    while (last > first && isBlank(last[-1]))
        --last;
    if (first < last && *first == '+')
        ++first;
}

// Numbers are read in the C locale; a token that is not a number as a whole
// reads as 0, and so does one that is not finite.
double toDouble(const Token &t)
{
    const char *first = t.data;
    const char *last = t.data + t.size;
    trimNumber(first, last);
    double value = 0;
    const auto r = std::from_chars(first, last, value);
    if (r.ec != std::errc() || r.ptr != last || !std::isfinite(value))
        return 0;
    return value;
}

// A coordinate is kept in single precision; one beyond its range reads as 0.
float toFloat(const Token &t)
{
    const float value = float(toDouble(t));
    return std::isfinite(value) ? value : 0.0f;
}

int toInt(const Token &t)
{
    const char *first = t.data;
    const char *last = t.data + t.size;
    trimNumber(first, last);
    int value = 0;
    const auto r = std::from_chars(first, last, value);
    return r.ec == std::errc() && r.ptr == last ? value : 0;
}

// A colour word 0xAARRGGBB, written signed; its unsigned form is taken too.
quint32 toArgb(const Token &t)
{
    const char *first = t.data;
    const char *last = t.data + t.size;
    trimNumber(first, last);
    qint64 value = 0;
    const auto r = std::from_chars(first, last, value);
    if (r.ec != std::errc() || r.ptr != last || value < std::numeric_limits<qint32>::min() ||
        value > std::numeric_limits<quint32>::max())
        return 0;
    return quint32(value);
}

// Feature-edge indices are written as floats and truncated; one beyond the
// range of an int names no point (-1).
int toTruncatedIndex(const Token &t)
{
    const double value = std::trunc(double(toFloat(t)));
    return value >= double(std::numeric_limits<int>::min()) && value <= double(std::numeric_limits<int>::max())
               ? int(value)
               : -1;
}

// The characters between the quotes: any number of leading and trailing
// double quotes go.
QByteArray unquoted(const Token &t)
{
    const char *first = t.data;
    const char *last = t.data + t.size;
    while (first < last && *first == '"')
        ++first;
    while (last > first && last[-1] == '"')
        --last;
    return QByteArray(first, last - first);
}

QString plainText(const Token &t)
{
    return QString::fromLatin1(unquoted(t));
}

// Percent escapes decoded: "%XX" bytes read as UTF-8 with the rest of the
// text, "%uXXXX" UTF-16 code units. The token's bytes are the Latin-1 form of
// the text, so reading them as UTF-8 is what decoding the Latin-1 text's
// bytes would give.
QString unescapedText(const Token &t)
{
    const QByteArray bytes = unquoted(t);
    const QString text = QString::fromUtf8(bytes);
    if (!bytes.contains('%'))
        return text;
    return percentDecodeUtf8(text);
}

// A 3x4 matrix given column by column: the images of the axes, then the
// translation.
void setMatrixValue(matrixC4x4 &m, int index, double value)
{
    if (index >= 0 && index < 12)
        m(index % 3, index / 3) = value;
}

struct ThreadLine {
    matrixC4x4 placement;
    double length = 0;
    double diameter = 0;
    double diameter2 = 0;
    bool kindFlag = false;
    double pitch = 1;
    double radius1 = 0;
    double radius2 = 0;
};

// values: kind, start x y z, end x y z, diameter[, pitch, radius 1, radius 2].
ThreadLine threadLineFrom(const double *values, bool extended)
{
    const vectorC3d s{float(values[1]), float(values[2]), float(values[3])};
    const vectorC3d e{float(values[4]), float(values[5]), float(values[6])};
    const vectorC3d a = (e - s).normalized();
    const vectorC3d u = a.cross(vectorC3d(a.y, a.z, -a.x));
    const vectorC3d v = u.cross(a);
    ThreadLine line;
    line.placement.setXAxis(u);
    line.placement.setYAxis(v);
    line.placement.setZAxis(a);
    line.placement.setTranslation(s);
    line.length = (e - s).length();
    line.kindFlag = values[0] != 0;
    line.diameter = values[7];
    line.diameter2 = values[7];
    if (extended) {
        line.pitch = values[8];
        line.radius1 = values[9];
        line.radius2 = values[10];
    } else {
        line.radius1 = values[7] / 2;
        line.radius2 = values[7] / 2;
    }
    return line;
}

} // namespace

class VXMParserCPrivate : public PPrivateData<VXMParserC>
{
public:
    explicit VXMParserCPrivate(VXMParserC *owner) : PPrivateData<VXMParserC>(owner) {}

    enum BlockResult { BlockOk, BlockLimit, BlockTruncated };

    TokenCode next(Token &t);
    // Skips the rest of a value list whose "{" was read, nested lists
    // included; false when the data ends first.
    bool skipList();
    // Reads the values of a list whose "{" was read up to its "}", handing
    // each to f; f returns false to stop reading (the rest of the list is
    // then left unread). Nested lists are skipped. TokenEnd when the data
    // ends inside the list.
    template <class F>
    TokenCode readList(F f);
    // A key of exactly count values, then one token more that closes it
    // (normally the "}"). False when the data ends first.
    bool readFixed(int count, Token *values, int &got);

    bool parse(VXMParserObserverI *receiver, bool firstPartOnly);
    // What a part block collects until its end.
    struct PartBlock {
        QString name;
        QString id;
        double unitFactor = 1;
        PColor color{0, 0, 0, 0};
        QList<vectorC3d> points;
        std::vector<PColor> colorTable;
        // Triangle number -> index into colorTable.
        QHash<int, int> triangleColors;
        QList<int> featureEdges;
        QList<ThreadLine> threadLines;
        QList<ThreadLine> extendedThreadLines;
        // Once THRLEXT was seen only its lines are reported.
        bool extendedSeen = false;
    };
    BlockResult readPart();
    BlockResult readPartKey(const Token &key, PartBlock &part);
    BlockResult readTriangles(PartBlock &part);
    TokenCode readLabels();
    BlockResult readInstance();

    void setError(const QString &message);
    void reportLimit();

    QString path;
    QByteArray buffer;
    qsizetype position = 0;
    VXMParserObserverI *receiver = nullptr;
    bool limitExceeded = false;
    bool applyTriangleLimit = true;
    int triangleLimit = StlReaderSettingsC::DefaultMaxTriangleCount;
    QString error;
};

TokenCode VXMParserCPrivate::next(Token &t)
{
    const char *const begin = buffer.constData();
    const char *const end = begin + buffer.size();
    const char *const start = begin + position;
    t.data = start;
    for (const char *p = start; p < end; ++p) {
        switch (*p) {
        case ' ':
        case '\n':
            t.size = p - start;
            position = p + 1 - begin;
            return TokenValue;
        case '{':
            t.size = p - start;
            position = p + 1 - begin;
            return TokenKey;
        case '}':
            t.size = p - start;
            if (p == start) {
                position = p + 1 - begin;
                return TokenClose;
            }
            // Ends the token; read again as the closing brace.
            position = p - begin;
            return TokenValue;
        case '\xff':
            t.size = p - start;
            position = p + 1 - begin;
            return TokenDropped;
        default:
            break;
        }
    }
    t.size = end - start;
    position = buffer.size();
    return TokenEnd;
}

bool VXMParserCPrivate::skipList()
{
    Token t;
    int depth = 1;
    for (;;) {
        switch (next(t)) {
        case TokenKey:
            ++depth;
            break;
        case TokenClose:
            if (--depth == 0)
                return true;
            break;
        case TokenEnd:
            return false;
        default:
            break;
        }
    }
}

template <class F>
TokenCode VXMParserCPrivate::readList(F f)
{
    Token t;
    for (;;) {
        switch (next(t)) {
        case TokenValue:
            if (!f(t))
                return TokenValue;
            break;
        case TokenClose:
            return TokenClose;
        case TokenKey:
            if (!skipList())
                return TokenEnd;
            break;
        case TokenEnd:
            return TokenEnd;
        case TokenDropped:
            break;
        }
    }
}

bool VXMParserCPrivate::readFixed(int count, Token *values, int &got)
{
    got = 0;
    while (got < count) {
        Token t;
        switch (next(t)) {
        case TokenValue:
            values[got++] = t;
            break;
        case TokenClose:
            // Fewer values than the key has: the list is closed already.
            return true;
        case TokenKey:
            if (!skipList())
                return false;
            break;
        case TokenEnd:
            return false;
        case TokenDropped:
            break;
        }
    }
    // Normally the "}". A further token made by an extra separator is taken
    // as the closing one instead, so the real "}" then closes the block.
    for (;;) {
        Token t;
        const TokenCode code = next(t);
        if (code == TokenEnd)
            return false;
        if (code != TokenDropped)
            return true;
    }
}

void VXMParserCPrivate::setError(const QString &message)
{
    error = message;
    FEMESH_LOG(FEMeshLog::Error, message);
}

void VXMParserCPrivate::reportLimit()
{
    const QString prefix = path.isEmpty() ? QString() : QStringLiteral("%1: ").arg(path);
    showError(prefix + translateText(QStringLiteral("Es können nur Dateien mit bis zu %1 Dreiecken gelesen werden"),
                                     QStringLiteral("npordoscope"))
                           .arg(triangleLimit));
    setError(prefix + QStringLiteral("Only files with up to %1 triangles can be read").arg(triangleLimit));
}

VXMParserCPrivate::BlockResult VXMParserCPrivate::readPartKey(const Token &key, PartBlock &part)
{
    Token values[4];
    int got = 0;
    TokenCode code = TokenClose;
    if (key.is("N")) {
        if (!readFixed(1, values, got))
            return BlockTruncated;
        part.name = got > 0 ? plainText(values[0]) : QString();
    } else if (key.is("C")) {
        if (!readFixed(4, values, got))
            return BlockTruncated;
        float c[4] = {0, 0, 0, 0};
        for (int i = 0; i < got; ++i)
            c[i] = float(toDouble(values[i])) / 255.0f;
        part.color = PColor(c[0], c[1], c[2], c[3]);
    } else if (key.is("MID")) {
        if (!readFixed(1, values, got))
            return BlockTruncated;
        part.id = got > 0 ? unescapedText(values[0]) : QString();
    } else if (key.is("U")) {
        if (!readFixed(1, values, got))
            return BlockTruncated;
        const QByteArray text = got > 0 ? unquoted(values[0]) : QByteArray();
        part.unitFactor = toDouble(Token{text.constData(), text.size()});
    } else if (key.is("PL")) {
        float xyz[3];
        int k = 0;
        code = readList([&](const Token &t) {
            xyz[k++] = toFloat(t);
            if (k == 3) {
                part.points.append(vectorC3d(xyz[0], xyz[1], xyz[2]));
                k = 0;
            }
            return true;
        });
    } else if (key.is("COLS")) {
        code = readList([&](const Token &t) {
            PColor c;
            c.setRgb(toArgb(t));
            part.colorTable.push_back(c);
            return true;
        });
    } else if (key.is("CF")) {
        int pair[2];
        int k = 0;
        code = readList([&](const Token &t) {
            pair[k++] = toInt(t);
            if (k == 2) {
                part.triangleColors.insert(pair[0], pair[1]);
                k = 0;
            }
            return true;
        });
    } else if (key.is("FL3")) {
        return readTriangles(part);
    } else if (key.is("LLF")) {
        code = readList([&](const Token &t) {
            part.featureEdges.append(toTruncatedIndex(t));
            return true;
        });
    } else if (key.is("THRL") || key.is("THRLEXT")) {
        const bool extended = key.is("THRLEXT");
        part.extendedSeen = part.extendedSeen || extended;
        const int groupSize = extended ? 11 : 8;
        QList<ThreadLine> &target = extended ? part.extendedThreadLines : part.threadLines;
        double group[11];
        int k = 0;
        code = readList([&](const Token &t) {
            group[k++] = toDouble(t);
            if (k == groupSize) {
                target.append(threadLineFrom(group, extended));
                k = 0;
            }
            return true;
        });
    } else if (key.is("LABELS")) {
        code = readLabels();
    } else if (key.is("CA")) {
        QString name;
        bool haveName = false;
        code = readList([&](const Token &t) {
            if (haveName)
                receiver->addAttribute(name, unescapedText(t));
            else
                name = unescapedText(t);
            haveName = !haveName;
            return true;
        });
    } else {
        // NL (normals, not used), NL3, LLR and unknown keys.
        code = skipList() ? TokenClose : TokenEnd;
    }
    return code == TokenEnd ? BlockTruncated : BlockOk;
}

VXMParserCPrivate::BlockResult VXMParserCPrivate::readTriangles(PartBlock &part)
{
    const qsizetype pointCount = part.points.size();
    int corner[3];
    int k = 0;
    int triangle = 0;
    bool overLimit = false;
    const TokenCode code = readList([&](const Token &t) {
        corner[k++] = toInt(t);
        if (k < 3)
            return true;
        k = 0;
        for (int i = 0; i < 3; ++i) {
            if (corner[i] < 0 || corner[i] >= pointCount)
                return true; // no triangle; the next index starts a new triple
        }
        // Triangle numbers count the triangles made, for CF.
        const PColor *c = nullptr;
        if (!part.triangleColors.isEmpty()) {
            const auto found = part.triangleColors.constFind(triangle);
            if (found != part.triangleColors.constEnd() && found.value() >= 0 &&
                std::size_t(found.value()) < part.colorTable.size())
                c = &part.colorTable[std::size_t(found.value())];
        }
        receiver->addTriangle(part.points.at(corner[0]), part.points.at(corner[1]), part.points.at(corner[2]), c);
        overLimit = ++triangle > triangleLimit;
        return !overLimit;
    });
    if (overLimit) {
        limitExceeded = true;
        reportLimit();
        return BlockLimit;
    }
    return code == TokenEnd ? BlockTruncated : BlockOk;
}

TokenCode VXMParserCPrivate::readLabels()
{
    // Each label: position, a count and the leader points, a count and
    // entries of key, first text, second text. The texts of a label add to
    // those of the labels before it in the same key.
    enum Stage { Position, PointCount, Points, EntryCount, Entries };
    Stage stage = Position;
    float xyz[3];
    int k = 0;
    int remaining = 0;
    vectorC3d position;
    QList<vectorC3d> leader;
    QHash<QString, QString> firstTexts;
    QHash<QString, QString> secondTexts;
    QString entryKey;
    QString firstText;
    auto finishLabel = [&] {
        receiver->addLabels(position, leader, firstTexts, secondTexts);
        leader.clear();
        stage = Position;
    };
    return readList([&](const Token &t) {
        switch (stage) {
        case Position:
            xyz[k++] = toFloat(t);
            if (k == 3) {
                position = vectorC3d(xyz[0], xyz[1], xyz[2]);
                k = 0;
                stage = PointCount;
            }
            break;
        case PointCount:
            remaining = qMax(0, toInt(t));
            stage = remaining > 0 ? Points : EntryCount;
            break;
        case Points:
            xyz[k++] = toFloat(t);
            if (k == 3) {
                leader.append(vectorC3d(xyz[0], xyz[1], xyz[2]));
                k = 0;
                if (--remaining == 0)
                    stage = EntryCount;
            }
            break;
        case EntryCount:
            remaining = qMax(0, toInt(t));
            if (remaining > 0)
                stage = Entries;
            else
                finishLabel();
            break;
        case Entries:
            if (k == 0) {
                entryKey = QString::fromLatin1(t.data, t.size);
            } else if (k == 1) {
                firstText = unescapedText(t);
            } else {
                firstTexts.insert(entryKey, firstText);
                secondTexts.insert(entryKey, unescapedText(t));
            }
            if (++k == 3) {
                k = 0;
                if (--remaining == 0)
                    finishLabel();
            }
            break;
        }
        return true;
    });
}

VXMParserCPrivate::BlockResult VXMParserCPrivate::readPart()
{
    PartBlock part;
    BlockResult result = BlockOk;
    Token key;
    for (bool done = false; !done;) {
        switch (next(key)) {
        case TokenClose:
            done = true;
            break;
        case TokenEnd:
            result = BlockTruncated;
            done = true;
            break;
        case TokenKey:
            result = readPartKey(key, part);
            done = result != BlockOk;
            break;
        default:
            break;
        }
    }

    for (const ThreadLine &l : part.extendedSeen ? part.extendedThreadLines : part.threadLines) {
        receiver->addThreadLine(l.placement, l.length, l.diameter, l.diameter2, l.kindFlag, 0, l.length, l.pitch,
                                l.radius1, l.radius2);
    }
    receiver->setName(part.name);
    receiver->setId(part.id);
    receiver->setUnitFactor(part.unitFactor);
    receiver->setColor(part.color);
    if (result == BlockOk)
        receiver->setFeatureEdges(part.featureEdges, part.points);
    return result;
}

VXMParserCPrivate::BlockResult VXMParserCPrivate::readInstance()
{
    int partNumber = 0;
    matrixC4x4 placement;
    matrixC4x4 exploded;
    Token key;
    for (;;) {
        switch (next(key)) {
        case TokenClose:
            return BlockOk;
        case TokenEnd:
            return BlockTruncated;
        case TokenValue:
        case TokenDropped:
            continue;
        case TokenKey:
            break;
        }
        int index = 0;
        TokenCode code;
        if (key.is("M")) {
            code = readList([&](const Token &t) {
                if (index == 0)
                    partNumber = toInt(t);
                else
                    setMatrixValue(placement, index - 1, toDouble(t));
                ++index;
                return true;
            });
        } else if (key.is("ME")) {
            code = readList([&](const Token &t) {
                // The first number is not used.
                if (index > 0)
                    setMatrixValue(exploded, index - 1, toDouble(t));
                ++index;
                return true;
            });
            if (code == TokenClose)
                receiver->addInstance(partNumber, placement, exploded);
        } else {
            // N (the instance's name, not used) and unknown keys.
            code = skipList() ? TokenClose : TokenEnd;
        }
        if (code == TokenEnd)
            return BlockTruncated;
    }
}

bool VXMParserCPrivate::parse(VXMParserObserverI *target, bool firstPartOnly)
{
    limitExceeded = false;
    error.clear();
    if (!target) {
        error = QStringLiteral("no receiver for the model");
        return false;
    }
    receiver = target;
    position = 0;
    triangleLimit = applyTriangleLimit ? StlReaderSettingsC().maxTriangleCount : UnlimitedTriangles;

    bool ok = true;
    Token t;
    for (bool done = false; !done;) {
        switch (next(t)) {
        case TokenEnd:
        case TokenDropped:
            // A 0xFF byte at the top level ends the model like the end of the data.
            done = true;
            break;
        case TokenKey:
            if (t.is("P")) {
                receiver->beginPart();
                const BlockResult r = readPart();
                receiver->endPart();
                if (r == BlockTruncated)
                    setError(QStringLiteral("%1the model data ends inside a part block")
                                 .arg(path.isEmpty() ? QString() : path + QStringLiteral(": ")));
                ok = r == BlockOk;
                done = !ok || firstPartOnly;
            } else if (t.is("S") && !firstPartOnly) {
                if (readInstance() == BlockTruncated) {
                    setError(QStringLiteral("%1the model data ends inside an instance block")
                                 .arg(path.isEmpty() ? QString() : path + QStringLiteral(": ")));
                    ok = false;
                    done = true;
                }
            }
            // Other keys are skipped: their values follow as plain tokens.
            break;
        default:
            break;
        }
    }
    receiver = nullptr;
    return ok;
}

// ---------------------------------------------------------------------------

VXMParserC::VXMParserC() : d(new VXMParserCPrivate(this))
{
}

VXMParserC::~VXMParserC()
{
    delete d;
}

bool VXMParserC::load(QIODevice *device)
{
    d->buffer.clear();
    d->error.clear();
    const QString where = d->path.isEmpty() ? QStringLiteral("VXM data") : d->path;
    auto fail = [&](const QString &why) {
        d->buffer.clear();
        d->setError(QStringLiteral("%1: %2").arg(where, why));
        return false;
    };

    if (!device->open(QIODevice::ReadOnly))
        return fail(QStringLiteral("the file cannot be opened"));
    PZipReader reader;
    if (reader.open(device) != PZipOk)
        return fail(QStringLiteral("not a zip archive"));
    if (reader.goToFirstFile() != PZipOk)
        return fail(QStringLiteral("the archive has no entry"));
    PZipFileInfo info;
    if (reader.getCurrentFileInfo(&info) != PZipOk)
        return fail(QStringLiteral("the archive's first entry cannot be read"));
    const quint64 size = info.info().uncompressedSize64;
    if (size > MaxEntrySize)
        return fail(QStringLiteral("the model text is too large (%1 bytes)").arg(size));
    if (reader.openCurrentFile(0) != PZipOk)
        return fail(QStringLiteral("the archive's first entry cannot be opened"));

    // The entry's own size bounds the read. The buffer starts at that size
    // up to 64 MiB and grows as data comes beyond it, so a size claimed by
    // damaged data costs nothing up front.
    QByteArray data(qsizetype(qMin<quint64>(size, InitialBuffer)), Qt::Uninitialized);
    qsizetype total = 0;
    while (quint64(total) < size) {
        if (total == data.size())
            data.resize(qsizetype(qMin<quint64>(size, quint64(total) * 2)));
        const qint64 n = reader.read(data.data() + total, data.size() - total);
        if (n < 0) {
            reader.closeCurrentFile();
            return fail(QStringLiteral("the model text in the archive is damaged or truncated"));
        }
        if (n == 0)
            break;
        total += qsizetype(n);
    }
    data.resize(total);
    if (reader.closeCurrentFile() != PZipOk || quint64(total) != size)
        return fail(QStringLiteral("the model text in the archive is damaged (checksum or size differs)"));
    reader.close();
    device->close();
    d->buffer = data;
    return true;
}

bool VXMParserC::setFile(const QString &path)
{
    d->path = path;
    PFile file(path);
    return load(&file);
}

bool VXMParserC::setData(const QByteArray &data)
{
    d->path.clear();
    QBuffer buffer;
    buffer.setData(data);
    return load(&buffer);
}

bool VXMParserC::parse(VXMParserObserverI *receiver)
{
    return d->parse(receiver, false);
}

bool VXMParserC::parseFirstPart(VXMParserObserverI *receiver)
{
    return d->parse(receiver, true);
}

bool VXMParserC::limitExceeded() const
{
    return d->limitExceeded;
}

bool VXMParserC::applyTriangleLimit() const
{
    return d->applyTriangleLimit;
}

void VXMParserC::setApplyTriangleLimit(bool apply)
{
    d->applyTriangleLimit = apply;
}

QString VXMParserC::errorString() const
{
    return d->error;
}

QString VXMParserC::sourcePath() const
{
    return d->path;
}

QByteArray VXMParserC::tokenText() const
{
    return d->buffer;
}

int countVxmTriangles(const QString &path, bool *ok)
{
    VXMParserC parser;
    parser.setApplyTriangleLimit(false);
    VXMParserCountObserverC counter;
    // A file that cannot be loaded is no model: 0, and not ok.
    const bool parsed = parser.setFile(path) && parser.parse(&counter);
    if (ok)
        *ok = parsed;
    if (!parsed)
        return 0;
    return int(qMin<qint64>(counter.placedTriangleCount(), std::numeric_limits<int>::max()));
}
