// Reading and writing configuration text.

#include "TavoCore/qt/PConfig.h"
#include "TavoCore/qt/PConfigTextFormat.h"

#include "PConfigTestUtil.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextCodec>

#include <gtest/gtest.h>

using namespace PConfigTest;

namespace {

QByteArray fixture(const char *name)
{
    return readBytes(QStringLiteral(NPO_TEST_DATA "/config/") + QLatin1String(name));
}

} // namespace

TEST(PConfigTextFormat, SampleFileRoundTrip)
{
    PRefPtr<PConfig> config = fromBytes(fixture("sample.cfg"));
    const QByteArray expected = fixture("sample.expected.cfg");
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(toBytes(config), Utf8Mark + expected);
    // Writing what was written changes nothing more.
    EXPECT_EQ(toBytes(fromBytes(expected)), Utf8Mark + expected);

    EXPECT_EQ(config->blocks(), (QStringList{"<default>", "General", "Layout", "Fixed", "Tail"}));
    EXPECT_EQ(config->value("version", "<default>")->toInt(), 3);
    EXPECT_EQ(config->value("name", "general")->toString(), "Main = Server");
    EXPECT_EQ(config->items("General"), (QStringList{"Port", "Name"}));
    EXPECT_EQ(config->getBlock("General")->findItem("Old")->flags(), PConfigItem::CommentedOut);
    EXPECT_EQ(config->getBlock("General")->findItem("Timeout")->flags(), PConfigItem::Inactive);
    EXPECT_EQ(config->getItem("Port", "General")->comment(), "# the port\n");
    EXPECT_EQ(config->getBlock("Layout")->flags(), PConfigBlock::HeaderOnly);
    EXPECT_EQ(config->getBlock("Fixed")->flags(), PConfigBlock::Fixed);
    EXPECT_EQ(config->getItem("mode", "Fixed")->flags(), PConfigItem::Override);
    EXPECT_EQ(config->getItem("locked", "Fixed")->flags(), PConfigItem::Fixed);
    EXPECT_EQ(config->getItem("k", "Tail")->flags(), PConfigItem::Plain);
    EXPECT_EQ(config->trailingComment(), "; end of file\n");
    EXPECT_FALSE(config->isModified());
    EXPECT_EQ(config->detectedCharSet(), "ISO-8859-1");
}

