// The STL reader: detection, solids, facets, limits, damaged data, and real
// models read into mesh parts.

#include "MeshTestUtil.h"

#include "TavoCore/qt/PMessage.h"
#include "TavoGeomCore/importlib/stl.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <limits>

using namespace meshtest;

namespace {

using Facet = std::array<float, 12>; // normal, three corners

QByteArray binaryStl(const QList<QList<Facet>> &solids, const QByteArray &header = QByteArray(80, ' '))
{
    QByteArray data = header.left(80).leftJustified(80, ' ');
    for (const QList<Facet> &solid : solids) {
        const quint32 n = quint32(solid.size());
        data.append(reinterpret_cast<const char *>(&n), 4);
        for (const Facet &f : solid) {
            data.append(reinterpret_cast<const char *>(f.data()), 48);
            data.append(2, '\0');
        }
    }
    return data;
}

void setCount(QByteArray &data, qint64 offset, quint32 count)
{
    std::memcpy(data.data() + offset, &count, 4);
}

QByteArray textFacet(const Facet &f)
{
    return QStringLiteral("facet normal %1 %2 %3\n outer loop\n  vertex %4 %5 %6\n  vertex %7 %8 %9\n"
                          "  vertex %10 %11 %12\n endloop\nendfacet\n")
        .arg(f[0])
        .arg(f[1])
        .arg(f[2])
        .arg(f[3])
        .arg(f[4])
        .arg(f[5])
        .arg(f[6])
        .arg(f[7])
        .arg(f[8])
        .arg(f[9])
        .arg(f[10])
        .arg(f[11])
        .toLatin1();
}

QByteArray textStl(const QList<Facet> &facets, const QByteArray &solidLine = "solid test\n")
{
    QByteArray data = solidLine;
    for (const Facet &f : facets)
        data += textFacet(f);
    return data + "endsolid test\n";
}

QList<Facet> stripFacets(int n)
{
    QList<Facet> result;
    for (int i = 0; i < n; ++i)
        result.append({0, 0, 1, float(i), 0, 0, float(i + 1), 0, 0, float(i), 1, 0});
    return result;
}

int readBytes(const QByteArray &bytes, stlImporterI *receiver, int solid = 0, int limit = 500000)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return readStlDevice(&buffer, receiver, solid, PRefPtr<StlReaderSettingsC>(new StlReaderSettingsC(limit)));
}

bool detectBinary(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    if (bytes.size() > 10)
        buffer.seek(10);
    const bool binary = isStlBinary(&buffer);
    EXPECT_EQ(buffer.pos(), 0);
    return binary;
}

// Reads every solid of a file into one part, as the viewer's loader does.
bool readAllSolids(const QString &path, FEMeshPartC &part, int limit = 2000000)
{
    const int solids = countStlSolidsInFile(path);
    PRefPtr<StlReaderSettingsC> settings(new StlReaderSettingsC(limit));
    for (int i = 0; i < solids; ++i) {
        if (readStlFile(path, &part, i, settings) != StlReadOk)
            return false;
    }
    return solids > 0;
}

// Connected pieces: faces joined through edges with two sides.
int pieceCount(const FEMeshPartC &part)
{
    QSet<const FEMeshFaceC *> seen;
    int pieces = 0;
    for (const FEMeshFaceC *start = part.firstFace; start; start = start->next) {
        if (seen.contains(start))
            continue;
        ++pieces;
        QList<const FEMeshFaceC *> stack{start};
        seen.insert(start);
        while (!stack.isEmpty()) {
            const FEMeshFaceC *f = stack.takeLast();
            for (FEMeshHalfEdgeC *he : loopHalfEdges(f->firstLoop)) {
                const FEMeshHalfEdgeC *t = he->twin();
                const FEMeshFaceC *n = t ? t->face() : nullptr;
                if (n && !seen.contains(n)) {
                    seen.insert(n);
                    stack.append(n);
                }
            }
        }
    }
    return pieces;
}

int borderEdgeCount(const FEMeshPartC &part)
{
    int n = 0;
    for (FEMeshEdgeC *e = part.firstEdge; e; e = e->next)
        n += e->he2 ? 0 : 1;
    return n;
}

// Collects the error notices of the calling thread.
class NoticeRecorder : public PMessageImplBase
{
public:
    NoticeRecorder() { installMessageImpl(this, true, false); }
    bool messageArrived(const QString &text) override
    {
        notices << text;
        return true;
    }
    QStringList notices;
};

} // namespace

