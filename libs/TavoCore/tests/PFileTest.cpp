#include "TavoCore/qt/PFile.h"

#include "TavoCore/qt/PCryptRC4.h"

#include "PFileTestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QVariant>

namespace {

bool writeWithMode(const QString &path, const QString &mode, const QByteArray &content,
                   const QVariant &key = QVariant())
{
    PFile file(path);
    file.setProperty("mode", mode);
    if (key.isValid())
        file.setProperty("rc4key", key);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(content) == content.size();
}

QByteArray readWithMode(const QString &path, const QString &mode, const QVariant &key = QVariant(),
                        bool *crypted = nullptr)
{
    PFile file(path);
    file.setProperty("mode", mode);
    if (key.isValid())
        file.setProperty("rc4key", key);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    const QByteArray content = file.readAll();
    if (crypted)
        *crypted = file.property("crypted").toBool();
    return content;
}

class PFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const char *name) const { return dir.filePath(s(name)); }

    QTemporaryDir dir;
};

} // namespace

TEST_F(PFileTest, CryptModeWritesAMarkedRc4Stream)
{
    const QString file = path("abc.bin");
    ASSERT_TRUE(writeWithMode(file, s("crypt"), "abc"));
    const QByteArray raw = readFile(file);
    ASSERT_EQ(raw.size(), 12);
    EXPECT_EQ(raw.left(9), QByteArray("CSBINF001"));
    EXPECT_EQ(raw.mid(9), PCryptRC4(builtinFileKey()).crypt(QByteArray("abc")));

    bool crypted = false;
    EXPECT_EQ(readWithMode(file, s("crypt"), QVariant(), &crypted), QByteArray("abc"));
    EXPECT_TRUE(crypted);
    EXPECT_EQ(readWithMode(file, s("rc4")), QByteArray("abc"));
    EXPECT_EQ(readWithMode(file, QString()), raw) << "no mode, no decoding";

    // The older marker reads the same way; keys come as text or bytes.
    const QString older = path("older.bin");
    writeFile(older, QByteArray("CRYPTIO01") + PCryptRC4(QByteArray("k\xe4y")).crypt(QByteArray("hello")));
    EXPECT_EQ(readWithMode(older, s("crypt"), QByteArray("k\xe4y")), QByteArray("hello"));
    EXPECT_EQ(readWithMode(older, s("crypt"), s("k\u00e4y")), QByteArray("hello"));
}

TEST_F(PFileTest, AWrongKeyReadsNoiseWithoutError)
{
    const QString file = path("keyed.bin");
    ASSERT_TRUE(writeWithMode(file, s("crypt"), "abc", QByteArray("right")));
    EXPECT_EQ(readWithMode(file, s("crypt"), QByteArray("right")), QByteArray("abc"));

    PFile wrong(file);
    wrong.setProperty("mode", s("crypt"));
    wrong.setProperty("rc4key", QByteArray("wrong"));
    ASSERT_TRUE(wrong.open(QIODevice::ReadOnly));
    const QByteArray noise = wrong.readAll();
    EXPECT_EQ(noise.size(), 3);
    EXPECT_NE(noise, QByteArray("abc"));
    EXPECT_EQ(wrong.error(), QFileDevice::NoError);
    EXPECT_TRUE(wrong.property("crypted").toBool());
}