TEST(PConfigTextFormat, LineKinds)
{
    const struct {
        const char *input;
        const char *output;
    } cases[] = {
        {"a=1", "a=1\n"},
        {"a=1\r\nb = 2 \r\n", "a=1\nb=2\n"},
        {"[x]\n#-y=2\n", "[x]\n#-y=2\n"},
        {"#:INACTIVE;[z]\nk=1\n", "[z]\nk=1\n"},
        {"#-[z]\n", "#-[z]\n"},
        {"#- word\n", "word\n"},
        {"  [x]\nk=1\n", "[x]\nk=1\n"},
        {"[x] tail\nk=\nv=a=b\n", "[x]\nk=\nv=a=b\n"},
        {"=first\nk=1\n", "k=1\n"},
        {"  ;x=1\n", ";x=1\n"},
        {"[x\nk=1\n", "[x\nk=1\n"},
        {"#!\nk=1\n=\n", "k=1\n"},
        {"[a]\nx=1\n[b]\ny=2\n", "[a]\nx=1\n\n[b]\ny=2\n"},
        {"\n[a]\n\n\n[b]\n", "[a]\n\n\n[b]\n"},
        {"[a]\nk=1\n[a]\nj=2\n[A]\nk=3\n", "[a]\nk=3\nj=2\n"},
        {"#~\n[a]\n=\n", "[a]\n"},
        {"# one\n#! two\n[b]\n", "#!one\n#  two\n[b]\n"},
        {"[b]\n#! keep\n#= not this\nk=1\n", "[b]\n#! keep\n#  not this\nk=1\n"},
        {"[b]\n# why\n#:INACTIVE;k=1\n", "[b]\n# why\n#:INACTIVE;k=1\n"},
        {"[<default>]\nk=1\n", "k=1\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(toText(fromBytes(c.input)), QByteArray(c.output)) << c.input;
}

TEST(PConfigTextFormat, DefaultBlockIsWrittenFirstWithoutHeader)
{
    PRefPtr<PConfig> config = fromBytes("[a]\nx=1\n");
    config->value("top", PConfig::DefaultBlockName)->setValue("1");
    config->getBlock("<default>")->setComment("# never written\n");
    EXPECT_EQ(toText(config), "top=1\n\n[a]\nx=1\n");
}

TEST(PConfigTextFormat, MultipleValues)
{
    PRefPtr<PConfig> multi = PConfig::create(true);
    multi->setMultiValue(true);
    parseBytes(multi, "[b]\nk=1\nk=2\n");
    PRefPtr<PConfigItem> item = multi->getItem("k", "b");
    ASSERT_EQ(item->valueCount(), 2);
    EXPECT_EQ(item->value(1)->toString(), "2");
    EXPECT_EQ(toText(multi), "[b]\nk=1\nk=2\n");

    PRefPtr<PConfig> single = fromBytes("[b]\nk=1\nk=2\n");
    EXPECT_EQ(single->getItem("k", "b")->valueCount(), 1);
    EXPECT_EQ(toText(single), "[b]\nk=2\n");
}

namespace {

// The active values of the key, in order.
QStringList activeValues(const PRefPtr<PConfig> &config, const char *key, const char *block)
{
    QStringList values;
    if (const PRefPtr<PConfigItem> item = config->getItem(key, block))
        for (int i = 0; i < item->valueCount(); ++i)
            values << item->value(i)->toString();
    return values;
}

} // namespace

// Commented-out and inactive lines of a key that has several values are kept
// and written back, and none of them becomes a value.
TEST(PConfigTextFormat, InactiveLinesOfAMultiValueKeyStayInactive)
{
    const struct {
        const char *text;
        QStringList active;
        const char *written; // null: the text itself
    } cases[] = {
        // The values of a key are written together, at the place of its first.
        {"[b]\nk=1\n#-k=2\nk=3\n", {"1", "3"}, "[b]\nk=1\nk=3\n#-k=2\n"},
        {"[b]\n#-k=0\nk=1\nk=2\n", {"1", "2"}, nullptr},
        {"[b]\nk=1\n#:INACTIVE;k=2\n", {"1"}, nullptr},
        {"[b]\n#:INACTIVE;k=1\n#-k=2\nj=3\n", {}, nullptr},
        {"[b]\n#-k=1\nj=0\n#-k=2\nk=3\n#-k=4\n", {"3"}, nullptr},
        {"[b]\nk=1\n# why\n#-K=2\n", {"1"}, nullptr},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("multi.cfg");
    for (const auto &c : cases) {
        const QByteArray written(c.written ? c.written : c.text);
        ASSERT_TRUE(writeBytes(path, c.text));
        PRefPtr<PConfig> config = PConfig::create(true);
        config->setMultiValue(true);
        ASSERT_EQ(config->load(path), 1);
        EXPECT_EQ(activeValues(config, "k", "b"), c.active) << c.text;
        EXPECT_EQ(toText(config), written) << c.text;
        // Reading the file again meets the same lines and adds no entries.
        EXPECT_EQ(config->reloadKeepingChanges(), 1) << c.text;
        EXPECT_EQ(activeValues(config, "k", "b"), c.active) << c.text;
        EXPECT_EQ(toText(config), written) << c.text;
    }
}

// An inactive item that holds several values keeps every line inactive.
TEST(PConfigTextFormat, EveryLineOfAnInactiveItemCarriesItsMarker)
{
    for (const int flags : {int(PConfigItem::CommentedOut), int(PConfigItem::Inactive)}) {
        PRefPtr<PConfig> config = PConfig::create(true);
        config->setMultiValue(true);
        const PRefPtr<PConfigItem> item = config->addBlock("b")->addItem("k", "1", flags);
        item->addValue()->setValue("2");
        const QByteArray text = toText(config);
        const PRefPtr<PConfig> again = PConfig::create(true);
        again->setMultiValue(true);
        parseBytes(again, text);
        EXPECT_EQ(activeValues(again, "k", "b"), QStringList()) << text.constData();
        EXPECT_EQ(toText(again), text);
    }
}

TEST(PConfigTextFormat, UpdateKeepsValuesChangedInMemory)
{
    PRefPtr<PConfig> config = fromBytes("[b]\n# old\nk=1\nj=1\n");
    config->value("k", "b")->setValue("mine");
    parseBytes(config, "[b]\n# new\nk=2\nj=2\n", true);
    EXPECT_EQ(config->value("k", "b")->toString(), "mine");
    EXPECT_EQ(config->getItem("k", "b")->comment(), "# new\n");
    EXPECT_EQ(config->value("j", "b")->toString(), "2");
    EXPECT_TRUE(config->getItem("k", "b")->value()->isModified());
    EXPECT_FALSE(config->getItem("j", "b")->value()->isModified());

    // Without update the text wins, and an empty value falls back to the default.
    config->registerItem(1, "j", "b", "registered");
    parseBytes(config, "[b]\nk=3\nj=\n");
    EXPECT_EQ(config->value("k", "b")->toString(), "3");
    EXPECT_EQ(config->value("j", "b")->toString(), "registered");
}

TEST(PConfigTextFormat, Latin1FileIsRewrittenAsUtf8)
{
    PRefPtr<PConfig> config = fromBytes("[b]\nk=\xE4\n");
    EXPECT_EQ(config->value("k", "b")->toString(), QString(QChar(0xE4)));
    EXPECT_EQ(config->detectedCharSet(), "ISO-8859-1");
    EXPECT_EQ(toBytes(config), Utf8Mark + "[b]\nk=\xC3\xA4\n");

    config->setKeepCharSet(true);
    EXPECT_EQ(toBytes(config), QByteArray("[b]\nk=\xE4\n"));
}

TEST(PConfigTextFormat, ByteOrderMarksSelectTheEncoding)
{
    QTextCodec *utf16 = QTextCodec::codecForName("UTF-16LE");
    const QByteArray body = utf16->fromUnicode(QStringLiteral("[b]\nk=\u20AC\u4E2D\n"));
    const QByteArray file = QByteArray("\xFF\xFE") + body;
    PRefPtr<PConfig> config = fromBytes(file);
    EXPECT_EQ(config->value("k", "b")->toString(), QStringLiteral("\u20AC\u4E2D"));
    EXPECT_EQ(config->detectedCharSet(), "UTF-16LE");
    config->setKeepCharSet(true);
    EXPECT_EQ(toBytes(config), file);

    PRefPtr<PConfig> utf8 = fromBytes(Utf8Mark + "k=\xE2\x82\xAC\n");
    EXPECT_EQ(utf8->value("k", "<default>")->toString(), QStringLiteral("\u20AC"));
    EXPECT_EQ(utf8->detectedCharSet(), "UTF-8");

    // UTF-8 without mark is recognised, not read as Latin-1 and encoded twice.
    PRefPtr<PConfig> unmarked = fromBytes("k=\xE2\x82\xAC\n");
    EXPECT_EQ(unmarked->value("k", "<default>")->toString(), QStringLiteral("\u20AC"));
    EXPECT_EQ(toBytes(unmarked), Utf8Mark + "k=\xE2\x82\xAC\n");
}

TEST(PConfigTextFormat, LanguageEntriesUseTheirCodePages)
{
    QTextCodec *cp1251 = QTextCodec::codecForName("windows-1251");
    const QString word = QStringLiteral("\u041F\u0440\u0438\u0432\u0435\u0442");
    const QByteArray file = "[russian]\nt=" + cp1251->fromUnicode(word) + "\n";
    PRefPtr<PConfig> config = fromBytes(file);
    EXPECT_EQ(config->value("t", "russian")->toString(), word);
    EXPECT_EQ(toBytes(config), Utf8Mark + "[russian]\nt=" + word.toUtf8() + "\n");
    config->setKeepCharSet(true);
    EXPECT_EQ(toBytes(config), file);

    // In other blocks the key names the language; 0x80 is the euro sign in
    // windows-1252 but a control character in Latin-1.
    PRefPtr<PConfig> texts = fromBytes("[Texts]\ngerman=\x80\nother=\x80\n");
    EXPECT_EQ(texts->value("german", "Texts")->toString(), QStringLiteral("\u20AC"));
    EXPECT_EQ(texts->value("other", "Texts")->toString(), QString(QChar(0x80)));

    // Korean's code page is found although only its upper-case alias is known.
    QTextCodec *korean = QTextCodec::codecForName("windows-949");
    ASSERT_TRUE(korean);
    const QString hangul = QStringLiteral("\uD55C\uAD6D");
    PRefPtr<PConfig> ko = fromBytes("[korean]\nt=" + korean->fromUnicode(hangul) + "\n");
    EXPECT_EQ(ko->value("t", "korean")->toString(), hangul);

    PRefPtr<PConfig> off = PConfig::create(true);
    off->setConvertLanugageEntries(false);
    parseBytes(off, file);
    EXPECT_EQ(off->value("t", "russian")->toString(), QString::fromLatin1(cp1251->fromUnicode(word)));

    EXPECT_EQ(recodeText("no-such-codec", "abc", PConfigRecodeDecode), "abc");
    EXPECT_EQ(configLanguageCharSets().size(), 21);
}

TEST(PConfigTextFormat, UnencodableTextFallsBackToUtf8)
{
    PRefPtr<PConfig> config = fromBytes("[b]\nk=\xE4\n"); // read as ISO-8859-1
    config->setKeepCharSet(true);
    config->value("k", "b")->setValue(QStringLiteral("\u20AC"));
    int result = 0;
    const QByteArray bytes = toBytes(config, &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(bytes, Utf8Mark + "[b]\nk=\xE2\x82\xAC\n");
    EXPECT_EQ(fromBytes(bytes)->value("k", "b")->toString(), QStringLiteral("\u20AC"));
}

TEST(PConfigTextFormat, StreamErrors)
{
    PRefPtr<PConfig> config = PConfig::create(true);
    QByteArray bytes("[b]\nk=1\n");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QTextStream failed(&buffer);
    failed.setStatus(QTextStream::ReadCorruptData);
    EXPECT_EQ(config->parse(failed, false), -2);
    EXPECT_EQ(config->value("k", "b")->toInt(), 1); // what was read stays

    QBuffer closed;
    QTextStream closedStream(&closed);
    EXPECT_EQ(config->parse(closedStream, false), -2);
    EXPECT_EQ(config->write(closedStream), -2);
    EXPECT_TRUE(config->getItem("k", "b")->value()->isModified() == false);

    // A failed write leaves the values marked as changed.
    config->value("k", "b")->setValue("2");
    QBuffer readOnly;
    readOnly.open(QIODevice::ReadOnly);
    QTextStream readOnlyStream(&readOnly);
    EXPECT_EQ(config->write(readOnlyStream), -2);
    EXPECT_TRUE(config->isModified());

    // Streams on strings are text already.
    QString text = QStringLiteral("[b]\nk=\u20AC\n");
    QTextStream in(&text);
    PRefPtr<PConfig> fromString = PConfig::create(true);
    EXPECT_EQ(fromString->loadFromStream(in), 1);
    EXPECT_EQ(fromString->value("k", "b")->toString(), QStringLiteral("\u20AC"));
    QString out;
    QTextStream outStream(&out);
    EXPECT_EQ(fromString->write(outStream), 1);
    outStream.flush();
    EXPECT_EQ(out, QStringLiteral("[b]\nk=\u20AC\n"));
}

TEST(PConfigTextFormat, DamagedFileIsNotWrittenOver)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("damaged.cfg");
    // A UTF-8 file cut in the middle of a character.
    const QByteArray damaged = Utf8Mark + "[b]\nk=1\nname=\xE2\x82";
    ASSERT_TRUE(writeBytes(path, damaged));
    PRefPtr<PConfig> config = PConfig::create(true);
    EXPECT_EQ(config->load(path), -2);
    EXPECT_EQ(config->value("k", "b")->toInt(), 1);
    config->value("k", "b")->setValue("2");
    EXPECT_EQ(config->save(), -2);
    EXPECT_EQ(config->saveAs(path), -2);
    EXPECT_EQ(readBytes(path), damaged);

    // Once the file reads cleanly it can be written again.
    ASSERT_TRUE(writeBytes(path, "[b]\nk=1\n"));
    EXPECT_EQ(config->reload(), 1);
    config->value("k", "b")->setValue("2");
    EXPECT_EQ(config->save(), 1);
    EXPECT_EQ(PConfig::createFromFile(path, true)->value("k", "b")->toInt(), 2);
}

TEST(PConfigTextFormat, ArbitraryBytesNeverBreakReading)
{
    QRandomGenerator random(20240601);
    const char alphabet[] = "[]=#-!~;*: \t\r\nab\xE4\xFF\xFE\xEF\xBB\xBF\0";
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes;
        const int size = random.bounded(200);
        for (int i = 0; i < size; ++i)
            bytes.append(alphabet[random.bounded(int(sizeof(alphabet)))]);
        PRefPtr<PConfig> config = PConfig::create(round % 2);
        config->setMultiValue(round % 3 == 0);
        const int r = parseBytes(config, bytes);
        EXPECT_TRUE(r == 1 || r == -2) << bytes.toHex().constData();
        int written = 0;
        const QByteArray text = toBytes(config, &written);
        EXPECT_EQ(written, 1);
        // Trimmed comments may read back as other kinds of line, but the
        // text written is always readable again.
        PRefPtr<PConfig> again = PConfig::create(round % 2);
        EXPECT_EQ(parseBytes(again, text), 1) << bytes.toHex().constData();
    }
}