TEST(StlDetection, BinaryByLengthOrHighBytesTextOtherwise)
{
    QByteArray zeroCount(84, '\0');
    EXPECT_TRUE(detectBinary(zeroCount));

    // 48-byte records, count stored either way round: still binary.
    QByteArray short48(84 + 48 * 3, 'a');
    setCount(short48, 80, 3);
    EXPECT_TRUE(detectBinary(short48));
    QByteArray reversed(84 + 48 * 2, 'a');
    setCount(reversed, 80, 0x02000000);
    EXPECT_TRUE(detectBinary(reversed));

    // A header that starts with "solid" does not make binary data text.
    EXPECT_TRUE(detectBinary(binaryStl({stripFacets(2)}, "solid REAR_CASE")));

    const QByteArray text = textStl(stripFacets(3));
    EXPECT_FALSE(detectBinary(text));
    QByteArray accented = text;
    accented[100] = char(0xE9);
    EXPECT_TRUE(detectBinary(accented));
    EXPECT_FALSE(detectBinary(QByteArray()));
    EXPECT_FALSE(detectBinary("solid x\nendsolid x\n"));
}

TEST(StlReader, ReceiverCallsAndWindingForBothEncodings)
{
    // The second facet's stored normal points against its winding: it is
    // handed over with two corners exchanged.
    const QList<Facet> facets{{0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 0, 1, 0, 0, 0, -1, 0, 0, 0, 1, 0}};
    for (const QByteArray &data : {binaryStl({facets}), textStl(facets)}) {
        RecordingImporter r;
        ASSERT_EQ(readBytes(data, &r), StlReadOk);
        EXPECT_EQ(r.solidNameCalls, 1);
        EXPECT_EQ(r.finishCalls, 1);
        EXPECT_EQ(r.solidName, QStringLiteral("STLSolid1"));
        ASSERT_EQ(r.triangles.size(), 2u);
        EXPECT_EQ(r.triangles[0][1], Point3D(1, 0, 0));
        EXPECT_EQ(r.triangles[1][1], Point3D(0, 1, 0));
        EXPECT_EQ(r.triangles[1][2], Point3D(-1, 0, 0));
    }
    RecordingImporter binary;
    readBytes(binaryStl({facets}), &binary);
    EXPECT_EQ(binary.expectedTriangles, 2);

    RecordingImporter empty;
    EXPECT_EQ(readBytes(QByteArray(84, '\0'), &empty), StlReadOk);
    EXPECT_EQ(empty.expectedTriangles, 0);
    EXPECT_EQ(empty.solidName, QStringLiteral("STLSolid1"));
    EXPECT_EQ(empty.finishCalls, 1);
    EXPECT_TRUE(empty.triangles.empty());
}

TEST(StlReader, SeveralSolidsAreReadOneByOne)
{
    const QByteArray binary = binaryStl({stripFacets(2), stripFacets(3), {}});
    const QByteArray text = textStl(stripFacets(2)) + textStl(stripFacets(3), "solid b\n") + "solid c\nendsolid c\n";
    for (const QByteArray &data : {binary, text}) {
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        EXPECT_EQ(countStlSolids(&buffer), 3);
        bool ok = false;
        EXPECT_EQ(countStlTriangles(&buffer, &ok), 5);
        EXPECT_TRUE(ok);
        const int expected[3] = {2, 3, 0};
        for (int solid = 0; solid < 3; ++solid) {
            RecordingImporter r;
            ASSERT_EQ(readBytes(data, &r, solid), StlReadOk);
            EXPECT_EQ(int(r.triangles.size()), expected[solid]);
            EXPECT_EQ(r.solidName, QStringLiteral("STLSolid%1").arg(solid + 1));
        }
        RecordingImporter beyond;
        EXPECT_EQ(readBytes(data, &beyond, 3), StlNoSuchSolid);
        EXPECT_EQ(beyond.finishCalls, 0);
    }
    RecordingImporter one;
    EXPECT_EQ(readBytes(binaryStl({stripFacets(1)}), &one, 1), StlNoSuchSolid);
}

