#include "metaTestUtil.h"

#include "TavoGeomCore/meta/metaObjBinData.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace S = metaTreeStore;

TEST(metaObjBinData, EncodesBytesAsSixBitText)
{
    const struct {
        QByteArray bytes;
        const char *text;
    } cases[] = {{QByteArray("abc"), "om9z"},
                 {QByteArray("a"), "og"},
                 {QByteArray("ab"), "om8"},
                 {QByteArray(4, char(0xff)), ";;;;;M"}};
    for (const auto &c : cases) {
        metaObjBinDataC data(S::newName(QStringLiteral("BIN")), true);
        data.setData(c.bytes.constData(), int(c.bytes.size()), 0);
        EXPECT_EQ(data.DATA().toQString(), QLatin1String(c.text));
        EXPECT_EQ(data.SIZE(), c.bytes.size());
        EXPECT_EQ(data.CODE(), 0);
        char buffer[8] = {};
        EXPECT_EQ(data.getData(buffer, sizeof buffer), c.bytes.size());
        EXPECT_EQ(QByteArray(buffer, int(c.bytes.size())), c.bytes);
    }

    metaObjBinDataC data(S::newName(QStringLiteral("BIN")), true);
    data.setData("abc", 3, 7);
    EXPECT_EQ(data.writeToString().toQString(), QStringLiteral("BIN{CODE{7}SIZE{3}DATA{\"om9z\"}}"));
    char two[2];
    EXPECT_EQ(data.getData(two, 2), -1);
    data.setData(nullptr, 0, 0);
    EXPECT_EQ(data.writeToString().toQString(), QStringLiteral("BIN{CODE{0}SIZE{0}}"));
    char one[1];
    EXPECT_EQ(data.getData(one, 1), -1);
}

TEST(metaObjBinData, DamagedDataNeverOverrunsTheBuffer)
{
    // More symbols than SIZE, characters outside the alphabet, too few symbols.
    metaTestTree tree(QStringLiteral("BIN{SIZE{2}DATA{\"om9zom9zom9z\"}}"));
    metaObjBinDataC data(tree.node, false);
    char buffer[2];
    EXPECT_EQ(data.getData(buffer, 2), 2);
    EXPECT_EQ(QByteArray(buffer, 2), QByteArray("ab"));
    metaTestTree odd(QStringLiteral("BIN{SIZE{3}DATA{\"\u00e4\"}}"));
    char three[3] = {1, 1, 1};
    EXPECT_EQ(metaObjBinDataC(odd.node, false).getData(three, 3), 0);
    metaTestTree missing(QStringLiteral("BIN"));
    EXPECT_EQ(metaObjBinDataC(missing.node, false).getData(three, 3), -1);
    EXPECT_EQ(metaTestWrite(missing.node), QStringLiteral("BIN{SIZE}")); // the keyed read added SIZE
}

TEST(metaObjBinData, Files)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("in.bin"));
    const QString target = dir.filePath(QStringLiteral("out.bin"));
    QByteArray bytes;
    for (int i = 0; i < 1000; ++i)
        bytes.append(char(i * 7));
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    metaObjBinDataC data(S::newName(QStringLiteral("BIN")), true);
    EXPECT_TRUE(data.readFromFile(mzComStringC(source)));
    EXPECT_TRUE(data.writeToFile(mzComStringC(target)));
    QFile out(target);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), bytes);

    const QString empty = dir.filePath(QStringLiteral("empty.bin"));
    QFile(empty).open(QIODevice::WriteOnly);
    EXPECT_TRUE(data.readFromFile(mzComStringC(empty)));
    EXPECT_EQ(data.SIZE(), 0);
    const QString none = dir.filePath(QStringLiteral("none.bin"));
    EXPECT_FALSE(data.writeToFile(mzComStringC(none)));
    EXPECT_FALSE(QFile::exists(none));
    EXPECT_FALSE(data.readFromFile(mzComStringC(dir.filePath(QStringLiteral("missing.bin")))));
}

TEST(metaObjBinData, RegroupingBits)
{
    const uint8_t bytes[] = {0xff, 0x00};
    uint8_t out[4] = {};
    int count = 0;
    metaTreeRegroupBits(bytes, 8, 2, out, 6, count, nullptr, nullptr);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(out[0], 63);
    EXPECT_EQ(out[1], 48);
    EXPECT_EQ(out[2], 0);
    const uint8_t symbols[] = {'o', 'm', '9'};
    metaTreeRegroupBits(symbols, 6, 3, out, 8, count, metaBinDataDecodingTable(), nullptr);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(out[0], 'a');
    EXPECT_EQ(out[1], 'b');
}
