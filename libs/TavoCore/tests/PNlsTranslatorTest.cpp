#include "TavoCore/translate/PNlsTranslator.h"

#include "nlsTestUtil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
const QString kDataDir = QStringLiteral(NPO_TEST_DATA);
} // namespace

TEST(PNlsTranslator, ReadsPairsLineByLine)
{
    PNlsTranslator t(QStringLiteral("m"), QStringLiteral("french"), nullptr, false);
    ASSERT_TRUE(t.load(kDataDir + QStringLiteral("/nls_pairs.nls")));

    struct Case {
        const char16_t *source;
        const char16_t *translation;
    };
    const Case cases[] = {
        { u"Datei", u"File (later)" },        // the later pair wins
        { u"\u00d6ffnen", u"Ouvrir \u00e9" }, // source Latin-1, translation in the system code page
        { u"eins", u"zwei" },                 // a last unquoted field needs a separator after it
        { u"Raute", u"Hash" },                // '#' starts no comment
        { u"Zeile\nneu", u"Line\nnew" },
        { u"ABC", u"x\\yq" },
        { u"Zitat", u"He said \"hi\"" },
        { u"Zitat2", u"He said \"hi\"" },
        { u"esc\\", u" " },                   // a backslash does not keep the quote from closing
        { u"Crlf", u"Windows" },
    };
    for (const Case &c : cases) {
        bool found = false;
        EXPECT_EQ(t.translateString(QString::fromUtf16(c.source), &found), QString::fromUtf16(c.translation))
            << QString::fromUtf16(c.source).toStdString();
        EXPECT_TRUE(found);
    }
    // Skipped lines: two words without a trailing blank, three fields, the
    // truncated last line.
    for (const char *skipped : { "one", "a", "Offen" }) {
        bool found = true;
        EXPECT_EQ(t.translateString(QLatin1String(skipped), &found), QLatin1String(skipped));
        EXPECT_FALSE(found) << skipped;
    }
    EXPECT_EQ(t.count(), 11);
}

TEST(PNlsTranslator, LookupHonoursTheEncodingOfTheKey)
{
    PNlsTranslator t(QStringLiteral("m"), QStringLiteral("french"), nullptr, false);
    ASSERT_TRUE(t.load(kDataDir + QStringLiteral("/nls_pairs.nls")));
    const QString source = QStringLiteral("Öffnen");
    const QByteArray utf8 = source.toUtf8();
    const QByteArray latin1 = source.toLatin1();
    EXPECT_EQ(t.translate(nullptr, utf8.constData(), nullptr, 1, -1), QStringLiteral("Ouvrir é"));
    EXPECT_EQ(t.translate(nullptr, latin1.constData(), nullptr, 0, -1), QStringLiteral("Ouvrir é"));
    EXPECT_TRUE(t.translate(nullptr, latin1.constData(), nullptr, 1, -1).isEmpty());
    EXPECT_TRUE(t.translate(nullptr, utf8.constData(), nullptr, 0, -1).isEmpty());
    // Context and disambiguation play no part; Qt's own lookup is UTF-8.
    EXPECT_EQ(t.translate("Any", "Datei", "comment", 1, 3), QStringLiteral("File (later)"));
    EXPECT_EQ(static_cast<QTranslator &>(t).translate("Ctx", utf8.constData()), QStringLiteral("Ouvrir é"));
}

TEST(PNlsTranslator, UnicodeFilesAndBadFiles)
{
    PNlsTranslator utf16(QStringLiteral("m"), QStringLiteral("czech"), nullptr, false);
    ASSERT_TRUE(utf16.load(kDataDir + QStringLiteral("/nls_utf16.nls")));
    // Read as UTF-16; the translation is not decoded a second time.
    EXPECT_EQ(utf16.translateString(QStringLiteral("Größe")), QStringLiteral("Size ü"));
    EXPECT_EQ(utf16.translateString(QStringLiteral("Datei")), QStringLiteral("Soubor"));

    QTemporaryDir dir;
    // A UTF-16 file cut in the middle of a character and of a line.
    QByteArray cut = nlsTestFileBytes(kDataDir + QStringLiteral("/nls_utf16.nls"));
    cut.chop(9);
    const QString cutPath = dir.filePath(QStringLiteral("cut.nls"));
    nlsTestWriteFile(cutPath, cut);
    PNlsTranslator truncated(QStringLiteral("m"), QStringLiteral("czech"), nullptr, false);
    ASSERT_TRUE(truncated.load(cutPath));
    EXPECT_EQ(truncated.count(), 1);
    EXPECT_EQ(truncated.translateString(QStringLiteral("Größe")), QStringLiteral("Size ü"));

    // Binary garbage gives no pairs and no crash.
    QByteArray garbage;
    for (int i = 0; i < 4096; ++i)
        garbage += char((i * 7919) & 0xFF);
    const QString garbagePath = dir.filePath(QStringLiteral("garbage.nls"));
    nlsTestWriteFile(garbagePath, garbage);
    PNlsTranslator junk(QStringLiteral("m"), QStringLiteral("czech"), nullptr, false);
    junk.load(garbagePath);
    EXPECT_EQ(junk.translateString(QStringLiteral("Datei")), QStringLiteral("Datei"));

    // A missing file leaves the table as it was.
    EXPECT_FALSE(utf16.load(dir.filePath(QStringLiteral("missing.nls"))));
    EXPECT_EQ(utf16.count(), 2);
}