TEST(StlReader, TriangleLimitAppliesPerSolid)
{
    NoticeRecorder recorder;
    for (const bool binary : {true, false}) {
        const QByteArray three = binary ? binaryStl({stripFacets(3), stripFacets(4)})
                                        : textStl(stripFacets(3)) + textStl(stripFacets(4));
        RecordingImporter atLimit;
        EXPECT_EQ(readBytes(three, &atLimit, 0, 3), StlReadOk);
        EXPECT_EQ(atLimit.triangles.size(), 3u);
        RecordingImporter over;
        EXPECT_EQ(readBytes(three, &over, 1, 3), StlTooManyTriangles);
        EXPECT_EQ(over.finishCalls, 0);
        if (binary) {
            EXPECT_EQ(over.solidNameCalls, 0);
        }
    }
    // The user is told, once per refusal, with the limit.
    ASSERT_EQ(recorder.notices.size(), 2);
    EXPECT_TRUE(recorder.notices[0].contains(QLatin1String(" 3 ")));

    // A file is named in the message.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.stl"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(binaryStl({stripFacets(4)}));
    file.close();
    RecordingImporter r;
    EXPECT_EQ(readStlFile(path, &r, 0, PRefPtr<StlReaderSettingsC>(new StlReaderSettingsC(3))), StlTooManyTriangles);
    ASSERT_EQ(recorder.notices.size(), 3);
    EXPECT_TRUE(recorder.notices[2].startsWith(QLatin1String("big.stl: ")));
}

TEST(StlReader, TextWithAnAccentedNameIsReadAsText)
{
    // The byte above 127 makes the detection say binary; the blocks do not
    // fit, the data starts with a solid line: it is read as text.
    const QByteArray data = "solid " + QByteArray(80, 'x') + "pi\xC3\xA8" "ce\n" +
                            textStl(stripFacets(2)).mid(int(qstrlen("solid test\n")));
    EXPECT_TRUE(detectBinary(data));
    RecordingImporter r;
    EXPECT_EQ(readBytes(data, &r), StlReadOk);
    EXPECT_EQ(r.triangles.size(), 2u);
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    EXPECT_EQ(countStlSolids(&buffer), 1);
    EXPECT_EQ(countStlTriangles(&buffer), 2);
}

TEST(StlReader, TextVariantsThatRealFilesUse)
{
    // Indented and capitalised keywords, a plus sign, exponents, CR LF line
    // ends, a facet on one line and a bare end word without a line end.
    const QByteArray data = "  SOLID shape\r\n"
                            "FACET NORMAL 0 0 +1.0e+00\r\n OUTER LOOP\r\n"
                            "  VERTEX 0 0 0\r\n  VERTEX 1E0 0 0\r\n  VERTEX 0 1.0 0\r\n ENDLOOP\r\nENDFACET\r\n"
                            "facet normal 0 0 1 outer loop vertex 1 0 0 vertex 1 1 0 vertex 0 1 0 endloop endfacet\n"
                            "ENDSOLID";
    RecordingImporter r;
    ASSERT_EQ(readBytes(data, &r), StlReadOk);
    ASSERT_EQ(r.triangles.size(), 2u);
    EXPECT_EQ(r.triangles[0][1], Point3D(1, 0, 0));
    EXPECT_EQ(r.triangles[1][1], Point3D(1, 1, 0));
    EXPECT_EQ(r.finishCalls, 1);

    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    EXPECT_EQ(countStlSolids(&buffer), 1);
    EXPECT_EQ(countStlTriangles(&buffer), 2);
}

