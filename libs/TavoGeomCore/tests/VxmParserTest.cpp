// The VXM parser: loading the archive's first entry, the token rules, the
// keys of part and instance blocks, the order of the reports, the triangle
// limit, triangle counting, and damaged input of every kind.

#include "MeshTestUtil.h"
#include "VxmTestUtil.h"

#include "TavoCore/tests/PMessageTestUtil.h"
#include "TavoGeomCore/importlib/VXMParserC.h"
#include "TavoGeomCore/importlib/stl.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QTemporaryDir>

using namespace vxmtest;

namespace {

QStringList traceOf(const QByteArray &text, const QStringList &prefixes = {}, bool *parsed = nullptr)
{
    VXMParserC parser;
    EXPECT_TRUE(parser.setData(vxmArchive(text)));
    RecordingObserver observer;
    const bool ok = parser.parse(&observer);
    if (parsed)
        *parsed = ok;
    return prefixes.isEmpty() ? observer.calls : observer.only(prefixes);
}

// Counts triangles instead of writing them down.
class TriangleCountingObserver : public RecordingObserver
{
public:
    void addTriangle(const vectorC3d &, const vectorC3d &, const vectorC3d &, const PColor *) override { ++triangles; }
    int triangles = 0;
};

const char *const Triangle = "PL{0 0 0 1 0 0 0 1 0} FL3{0 1 2}";
const char *const TriangleCall = "tri (0,0,0) (1,0,0) (0,1,0)";

} // namespace

TEST(VxmParser, ReportsAPartBlockInTheFixedOrder)
{
    const QByteArray text = "P{N{\"Platte\"} C{255 0 0 255} MID{\"m%20x\"} U{\"2\"} CA{\"k\" \"v%20w\"} "
                            "PL{0 0 0 1 0 0 0 1 0} FL3{0 1 2} LLF{0 1} THRL{1 0 0 0 0 0 2 4} "
                            "LABELS{1 2 3 0 1 default \"a\" \"b\"}}";
    bool parsed = false;
    const QStringList calls = traceOf(text, {}, &parsed);
    EXPECT_TRUE(parsed);
    EXPECT_EQ(calls, QStringList({
                         "begin",
                         "attr k=v w",
                         TriangleCall,
                         "label (1,2,3) [] {default=a} {default=b}",
                         "thread [-1 0 0 0 1 0 0 0 1 0 0 0] len 2 d 4 4 kind 1 offsets 0 2 pitch 1 radii 2 2",
                         "name Platte",
                         "id m x",
                         "unit 2",
                         "color rgba(1,0,0,1)",
                         "edges [0 1] points [(0,0,0) (1,0,0) (0,1,0)]",
                         "end",
                     }));
}