TEST(PNlsTranslator, EscapeDecoding)
{
    struct Case {
        const char *text;
        const char16_t *decoded;
        int size;
    };
    const Case cases[] = {
        { "a\\nb", u"a\nb", 3 },   { "\\65", u"A", 1 },      { "\\\\", u"\\", 1 },
        { "\\q", u"q", 1 },        { "\\0", u"\0", 1 },      { "x\\", u"x\\", 2 },
        { "\\a\\r\\t\\b\\f", u"\a\r\t\b\f", 5 },           { "\\65601", u"A", 1 }, // low 16 bits
        { "\\\"", u"\"", 1 },      { "\\0123x", u"{x", 2 },
    };
    for (const Case &c : cases)
        EXPECT_EQ(decodeNlsEscapes(QLatin1String(c.text)), QStringView(c.decoded, c.size).toString()) << c.text;
    EXPECT_EQ(decodeNlsEscapes(QStringLiteral("a\\0b"), true), QStringLiteral("ab"));
}

TEST(PNlsTranslatorBase, CompiledFileWithContextFallback)
{
    QTemporaryDir dir;
    const QString qm = dir.filePath(QStringLiteral("ctx_fr.qm"));
    if (!nlsTestCompile(qm, QStringLiteral("fr"),
                        { { QString(), QStringLiteral("Datei"), QStringLiteral("Fichier") },
                          { QStringLiteral("Dialog"), QStringLiteral("Abbrechen"), QStringLiteral("Annuler") },
                          { QString(), QStringLiteral("Größe"), QStringLiteral("Taille") } }))
        GTEST_SKIP() << "lrelease is not available";

    PNlsTranslatorBase t(QStringLiteral("ctx"), QStringLiteral("french"), nullptr, false);
    ASSERT_TRUE(t.load(qm));
    EXPECT_EQ(t.translate("Dialog", "Abbrechen", nullptr, 1, -1), QStringLiteral("Annuler"));
    // A context the file lacks falls back to the context-free entry.
    EXPECT_EQ(t.translate("Elsewhere", "Datei", nullptr, 1, -1), QStringLiteral("Fichier"));
    EXPECT_TRUE(t.translate("Elsewhere", "Abbrechen", nullptr, 1, -1).isEmpty());
    // Latin-1 callers reach the same entries.
    const QByteArray latin1 = QStringLiteral("Größe").toLatin1();
    EXPECT_EQ(t.translate(nullptr, latin1.constData(), nullptr, 0, -1), QStringLiteral("Taille"));
    bool found = false;
    EXPECT_EQ(t.translateString(QStringLiteral("Größe"), &found), QStringLiteral("Taille"));
    EXPECT_TRUE(found);
    EXPECT_EQ(t.translateString(QStringLiteral("Unbekannt"), &found), QStringLiteral("Unbekannt"));
    EXPECT_FALSE(found);

    PNlsTranslatorBase missing(QStringLiteral("ctx"), QStringLiteral("french"), nullptr, false);
    EXPECT_FALSE(missing.load(dir.filePath(QStringLiteral("none.qm"))));
    EXPECT_TRUE(missing.translate(nullptr, "Datei", nullptr, 1, -1).isEmpty());
    // A corrupt compiled file is refused the same way.
    const QString corrupt = dir.filePath(QStringLiteral("corrupt.qm"));
    nlsTestWriteFile(corrupt, nlsTestFileBytes(qm).left(40));
    PNlsTranslatorBase broken(QStringLiteral("ctx"), QStringLiteral("french"), nullptr, false);
    broken.load(corrupt);
    EXPECT_TRUE(broken.translate(nullptr, "Datei", nullptr, 1, -1).isEmpty());
}