// Damaged data gives a clear error code, leaves a mesh part empty, and never
// hangs or crashes.
TEST(StlReader, DamagedDataIsRejected)
{
    const QList<Facet> good = stripFacets(4);
    const QByteArray binary = binaryStl({good});

    QByteArray countTooLarge = binary;
    setCount(countTooLarge, 80, 5);
    QByteArray countTooSmall = binary;
    setCount(countTooSmall, 80, 3);
    QByteArray hugeCount = binary;
    setCount(hugeCount, 80, 0xFFFFFFFFu);
    QByteArray nanBinary = binary;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(nanBinary.data() + 84 + 50 + 12 + 4, &nan, 4);
    QByteArray infBinary = binary;
    const float inf = std::numeric_limits<float>::infinity();
    std::memcpy(infBinary.data() + 84 + 3 * 50 + 40, &inf, 4);

    QByteArray text = textStl(good);
    QByteArray textTruncated = text.left(text.indexOf("vertex", text.indexOf("facet", 200)) + 10);
    QByteArray textWord = text;
    textWord.replace(text.indexOf("vertex 1 0 0") + 7, 1, "x");
    QByteArray textNan = text;
    textNan.replace(text.indexOf("vertex 1 0 0") + 7, 1, "nan");
    QByteArray textHuge = text;
    textHuge.replace(text.indexOf("vertex 1 0 0") + 7, 1, "1e39");
    QByteArray endless = "solid x\n" + QByteArray(300000, 'a');

    struct Case {
        const char *what;
        QByteArray data;
        int expected;
    };
    const Case cases[] = {
        {"empty data", QByteArray(), StlNoSuchSolid},
        {"no solid line", "facet normal 0 0 1\n", StlNoSuchSolid},
        {"binary count larger than the data", countTooLarge, StlTruncated},
        {"binary count smaller than the data", countTooSmall, StlTruncated},
        {"binary count absurd", hugeCount, StlTruncated},
        {"binary truncated inside a facet", binary.left(binary.size() - 20), StlTruncated},
        {"binary with bytes after the last facet", binary + "xy", StlInvalidData},
        {"binary NaN corner", nanBinary, StlInvalidData},
        {"binary infinite corner", infBinary, StlInvalidData},
        {"text truncated inside a facet", textTruncated, StlTruncated},
        {"text truncated between facets", text.left(text.lastIndexOf("endsolid")), StlTruncated},
        {"text with a solid line only", "solid x\n", StlTruncated},
        {"text with a word for a number", textWord, StlInvalidData},
        {"text NaN corner", textNan, StlInvalidData},
        {"text number beyond float", textHuge, StlInvalidData},
        {"text word without end", endless, StlInvalidData},
    };
    for (const Case &c : cases) {
        RecordingImporter r;
        EXPECT_EQ(readBytes(c.data, &r), c.expected) << c.what;
        EXPECT_EQ(r.finishCalls, 0) << c.what;

        FEMeshPartC part;
        EXPECT_FALSE(part.ReadStlData(c.data, 0)) << c.what;
        EXPECT_EQ(part.faceCount(), 0) << c.what;
        EXPECT_EQ(part.vertexCount(), 0) << c.what;
    }

    // A binary header that starts like text does not rescue a broken count.
    QByteArray solidHeader = binaryStl({good}, "solid REAR_CASE");
    setCount(solidHeader, 80, 5);
    {
        FEMeshPartC part;
        EXPECT_FALSE(part.ReadStlData(solidHeader, 0));
        EXPECT_EQ(part.faceCount(), 0);
    }

    // Random bytes behind a text or a binary start: some error, no crash.
    QRandomGenerator rng(11);
    for (int round = 0; round < 40; ++round) {
        QByteArray noise(int(rng.bounded(2000)), Qt::Uninitialized);
        for (char &ch : noise)
            ch = char(rng.bounded(256));
        for (const QByteArray &data : {noise, "solid x\n" + noise, binary.left(84) + noise}) {
            FEMeshPartC part;
            if (!part.ReadStlData(data, 0)) {
                EXPECT_EQ(part.faceCount(), 0);
            }
        }
    }
}

TEST(StlReader, MissingFileFails)
{
    FEMeshPartC part;
    EXPECT_FALSE(part.ReadStlFile(QStringLiteral(NPO_TEST_DATA "/does-not-exist.stl"), 0));
    EXPECT_EQ(part.lastReadStatus, StlCannotOpen);
    EXPECT_EQ(countStlSolidsInFile(QStringLiteral(NPO_TEST_DATA "/does-not-exist.stl")), 0);
    bool ok = true;
    EXPECT_EQ(countStlTrianglesInFile(QStringLiteral(NPO_TEST_DATA "/does-not-exist.stl"), &ok), 0);
    EXPECT_FALSE(ok);
}

