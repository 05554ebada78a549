#include "metaTestUtil.h"

#include "TavoGeomCore/meta/mzIMetaTreeApi.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace S = metaTreeStore;

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(metaTreeTextReader, EntriesSectionsAndSeparators)
{
    metaTestTree chain(QStringLiteral("A B,C"));
    EXPECT_EQ(S::chainLengthFrom(chain.node), 3);
    EXPECT_EQ(chain->parent, nullptr);
    metaTestTree empty(QStringLiteral("A{}"));
    EXPECT_EQ(empty->firstChild, nullptr);
    metaTestTree twoSections(QStringLiteral("A{B}{C}"));
    EXPECT_EQ(metaTestWrite(twoSections.node), QStringLiteral("A{C,B}"));
    metaTestTree glued(QStringLiteral("A\"s\"B{x}\t\r\n,,C"));
    EXPECT_EQ(metaTestWrite(glued.node), QStringLiteral("A,\"s\",B{x}C"));
    EXPECT_EQ(metaTreeTextReader().parse(QStringLiteral(" , \n")), nullptr);
}

TEST(metaTreeTextReader, WordsNumbersAndStrings)
{
    const struct {
        const char *text;
        metaTreeTokenKind kind;
        double value;
        const char *name;
    } cases[] = {
            {"1.5e3", metaTreeTokenValue, 1500, ""}, {".5", metaTreeTokenValue, 0.5, ""},
            {"+7", metaTreeTokenValue, 7, ""},       {"-0", metaTreeTokenValue, 0, ""},
            {"x-1", metaTreeTokenName, 0, "x-1"},    {"_a@b.c", metaTreeTokenName, 0, "_a@b.c"},
    };
    for (const auto &c : cases) {
        metaTestTree t(QString::fromLatin1(c.text));
        ASSERT_NE(t.node, nullptr) << c.text;
        EXPECT_EQ(t->token.kind(), c.kind) << c.text;
        if (c.kind == metaTreeTokenValue)
            EXPECT_EQ(S::doubleValue(t.node), c.value) << c.text;
        else
            EXPECT_EQ(S::text(t.node), QString::fromLatin1(c.name));
    }

    metaTestTree escaped(QStringLiteral("\"a\\\"b\""));
    EXPECT_EQ(S::text(escaped.node), QStringLiteral("a\"b"));
    metaTestTree twoBackslashes(QStringLiteral("\"a\\\\\""));
    EXPECT_EQ(S::text(twoBackslashes.node), QStringLiteral("a\\"));
    metaTestTree controls(QStringLiteral("\"\\n\\r\\t\\q\""));
    EXPECT_EQ(S::text(controls.node), QStringLiteral("\n\r\tq"));

    metaTreeTextReader raw(true);
    metaTreePtrT r = raw.parse(QStringLiteral("\"a\\\"b\""));
    EXPECT_EQ(S::text(r), QStringLiteral("a\\\"b"));
    S::freeNode(r);
}

TEST(metaTreeTextReader, TokensRememberTheirLines)
{
    metaTestTree t(QStringLiteral("A{\n\"two\nlines\"\nB}"));
    EXPECT_EQ(t->token.index(), 1u);
    EXPECT_EQ(metaTestChild(t.node, 0)->token.index(), 2u);
    EXPECT_EQ(metaTestChild(t.node, 1)->token.index(), 3u); // the string's line feed is not counted
}

TEST(metaTreeTextReader, MalformedTextGivesLineNumberedErrors)
{
    const struct {
        const char *text;
        int line;
        const char *error;
    } cases[] = {
            {"{A}", 1, "section without key found"},
            {"A{B", 1, "section count wrong"},
            {"A}", 1, "section count wrong"},
            {"A{\nB\n}}", 3, "section count wrong"},
            {"A{\nB{\n-x}}", 3, "value invalid :-x"},
            {"A{\n\"open", 2, "unexpected eof file"},
            {"A\n\nB;", 3, "ill seperator char"},
            {"A{B{C{D{", 1, "section count wrong"},
            {"1e400", 1, "value invalid :1e400"},
            {"N\xc3\xa4me", 1, "ill seperator char"},
    };
    for (const auto &c : cases) {
        metaTreeTextReader reader;
        EXPECT_EQ(reader.parse(QString::fromUtf8(c.text)), nullptr) << c.text;
        EXPECT_TRUE(reader.hasError());
        EXPECT_EQ(reader.line(), c.line) << c.text;
        EXPECT_EQ(reader.errorText(), QString::fromLatin1(c.error)) << c.text;
        EXPECT_EQ(reader.message(), QStringLiteral("Line: %1 - %2").arg(c.line).arg(QLatin1String(c.error)));
    }

    // Every truncation of a valid text either parses or fails cleanly.
    const QString text = QString::fromUtf8(fileBytes(QStringLiteral(NPO_TEST_DATA "/meta_indented.mtr"))).mid(1);
    ASSERT_FALSE(text.isEmpty());
    for (int n = 0; n < text.size(); ++n) {
        metaTreeTextReader reader;
        metaTreePtrT t = reader.parse(text.left(n));
        EXPECT_TRUE(t || reader.hasError() || text.left(n).trimmed().isEmpty()) << n;
        S::freeNode(t);
    }
}

TEST(metaTreeTextReader, ErrorsThroughTheInterface)
{
    int line = 0;
    mzComStringC message("x");
    metaTreePtrT out = reinterpret_cast<metaTreePtrT>(1);
    metaTreeApi()->readStringWithError(mzComStringC("A{\nB\n{C}}}"), 0, line, message, out);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(line, 3);
    EXPECT_EQ(message.toQString(), QStringLiteral("Line: 3 - section count wrong"));

    metaTreeApi()->readStringWithError(mzComStringC("A{B}"), 0, line, message, out);
    EXPECT_TRUE(message.isEmpty());
    S::freeNode(out);

    QTemporaryDir dir;
    const QString emptyFile = dir.filePath(QStringLiteral("empty.mtr"));
    QFile(emptyFile).open(QIODevice::WriteOnly);
    for (const QString &path : {emptyFile, dir.filePath(QStringLiteral("missing.mtr"))}) {
        metaTreeApi()->readFileWithError(mzComStringC(path), 0, line, message, out);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(line, 1);
        EXPECT_EQ(message.toQString(), QStringLiteral("Line: 1 - "));
    }
}

TEST(metaTreeTextReader, FixturesReadAndWriteBackByteForByte)
{
    QTemporaryDir dir;
    const struct {
        const char *file;
        int options;
    } fixtures[] = {{"meta_compact.mtr", 0}, {"meta_indented.mtr", 1}, {"meta_latin1.mtr", 2}};
    for (const auto &f : fixtures) {
        const QString source = QStringLiteral(NPO_TEST_DATA "/") + QLatin1String(f.file);
        metaTreePtrT tree = metaTreeReadFile(mzComStringC(source));
        ASSERT_NE(tree, nullptr) << f.file;
        EXPECT_EQ(S::text(metaTestChild(metaTestChild(tree, 0), 0)),
                  QStringLiteral("Gr\u00f6\u00dfe \"x\"\n\ttab\\ \r"));
        const QString target = dir.filePath(QLatin1String(f.file));
        EXPECT_EQ(metaTreeWriteFile(tree, mzComStringC(target), 0, f.options), 1);
        EXPECT_EQ(fileBytes(target), fileBytes(source)) << f.file;
        S::freeNode(tree);
    }
    EXPECT_EQ(metaTreeWriteFile(nullptr, mzComStringC(dir.filePath(QStringLiteral("no/such/dir/x"))), 0, 0), 0);
}