TEST_F(PFileTest, EncipheredFilesAreSequential)
{
    const QString file = path("seq.bin");
    ASSERT_TRUE(writeWithMode(file, s("crypt"), "abc"));
    PFile in(file);
    in.setProperty("mode", s("crypt"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    EXPECT_EQ(in.size(), 3);
    EXPECT_EQ(in.pos(), 0);
    EXPECT_FALSE(in.seek(0));
    EXPECT_TRUE(in.isSequential());
    EXPECT_EQ(in.read(2), QByteArray("ab"));
    EXPECT_FALSE(in.atEnd());
    EXPECT_EQ(in.read(5), QByteArray("c"));
    EXPECT_TRUE(in.atEnd());
    EXPECT_FALSE(in.map(0, 3)) << "a mapping would show the enciphered bytes";
}

TEST_F(PFileTest, PlainFilesReadUnchangedThroughTheCryptMode)
{
    const QString file = path("plain.txt");
    writeFile(file, "0123456789abcdef");
    PFile in(file);
    in.setProperty("mode", s("crypt"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    EXPECT_EQ(in.pos(), 0);
    EXPECT_FALSE(in.seek(5)) << "the bytes read for the test wait in front";
    EXPECT_EQ(in.read(3), QByteArray("012"));
    EXPECT_EQ(in.pos(), 3);
    EXPECT_EQ(in.read(6), QByteArray("345678"));
    EXPECT_TRUE(in.seek(5));
    EXPECT_EQ(in.read(3), QByteArray("567"));
    EXPECT_FALSE(in.property("crypted").isValid());
    in.close();

    const QString tiny = path("tiny.txt");
    writeFile(tiny, "abcd");
    EXPECT_EQ(readWithMode(tiny, s("crypt")), QByteArray("abcd"));
    EXPECT_EQ(readWithMode(tiny, s("compressed,crypt")), QByteArray("abcd")) << "unknown modes are skipped";
    writeFile(tiny, QByteArray());
    EXPECT_EQ(readWithMode(tiny, s("crypt")), QByteArray());
}

TEST_F(PFileTest, LinesReadThroughModes)
{
    const QString file = path("lines.bin");
    ASSERT_TRUE(writeWithMode(file, s("crypt"), "first line\nsecond\nthird"));
    PFile in(file);
    in.setProperty("mode", s("crypt"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly | QIODevice::Text));
    EXPECT_EQ(in.readLine(), QByteArray("first line\n"));
    EXPECT_EQ(in.readLine(), QByteArray("second\n"));
    EXPECT_EQ(in.readLine(), QByteArray("third"));
    EXPECT_TRUE(in.atEnd());

    const QString plain = path("lines.txt");
    writeFile(plain, "ab\ncd\nefghijkl\n");
    PFile p(plain);
    p.setProperty("mode", s("crypt"));
    ASSERT_TRUE(p.open(QIODevice::ReadOnly));
    EXPECT_EQ(p.readLine(), QByteArray("ab\n"));
    EXPECT_EQ(p.readLine(), QByteArray("cd\n"));
    EXPECT_EQ(p.readLine(), QByteArray("efghijkl\n"));
}

TEST_F(PFileTest, WriteModesAndTheirFailures)
{
    const QString file = path("w.bin");
    EXPECT_FALSE(writeWithMode(file, s("compressed"), "data"));
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(QFileInfo(file).size(), 0) << "the file was made before the mode failed";

    // Append applies no modes, and neither does a file that is no PFile.
    writeFile(file, "head:");
    {
        PFile append(file);
        append.setProperty("mode", s("crypt"));
        ASSERT_TRUE(append.open(QIODevice::WriteOnly | QIODevice::Append));
        append.write("tail");
    }
    EXPECT_EQ(readFile(file), QByteArray("head:tail"));

    // Two layers: the first name is outermost; reading peels both.
    const QString twice = path("twice.bin");
    ASSERT_TRUE(writeWithMode(twice, s("crypt,rc4"), "layered"));
    EXPECT_EQ(readFile(twice).size(), 9 + 9 + 7);
    bool crypted = false;
    EXPECT_EQ(readWithMode(twice, s("crypt"), QVariant(), &crypted), QByteArray("layered"));
    EXPECT_TRUE(crypted);

    // A plain PFile reads and writes bytes as they are.
    const QString plain = path("plain.bin");
    ASSERT_TRUE(writeWithMode(plain, QString(), "as is"));
    EXPECT_EQ(readFile(plain), QByteArray("as is"));
}

TEST_F(PFileTest, SizeIsCachedOnlyWhileReading)
{
    const QString file = path("grow.txt");
    writeFile(file, "12345");
    PFile reader(file);
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    EXPECT_EQ(reader.size(), 5);
    {
        QFile more(file);
        ASSERT_TRUE(more.open(QIODevice::WriteOnly | QIODevice::Append));
        more.write("678");
    }
    EXPECT_EQ(reader.size(), 5) << "asked once per open";
    reader.close();
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    EXPECT_EQ(reader.size(), 8);

    PFile writer(path("w.txt"));
    ASSERT_TRUE(writer.open(QIODevice::WriteOnly));
    writer.write("ab");
    EXPECT_EQ(writer.size(), 2);
    writer.write("cde");
    EXPECT_EQ(writer.size(), 5);
}

TEST_F(PFileTest, CryptedFileReadsBothKindsAndCanBeReopened)
{
    const QString plain = path("plain.txt");
    writeFile(plain, "plain text that is long enough");
    {
        PCryptedFile in(plain);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        EXPECT_EQ(in.readAll(), QByteArray("plain text that is long enough"));
        EXPECT_FALSE(in.property("crypted").toBool());
    }

    const QString secret = path("secret.bin");
    {
        PCryptedFile out(secret);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("secret text");
    }
    EXPECT_TRUE(readFile(secret).startsWith("CSBINF001"));
    EXPECT_FALSE(readFile(secret).contains("secret"));

    PCryptedFile in(secret);
    for (int pass = 0; pass < 2; ++pass) { // every open starts the stream anew
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        EXPECT_EQ(in.readAll(), QByteArray("secret text")) << "pass " << pass;
        EXPECT_TRUE(in.property("crypted").toBool());
        in.close();
    }

    PCryptedFile plainOut(path("out.txt"));
    plainOut.setMode(s("crypt"), false);
    ASSERT_TRUE(plainOut.open(QIODevice::WriteOnly));
    plainOut.write("visible");
    plainOut.close();
    EXPECT_EQ(readFile(path("out.txt")), QByteArray("visible"));
}

TEST_F(PFileTest, CryptedFileModeList)
{
    PCryptedFile file(path("x"));
    EXPECT_EQ(file.property("mode").toString(), s("crypt"));
    EXPECT_EQ(file.property("rc4key").toByteArray(), builtinFileKey());

    file.setProperty("mode", s("crypt,compressed"));
    EXPECT_TRUE(file.setMode(s("crypt"), true));
    EXPECT_EQ(file.property("mode").toString(), s("crypt,compressed"));

    file.setProperty("mode", s("compressed"));
    file.setMode(s("crypt"), true);
    EXPECT_EQ(file.property("mode").toString(), s("crypt,compressed"));

    file.setProperty("mode", s("crypt,,crypt,compressed"));
    file.setMode(s("crypt"), false);
    EXPECT_EQ(file.property("mode").toString(), s("compressed"));
}