TEST(VxmParser, ReadsTokensAndKeysByTheFormatsRules)
{
    struct Case {
        const char *what;
        QByteArray text;
        QStringList prefixes;
        QStringList expected;
    };
    const QList<Case> cases = {
        {"a blank before the brace makes no part", QByteArray("P {N{\"x\"} ") + Triangle + "}", {}, {}},
        {"stray tokens and braces at the top level are skipped", "}} foo X{1 2} P{N{\"a\"}} }", {"name"},
         {"name a"}},
        {"two blanks make an empty value 0; an incomplete triple is dropped", "P{PL{1  2 3 4}}", {"edges"},
         {"edges [] points [(1,0,2)]"}},
        {"a blank after the brace is an empty value too", "P{PL{ 5 6 7 8 9}}", {"edges"},
         {"edges [] points [(0,5,6) (7,8,9)]"}},
        {"a separator before the closing brace is harmless", "P{PL{0 0 0 1 0 0 0 1 0 } FL3{0 1 2 }}", {"tri"},
         {TriangleCall}},
        {"a closing brace ends the token before it", "P{PL{0 0 0 1 0 0 0 1 0}FL3{0 1 2}}", {"tri"}, {TriangleCall}},
        {"numbers: exponent, plus sign and carriage return read; words, hex and nan read 0",
         "P{PL{1e2 abc +3\r 0x10 nan 2}}", {"edges"}, {"edges [] points [(100,0,3) (0,0,2)]"}},
        {"a coordinate beyond single precision reads 0", "P{PL{1e300 1 2}}", {"edges"},
         {"edges [] points [(0,1,2)]"}},
        {"carriage return and tab belong to a token", "P{N{\"a\tb\r\"}}", {"name"}, {"name a\tb\r"}},
        {"0xFF at the top level ends the model", "P{N{\"a\"}}\xffP{N{\"b\"}}", {"name"}, {"name a"}},
        {"0xFF in a block drops the token it ends", "P{PL{1 2\xff" "3 4 5 6}}", {"edges"},
         {"edges [] points [(1,3,4)]"}},
        {"quotes go from texts, only MID, CA and labels are unescaped",
         "P{N{\"\"Teil%20A\"\"} MID{\"%C3%A4x\"}} P{MID{\"%C3%A4%u00e4\"}}", {"name", "id"},
         {"name Teil%20A", "id \u00e4x", "name ", "id \u00c3\u00a4\u00e4"}},
        {"a part without keys has the defaults", "P{}", {},
         {"begin", "name ", "id ", "unit 1", "color rgba(0,0,0,0)", "edges [] points []", "end"}},
        {"a quoted unit factor", "P{U{\"25.4\"}}", {"unit"}, {"unit 25.4"}},
        {"a colour list that closes early keeps what it gave", "P{C{255 0} N{\"b\"}}", {"name", "color"},
         {"name b", "color rgba(1,0,0,0)"}},
        {"an extra separator in a single-value key closes the part block",
         "P{N{\"a\"  } C{255 0 0 255}}", {"name", "color", "end"}, {"name a", "color rgba(0,0,0,0)", "end"}},
        {"unknown keys are skipped with what they hold", "P{NL{0 0 1} X{a{b} c} NL3{1} LLR{2} N{\"n\"}}", {"name"},
         {"name n"}},
        {"triangle numbers count the valid triples only",
         "P{PL{0 0 0 1 0 0 0 1 0} COLS{-16777216 -65536} CF{1 1 0 0} FL3{0 1 2 0 1 9 0 2 1}}", {"tri"},
         {"tri (0,0,0) (1,0,0) (0,1,0) rgba(0,0,0,1)", "tri (0,0,0) (0,1,0) (1,0,0) rgba(1,0,0,1)"}},
        {"a later colour pair replaces the earlier; unsigned colour words count too",
         "P{PL{0 0 0 1 0 0 0 1 0} COLS{-65536 4278255360} CF{0 0 0 1} FL3{0 1 2}}", {"tri"},
         {"tri (0,0,0) (1,0,0) (0,1,0) rgba(0,1,0,1)"}},
        {"colours after FL3 and colour indices outside COLS give none",
         "P{PL{0 0 0 1 0 0 0 1 0} COLS{-65536} CF{0 5} FL3{0 1 2} CF{0 0}}", {"tri"}, {TriangleCall}},
        {"with THRLEXT only its thread lines are reported",
         "P{THRL{0 0 0 0 1 0 0 2} THRLEXT{1 0 0 0 0 0 3 8 1.25 3.3 4}}", {"thread"},
         {"thread [-1 0 0 0 1 0 0 0 1 0 0 0] len 3 d 8 8 kind 1 offsets 0 3 pitch 1.25 radii 3.3 4"}},
        {"a thread line of length 0 keeps its null axis", "P{THRL{0 1 2 3 1 2 3 6 9}}", {"thread"},
         {"thread [0 0 0 0 0 0 0 0 0 1 2 3] len 0 d 6 6 kind 0 offsets 0 0 pitch 1 radii 3 3"}},
        {"label texts add up over the labels of one key",
         "P{LABELS{1 2 3 1 4 5 6 2 default \"A%20a\" \"B\" en \"C\" \"D\" 7 8 9 0 1 de \"E\" \"F\" 1 1 1 5}}",
         {"label"},
         {"label (1,2,3) [(4,5,6)] {default=A a,en=C} {default=B,en=D}",
          "label (7,8,9) [] {de=E,default=A a,en=C} {de=F,default=B,en=D}"}},
        {"attributes come in pairs", "P{CA{\"Tooltip\" \"Hallo%20Welt\" \"rest\"}}", {"attr"},
         {"attr Tooltip=Hallo Welt"}},
        {"feature edges are read as floats and truncated", "P{LLF{0 1.9 -2 2}}", {"edges"},
         {"edges [0 1 -2 2] points []"}},
        {"an instance needs ME; every ME gives one with the last M",
         "S{M{1 1 0 0 0 1 0 0 0 1 5 6 7}} S{N{\"x\"} M{2 0 1 0 -1 0 0 0 0 1 1 2 3 99} "
         "ME{9 1 0 0 0 1 0 0 0 1 0 0 4} ME{9 1 0 0 0 1 0 0 0 1 0 0 8}}",
         {"inst"},
         {"inst 2 [0 1 0 -1 0 0 0 0 1 1 2 3] [1 0 0 0 1 0 0 0 1 0 0 4]",
          "inst 2 [0 1 0 -1 0 0 0 0 1 1 2 3] [1 0 0 0 1 0 0 0 1 0 0 8]"}},
        {"an instance before its part is reported where it stands",
         "S{M{0 1 0 0 0 1 0 0 0 1 0 0 0} ME{0 1 0 0 0 1 0 0 0 1 0 0 0}} P{}", {"inst", "begin"},
         {"inst 0 [1 0 0 0 1 0 0 0 1 0 0 0] [1 0 0 0 1 0 0 0 1 0 0 0]", "begin"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        bool parsed = false;
        EXPECT_EQ(traceOf(c.text, c.prefixes, &parsed), c.expected);
        EXPECT_TRUE(parsed);
    }
}

TEST(VxmParser, DataEndingInsideABlockFailsAndKeepsWhatCameBefore)
{
    struct Case {
        const char *what;
        QByteArray text;
        QStringList expected;
        const char *error;
    };
    const QList<Case> cases = {
        {"inside a part's key", QByteArray("P{") + Triangle + " LLF{0 1",
         {"begin", TriangleCall, "name ", "id ", "unit 1", "color rgba(0,0,0,0)", "end"}, "part block"},
        {"inside a fixed key", "P{N{\"a\"", {"begin", "name ", "id ", "unit 1", "color rgba(0,0,0,0)", "end"},
         "part block"},
        {"after the last key of a part", QByteArray("P{") + Triangle,
         {"begin", TriangleCall, "name ", "id ", "unit 1", "color rgba(0,0,0,0)", "end"}, "part block"},
        {"inside an instance block, after a part", "P{} S{M{0 1 0 0 0 1 0 0 0 1 0 0 0} ME{0 1 0",
         {"begin", "name ", "id ", "unit 1", "color rgba(0,0,0,0)", "edges [] points []", "end"},
         "instance block"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        VXMParserC parser;
        ASSERT_TRUE(parser.setData(vxmArchive(c.text)));
        RecordingObserver observer;
        EXPECT_FALSE(parser.parse(&observer));
        EXPECT_EQ(observer.calls, c.expected);
        EXPECT_TRUE(parser.errorString().contains(QLatin1String(c.error))) << parser.errorString().toStdString();
        EXPECT_FALSE(parser.limitExceeded());
    }
}

TEST(VxmParser, ParsesAgainFromTheStartIntoAnyReceiver)
{
    VXMParserC parser;
    ASSERT_TRUE(parser.setData(vxmArchive(QByteArray("P{") + Triangle + "}")));
    EXPECT_FALSE(parser.parse(nullptr));
    RecordingObserver first;
    RecordingObserver second;
    EXPECT_TRUE(parser.parse(&first));
    EXPECT_TRUE(parser.parse(&second));
    EXPECT_EQ(first.calls, second.calls);
    EXPECT_TRUE(first.calls.contains(TriangleCall));
}

TEST(VxmParser, FirstPartOnly)
{
    const QByteArray instance = "S{M{0 1 0 0 0 1 0 0 0 1 0 0 0} ME{0 1 0 0 0 1 0 0 0 1 0 0 0}}";
    VXMParserC parser;
    ASSERT_TRUE(parser.setData(vxmArchive(instance + " P{N{\"a\"}} " + instance + " P{N{\"b\"}}")));
    RecordingObserver observer;
    EXPECT_TRUE(parser.parseFirstPart(&observer));
    EXPECT_EQ(observer.only({"name", "inst", "begin"}), QStringList({"begin", "name a"}));

    ASSERT_TRUE(parser.setData(vxmArchive(instance)));
    RecordingObserver empty;
    EXPECT_TRUE(parser.parseFirstPart(&empty));
    EXPECT_TRUE(empty.calls.isEmpty());
}

TEST(VxmParser, TriangleLimitStopsThePartAfterTheCrossingTriangle)
{
    const int limit = StlReaderSettingsC().maxTriangleCount;
    if (limit <= 0 || limit > 2000000)
        GTEST_SKIP() << "the setup configures a triangle limit of " << limit;
    auto model = [](int triangles) {
        QByteArray text = "P{PL{0 0 0 1 0 0 0 1 0} FL3{";
        text += QByteArray("0 1 2 ").repeated(triangles);
        return text + "} N{\"nach\"}} P{N{\"zweiter\"}}";
    };

    VXMParserC parser;
    ASSERT_TRUE(parser.setData(vxmArchive(model(limit), 0)));
    VXMParserCountObserverC atLimit;
    EXPECT_TRUE(parser.parse(&atLimit));
    EXPECT_FALSE(parser.limitExceeded());
    EXPECT_EQ(atLimit.partTriangleCounts, QList<int>({limit, 0}));

    ASSERT_TRUE(parser.setData(vxmArchive(model(limit + 1), 0)));
    ShownMessages catcher;
    TriangleCountingObserver overLimit;
    EXPECT_FALSE(parser.parse(&overLimit));
    EXPECT_TRUE(parser.limitExceeded());
    EXPECT_EQ(overLimit.triangles, limit + 1);
    // The block ends at once: its later keys and the next part are not read,
    // the part is still closed, without feature edges.
    EXPECT_EQ(overLimit.calls.mid(overLimit.calls.size() - 5),
              QStringList({"name ", "id ", "unit 1", "color rgba(0,0,0,0)", "end"}));
    EXPECT_EQ(overLimit.calls.count(QStringLiteral("begin")), 1);
    ASSERT_EQ(catcher.texts.size(), 1);
    EXPECT_TRUE(catcher.texts.first().contains(QString::number(limit)));
    EXPECT_TRUE(parser.errorString().contains(QStringLiteral("Only files with up to %1 triangles").arg(limit)));

    parser.setApplyTriangleLimit(false);
    VXMParserCountObserverC unlimited;
    EXPECT_TRUE(parser.parse(&unlimited));
    EXPECT_FALSE(parser.limitExceeded());
    EXPECT_EQ(unlimited.partTriangleCounts, QList<int>({limit + 1, 0}));
}

TEST(VxmParser, LoadsTheFirstEntryOfAnArchiveOrFailsClearly)
{
    const QByteArray text = QByteArray("P{N{\"erster\"} ") + Triangle + "}";
    const QByteArray good = vxmArchive(text);

    ziptest::Archive empty;
    ziptest::Archive badCrc;
    badCrc.entries.append(ziptest::Entry("model.txt", text, 8));
    badCrc.entries.first().crc = 1234;
    ziptest::Archive badMethod;
    badMethod.entries.append(ziptest::Entry("model.txt", text, 99));
    ziptest::Archive shortEntry;
    shortEntry.entries.append(ziptest::Entry("model.txt", text, 0));
    shortEntry.entries.first().uncompressedSize = text.size() + 100;
    shortEntry.entries.first().compressedSize = text.size() + 100;
    QByteArray brokenDeflate = good;
    // Damage the deflated data after the 30-byte local header and the name.
    for (int i = 40; i < 60; ++i)
        brokenDeflate[i] = char(0xFF);

    struct Case {
        const char *what;
        QByteArray bytes;
        bool loads;
    };
    const QList<Case> cases = {
        {"deflated", good, true},
        {"stored", vxmArchive(text, 0), true},
        {"only the first entry counts", vxmArchive(text, 8, {"P{N{\"zweiter\"}}"}), true},
        {"no zip archive", text, false},
        {"no bytes", QByteArray(), false},
        {"an archive without entries", empty.build(), false},
        {"an archive cut short", good.left(good.size() / 2), false},
        {"a checksum that differs", badCrc.build(), false},
        {"an unknown compression method", badMethod.build(), false},
        {"an entry shorter than it says", shortEntry.build(), false},
        {"damaged deflate data", brokenDeflate, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        VXMParserC parser;
        // A failed load also drops what an earlier one left.
        ASSERT_TRUE(parser.setData(good));
        EXPECT_EQ(parser.setData(c.bytes), c.loads);
        EXPECT_EQ(parser.errorString().isEmpty(), c.loads) << parser.errorString().toStdString();
        RecordingObserver observer;
        EXPECT_TRUE(parser.parse(&observer));
        if (c.loads) {
            EXPECT_EQ(parser.tokenText(), text);
            EXPECT_EQ(observer.only({"name"}), QStringList({"name erster"}));
        } else {
            EXPECT_TRUE(parser.tokenText().isEmpty());
            EXPECT_TRUE(observer.calls.isEmpty());
        }
    }
}

TEST(VxmParser, LoadsFilesThroughTheFileSystem)
{
    struct Case {
        const char *file;
        bool loads;
        const char *error;
    };
    const QList<Case> cases = {
        {"vxm_two_parts.vxm", true, ""},
        {"vxm_truncated.vxm", false, "not a zip archive"},
        {"vxm_not_a_zip.vxm", false, "not a zip archive"},
        {"vxm_missing.vxm", false, "cannot be opened"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = meshtest::dataPath(c.file);
        VXMParserC parser;
        EXPECT_EQ(parser.setFile(path), c.loads);
        EXPECT_EQ(parser.sourcePath(), path);
        EXPECT_TRUE(parser.errorString().contains(QLatin1String(c.error))) << parser.errorString().toStdString();
        if (!c.loads) {
            EXPECT_TRUE(parser.errorString().contains(path));
        }
    }

    VXMParserC parser;
    ASSERT_TRUE(parser.setFile(meshtest::dataPath("vxm_two_parts.vxm")));
    RecordingObserver observer;
    EXPECT_TRUE(parser.parse(&observer));
    EXPECT_EQ(observer.only({"name", "id", "unit", "color", "inst"}),
              QStringList({"name Wuerfel", "id W\u00fcrfel", "unit 1", "color rgba(1,0,0,1)", "name Keil", "id keil",
                           "unit 25.4", "color rgba(0,0,1,0.5019608)",
                           "inst 0 [1 0 0 0 1 0 0 0 1 0 0 0] [1 0 0 0 1 0 0 0 1 0 0 5]",
                           "inst 0 [0 1 0 -1 0 0 0 0 1 10 0 0] [0 1 0 -1 0 0 0 0 1 10 0 5]",
                           "inst 1 [1 0 0 0 1 0 0 0 1 0 20 0] [1 0 0 0 1 0 0 0 1 0 20 5]"}));
    EXPECT_EQ(observer.only({"tri"}).size(), 24);
    // After setData the parser has no path: messages name none.
    ASSERT_TRUE(parser.setData(vxmArchive("P{}")));
    EXPECT_TRUE(parser.sourcePath().isEmpty());
}

TEST(VxmParser, CountsTheTrianglesOfAModelAsPlaced)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray place = " 1 0 0 0 1 0 0 0 1 0 0 0";
    const QByteArray instance0 = "S{M{0" + place + "} ME{0" + place + "}}";
    const QByteArray instance1 = "S{M{1" + place + "} ME{0" + place + "}}";
    const QByteArray instance7 = "S{M{7" + place + "} ME{0" + place + "}}";
    const QByteArray twoTriangles = "P{PL{0 0 0 1 0 0 0 1 0} FL3{0 1 2 0 2 1}}";
    struct Case {
        const char *what;
        QByteArray text;
        int triangles;
    };
    const QList<Case> cases = {
        {"one part placed three times", twoTriangles + instance0 + instance0 + instance0, 6},
        {"parts without an instance do not count", twoTriangles + twoTriangles + instance1, 2},
        {"instances before their part count", instance0 + instance0 + twoTriangles, 4},
        {"an instance of a part the model lacks counts 0", twoTriangles + instance7 + instance0, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("model.vxm"));
        ASSERT_TRUE(ziptest::writeBytes(path, vxmArchive(c.text)));
        bool ok = false;
        EXPECT_EQ(countVxmTriangles(path, &ok), c.triangles);
        EXPECT_TRUE(ok);
    }

    bool ok = false;
    EXPECT_EQ(countVxmTriangles(meshtest::dataPath("vxm_two_parts.vxm"), &ok), 36);
    EXPECT_TRUE(ok);
    ok = true;
    EXPECT_EQ(countVxmTriangles(meshtest::dataPath("vxm_not_a_zip.vxm"), &ok), 0);
    EXPECT_FALSE(ok);
    ok = true;
    const QString truncatedText = dir.filePath(QStringLiteral("truncated.vxm"));
    ASSERT_TRUE(ziptest::writeBytes(truncatedText, vxmArchive(twoTriangles + "S{M{0 1")));
    EXPECT_EQ(countVxmTriangles(truncatedText, &ok), 0);
    EXPECT_FALSE(ok);
}

// Every prefix and many random damages of a real model: the parse always
// ends, and every part it begins it also ends.
TEST(VxmParser, DamagedTokenTextNeverHangsOrBreaksThePartBrackets)
{
    VXMParserC source;
    ASSERT_TRUE(source.setFile(meshtest::dataPath("vxm_two_parts.vxm")));
    const QByteArray text = source.tokenText();
    ASSERT_FALSE(text.isEmpty());

    auto check = [](const QByteArray &damaged) {
        VXMParserC parser;
        parser.setApplyTriangleLimit(false);
        ASSERT_TRUE(parser.setData(vxmArchive(damaged, 0)));
        TriangleCountingObserver observer;
        parser.parse(&observer);
        EXPECT_EQ(observer.calls.count(QStringLiteral("begin")), observer.calls.count(QStringLiteral("end")));
    };
    for (qsizetype n = 0; n <= text.size(); ++n)
        check(text.left(n));

    QRandomGenerator random(20240611);
    const QByteArray alphabet("{}{} \n\xff\"0123456789-.ePSMNFL");
    for (int round = 0; round < 300; ++round) {
        QByteArray damaged = text;
        const int changes = 1 + random.bounded(8);
        for (int k = 0; k < changes; ++k)
            damaged[random.bounded(int(damaged.size()))] = alphabet.at(random.bounded(int(alphabet.size())));
        check(damaged);
    }
}
