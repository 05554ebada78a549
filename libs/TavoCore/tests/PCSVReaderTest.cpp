#include "TavoCore/qt/PCSVReader.h"

#include "PFileTestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTextStream>

namespace {

// Rows of a table, each the cells of columns 0 to columnCount - 1.
QList<QStringList> rows(const PCSVReader &table)
{
    QList<QStringList> result;
    for (int r = 0; r < table.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < table.columnCount(); ++c)
            cells.append(table.cell(c, r));
        result.append(cells);
    }
    return result;
}

QList<QStringList> readText(PCSVReader &table, QString text, bool hasHeader = false, bool grow = false)
{
    QTextStream stream(&text, QIODevice::ReadOnly);
    EXPECT_EQ(table.read(stream, u';', u'\'', hasHeader, 0, grow), 1);
    return rows(table);
}

QStringList fieldsOf(const QString &line)
{
    PCSVReader table;
    const QList<QStringList> r = readText(table, line);
    return r.isEmpty() ? QStringList() : r.first();
}

TEST(PCSVReader, FieldsOfOneLine)
{
    const struct {
        const char *line;
        QStringList fields;
    } cases[] = {
        {"a;'b;c';d", {"a", "b;c", "d"}},
        {"'say ''hi''';x", {"say 'hi'", "x"}},
        {"a;;b", {"a", "", "b"}},
        {"  'a b'  ;c", {"a b", "c"}},
        {" \ta b\t ;c", {"a b", "c"}},
        {"x'y;z", {"x'y", "z"}},
        {"'ab'cd;e", {"abcd", "e"}},
        {"'ab;c", {"ab;c"}},
        {"'';x", {"", "x"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fieldsOf(QString::fromUtf8(c.line)), c.fields) << c.line;
    // A line end inside quotes belongs to the field; at the end of the text
    // the field keeps what was read.
    PCSVReader spanning;
    EXPECT_EQ(readText(spanning, QStringLiteral("'a\r\n\r\n''b;';c\nd;e\n'f;g")),
              (QList<QStringList>{{"a\n\n'b;", "c"}, {"d", "e"}, {"f;g", ""}}));
    // A separator at the end gives no empty last field.
    PCSVReader table;
    EXPECT_EQ(readText(table, QStringLiteral("a;b;\nc;d;e")), (QList<QStringList>{{"a", "b"}, {"c", "d"}}));
}

TEST(PCSVReader, LinesAndColumns)
{
    // Empty lines add no row; a line of only a carriage return is a row of
    // empty cells once its line end is stripped.
    PCSVReader table;
    EXPECT_EQ(readText(table, QStringLiteral("h1;h2\n\na;b\r\n\r\r\nc;d\r\r\n"), true),
              (QList<QStringList>{{"a", "b"}, {"", ""}, {"c", "d"}}));
    EXPECT_EQ(table.headerName(1), QStringLiteral("h2"));
    EXPECT_EQ(table.columnIndex(QStringLiteral("h2")), 1);

    // The first line fixes the columns unless they may grow.
    const QString text = QStringLiteral("a;b;c\n1;2;3;4;5\n");
    PCSVReader fixed;
    EXPECT_EQ(readText(fixed, text), (QList<QStringList>{{"a", "b", "c"}, {"1", "2", "3"}}));
    EXPECT_TRUE(fixed.headerName(0).isEmpty()) << "without a header the first line is data";
    PCSVReader growing;
    EXPECT_EQ(readText(growing, text, false, true),
              (QList<QStringList>{{"a", "b", "c", "", ""}, {"1", "2", "3", "4", "5"}}));
}

TEST(PCSVReader, ATableWrittenAndReadBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("table.csv"));
    PCSVReader table;
    table.appendColumn(QStringLiteral("Name"), {QStringLiteral("Müller; Anna"), QStringLiteral("O'Neil")});
    table.appendColumn(QStringLiteral("Note"), {QStringLiteral("line one\nline two"), QString()});
    table.appendColumn(QStringLiteral("Empty"));
    EXPECT_EQ(table.rowCount(), 2);
    ASSERT_EQ(table.writeFile(path, u';', u'\'', true), 1);
    const QByteArray bytes = readFile(path);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF'Name';'Note';'Empty'\n")) << bytes.constData();

    PCSVReader back;
    ASSERT_EQ(back.readFile(path, u';', u'\'', true, false), 1);
    EXPECT_EQ(rows(back), rows(table));
    EXPECT_EQ(back.headerName(2), QStringLiteral("Empty"));
    EXPECT_EQ(back.cell(1, 0), QStringLiteral("line one\nline two"));

    EXPECT_EQ(back.readFile(dir.filePath(QStringLiteral("missing.csv")), u';', u'\'', true, false), -1);
    EXPECT_EQ(back.rowCount(), 0);
    EXPECT_EQ(back.columnCount(), 0);
    EXPECT_EQ(table.writeFile(dir.filePath(QStringLiteral("no/such/folder.csv")), u';', u'\'', true), -1);
}

TEST(PCSVReader, FixedWidthColumns)
{
    QString text = QStringLiteral("ab   cd\n\nxy\n");
    PCSVReader table;
    QTextStream stream(&text, QIODevice::ReadOnly);
    EXPECT_EQ(table.readFixedWidth(stream, {5, 4}, false), 1);
    EXPECT_EQ(rows(table), (QList<QStringList>{{"ab", "cd"}, {"xy", ""}}));

    QString again = QStringLiteral("ab   cd");
    PCSVReader narrow;
    QTextStream second(&again, QIODevice::ReadOnly);
    narrow.readFixedWidth(second, {2, 2, 9}, false);
    EXPECT_EQ(rows(narrow), (QList<QStringList>{{"ab", "", " cd"}}));
}

TEST(PCSVReader, ChangingTheTable)
{
    PCSVReader table;
    QString text = QStringLiteral("A;B;C\n1;2;3\nabc;x;y\n");
    QTextStream stream(&text, QIODevice::ReadOnly);
    table.read(stream, u';', u'"', true, 0, false);

    EXPECT_EQ(table.insertColumn(7, QStringLiteral("D")), 3) << "beyond the end: appended";
    EXPECT_EQ(table.insertColumn(0, QStringLiteral("Z"), {QStringLiteral("z")}), 0);
    EXPECT_EQ(table.columnIndex(QStringLiteral("A")), 1);
    EXPECT_EQ(table.columnIndex(QStringLiteral("D")), 4);
    EXPECT_EQ(rows(table), (QList<QStringList>{{"z", "1", "2", "3", ""}, {"", "abc", "x", "y", ""}}));

    EXPECT_EQ(table.findInColumn(1, QStringLiteral("ABC"), false, 0), 1);
    EXPECT_EQ(table.findInColumn(1, QStringLiteral("ABC"), true, 0), -1);
    EXPECT_EQ(table.findInColumn(9, QStringLiteral("1"), true, 0), -1);
    ASSERT_NE(table.column(QStringLiteral("B")), nullptr);
    EXPECT_EQ(table.column(QStringLiteral("B"))->size(), 2);
    EXPECT_EQ(table.column(QStringLiteral("nope")), nullptr);

    EXPECT_EQ(table.insertRow(1), 1);
    table.setCell(2, 1, QStringLiteral("mid"));
    table.setCell(2, 9, QStringLiteral("ignored"));
    EXPECT_EQ(table.cell(2, 1), QStringLiteral("mid"));
    EXPECT_EQ(table.cell(2, 9), QString());
    table.removeRow(0);
    table.removeColumn(0);
    table.removeColumn(42);
    EXPECT_EQ(table.columnIndex(QStringLiteral("A")), 0);
    EXPECT_EQ(table.columnIndex(QStringLiteral("Z")), -1);
    EXPECT_EQ(rows(table), (QList<QStringList>{{"", "mid", "", ""}, {"abc", "x", "y", ""}}));
    EXPECT_EQ(table.appendRow(), 2);
    EXPECT_EQ(table.rowCount(), 3);

    // Values given to a table without rows make its rows.
    PCSVReader empty;
    empty.appendColumn(QStringLiteral("first"));
    empty.appendColumn(QStringLiteral("second"), {QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(rows(empty), (QList<QStringList>{{"", "a"}, {"", "b"}}));
}

TEST(PCSVReader, ABadStreamIsRefused)
{
    QString text = QStringLiteral("a;b");
    QTextStream stream(&text, QIODevice::ReadOnly);
    stream.setStatus(QTextStream::ReadCorruptData);
    PCSVReader table;
    EXPECT_EQ(table.read(stream, u';', u'"', true, 0, false), -2);
    EXPECT_EQ(table.readFixedWidth(stream, {1}, true), -2);
    EXPECT_EQ(table.write(stream, u';', u'"', true), -1);
    EXPECT_EQ(table.columnCount(), 0);
}

} // namespace