// Real models: counts after welding, connected pieces, borders, and outward
// normals on the closed ones.
TEST(StlModels, ReadIntoMeshParts)
{
    struct Model {
        const char *file;
        bool shared;
        int solids;
        int triangles;
        int vertices;
        int pieces; // -1: not checked
        int borderEdges;
        double volume; // 0: not checked
    };
    const Model models[] = {
        {"triangle_ascii.stl", false, 1, 1, 3, 1, 3, 0},
        {"two_solids_ascii.stl", false, 2, 2, 6, 2, 6, 0},
        {"triangle_plus_empty_solid_ascii.stl", false, 2, 1, 3, 1, 3, 0},
        {"cube_binary.stl", false, 1, 12, 8, 1, 0, 8},
        {"halfdonut_ascii.stl", false, 1, 288, 144, 1, 0, 2.343149},
        {"sphere_with_hole_ascii.stl", false, 1, 285, 146, 1, 9, 0},
        // Non-manifold, with zero-area facets; text and binary agree.
        {"spider_ascii.stl", false, 1, 1368, 722, -1, 184, 0},
        {"spider_binary.stl", false, 1, 1368, 722, -1, 184, 0},
        // 27 of its corners lie within the merge tolerance of another one.
        {"wuson_binary.stl", false, 1, 3732, 2090, -1, 404, 0},
        {"analytic_sphere_binary.stl", false, 1, 3968, 1986, 1, 0, 4171.9957555},
        // One facet is folded back onto its neighbours; its sides overlap
        // theirs and are not shared.
        {"rear_case_binary_solid_header.stl", true, 1, 18808, 9404, 1, 4, 38229.94},
        {"koala_binary.stl", true, 1, 99994, 49999, 1, 0, 57.08943},
    };
    for (const Model &m : models) {
        SCOPED_TRACE(m.file);
        const QString path = m.shared ? modelPath(m.file) : dataPath(m.file);
        ASSERT_TRUE(QFile::exists(path));
        EXPECT_EQ(countStlSolidsInFile(path), m.solids);
        bool ok = false;
        EXPECT_EQ(countStlTrianglesInFile(path, &ok), m.triangles);
        EXPECT_TRUE(ok);

        FEMeshPartC part;
        ASSERT_TRUE(readAllSolids(path, part));
        EXPECT_EQ(part.faceCount(), m.triangles);
        EXPECT_EQ(part.vertexCount(), m.vertices);
        if (m.pieces >= 0) {
            EXPECT_EQ(pieceCount(part), m.pieces);
        }
        EXPECT_EQ(borderEdgeCount(part), m.borderEdges);
        EXPECT_TRUE(normalsFollowWinding(part));
        EXPECT_TRUE(structuralErrors(part).isEmpty()) << structuralErrors(part).join(QLatin1Char('\n')).toStdString();
        if (m.volume != 0) {
            EXPECT_NEAR(signedVolume(part), m.volume, 1e-6 * m.volume);
        }
    }
}

TEST(StlModels, InsideOutFileIsTurnedOutward)
{
    // The analytic cube with every facet reversed (corners and normal).
    QFile file(dataPath("analytic_cube_binary.stl"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray data = file.readAll();
    const int n = int((data.size() - 84) / 50);
    for (int i = 0; i < n; ++i) {
        char *f = data.data() + 84 + 50 * i;
        float v[12];
        std::memcpy(v, f, 48);
        for (int k = 0; k < 3; ++k) {
            v[k] = -v[k];
            std::swap(v[6 + k], v[9 + k]);
        }
        std::memcpy(f, v, 48);
    }
    FEMeshPartC part;
    ASSERT_TRUE(part.ReadStlData(data, 0));
    EXPECT_NEAR(signedVolume(part), 1000.0, 1e-9);
    EXPECT_EQ(part.name, QStringLiteral("STLSolid1"));
}

TEST(StlModels, LargeModelWeldsInLinearTime)
{
    const QString path = modelPath("hammer_subdivided_binary.stl");
    ASSERT_TRUE(QFile::exists(path));
    FEDisplayPartC part;
    part.twoSided = true;
    part.trianglesOnly = true;
    PRefPtr<StlReaderSettingsC> settings(new StlReaderSettingsC(1000000));
    ASSERT_EQ(readStlFile(path, &part, 0, settings), StlReadOk);
    EXPECT_EQ(part.faceCount(), 962560);
    EXPECT_EQ(part.vertexCount(), 481282);
    EXPECT_EQ(borderEdgeCount(part), 0);
    EXPECT_NEAR(signedVolume(part), 3.539695, 1e-5);

    // The default limit refuses it.
    FEMeshPartC limited;
    EXPECT_FALSE(limited.ReadStlFile(path, 0));
    EXPECT_EQ(limited.lastReadStatus, StlTooManyTriangles);
}
