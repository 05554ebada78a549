#include "TavoCore/qt/PCryptRC4.h"

#include <gtest/gtest.h>

namespace {

// Key stream at a given offset: the cipher applied to zero bytes.
QByteArray keyStream(const QByteArray &key, int offset, int count)
{
    PCryptRC4 cipher(key);
    QByteArray skip(offset, '\0');
    cipher.crypt(skip);
    return cipher.crypt(QByteArray(count, '\0'));
}

} // namespace

TEST(PCryptRC4, MatchesPublishedKeyStreams)
{
    // RFC 6229 (key 0102030405 at three offsets, and the first bytes for
    // three longer keys) and the common "Key"/"Plaintext" example.
    const QByteArray key40 = QByteArray::fromHex("0102030405");
    EXPECT_EQ(keyStream(key40, 0, 32).toHex(),
              QByteArray("b2396305f03dc027ccc3524a0a1118a86982944f18fc82d589c403a47a0d0919"));
    EXPECT_EQ(keyStream(key40, 240, 32).toHex(),
              QByteArray("28cb1132c96ce286421dcaadb8b69eae1cfcf62b03eddb641d77dfcf7f8d8c93"));
    EXPECT_EQ(keyStream(key40, 496, 24).toHex(), QByteArray("42b7d0cdd918a8a33dd51781c81f40416459844432a7da92"));
    EXPECT_EQ(keyStream(QByteArray::fromHex("01020304050607"), 0, 16).toHex(),
              QByteArray("293f02d47f37c9b633f2af5285feb46b"));
    EXPECT_EQ(keyStream(QByteArray::fromHex("0102030405060708"), 0, 8).toHex(), QByteArray("97ab8a1bf0afb961"));
    EXPECT_EQ(keyStream(QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10"), 0, 8).toHex(),
              QByteArray("9ac7cc9a609d1ef7"));

    PCryptRC4 cipher(QByteArray("Key"));
    EXPECT_EQ(cipher.crypt(QByteArray("Plaintext")).toHex(), QByteArray("bbf316e8d940af0ad3"));
}

TEST(PCryptRC4, ContinuesOneStreamAndDeciphersWithTheSameKey)
{
    const QByteArray text("a text that is enciphered in pieces and deciphered at once");
    PCryptRC4 writer(QByteArray("secret"));
    QByteArray pieces = text;
    writer.crypt(pieces.data(), 5);
    writer.crypt(pieces.data() + 5, 0);
    writer.crypt(pieces.data() + 5, pieces.size() - 5);
    EXPECT_EQ(pieces, PCryptRC4(QByteArray("secret")).crypt(text)) << "pieces give the same stream";

    PCryptRC4 reader(QByteArray("secret"));
    QByteArray back = pieces;
    reader.crypt(back);
    EXPECT_EQ(back, text);

    const QByteArray unchanged = pieces;
    const QByteArray copy = reader.crypt(unchanged);
    EXPECT_EQ(unchanged, pieces) << "the copying form leaves its argument";
    EXPECT_NE(copy, unchanged);

    reader.setKey(QByteArray("secret"));
    reader.crypt(pieces);
    EXPECT_EQ(pieces, text) << "setKey restarts the stream";
}

TEST(PCryptRC4, SavedStatesRestartAndResumeTheStream)
{
    const QByteArray key("k");
    const QByteArray head("head"), value("value"), tail("tail");

    PCryptRC4 plain(key);
    const QByteArray expectedHead = plain.crypt(head);
    const QByteArray expectedTail = plain.crypt(tail);

    PCryptRC4 cipher(key);
    EXPECT_EQ(cipher.crypt(head), expectedHead);
    cipher.pushState(false);
    EXPECT_EQ(cipher.crypt(value), PCryptRC4(key).crypt(value)) << "from the start of the key stream";
    cipher.popState();
    EXPECT_EQ(cipher.crypt(tail), expectedTail) << "the running stream is where it was";

    PCryptRC4 keeping(key);
    keeping.crypt(head);
    keeping.pushState(true);
    const QByteArray continued = keeping.crypt(tail);
    EXPECT_EQ(continued, expectedTail) << "keepPosition continues the running stream";
    keeping.popState();
    EXPECT_EQ(keeping.crypt(tail), expectedTail);

    keeping.popState(); // nothing saved: no change
    EXPECT_NE(keeping.crypt(tail), expectedTail);
}

TEST(PCryptRC4, HandlesEmptyAndOversizedKeys)
{
    PCryptRC4 unkeyed;
    PCryptRC4 empty(QByteArray{});
    EXPECT_EQ(unkeyed.crypt(QByteArray("abc")), empty.crypt(QByteArray("abc")));

    const QByteArray huge(2000, 'x');
    PCryptRC4 cut(huge);
    EXPECT_EQ(cut.crypt(QByteArray(16, '\0')), PCryptRC4(huge.left(PCryptRC4::keyCapacity)).crypt(QByteArray(16, '\0')));
}

TEST(PCryptRC4, DefaultKeyIsASettingOfUpperCaseLettersAndDigits)
{
    const QByteArray key = defaultCipherKey();
    EXPECT_EQ(defaultCryptKey(), key);
    if (qEnvironmentVariableIsSet("TESSARO_CIPHERKEY"))
        GTEST_SKIP() << "the key comes from the environment";
    EXPECT_EQ(key.size(), 104);
    for (char c : key)
        EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) << c;
}
