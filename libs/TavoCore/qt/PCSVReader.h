#pragma once
// A table of text cells read from a delimited text file (comma-separated
// values and the like) or from a file of fixed-width columns, changed cell by
// cell, row by row and column by column, and written back as a delimited
// UTF-8 file. Rows and columns count from 0; the table is kept by columns.

#include "TavoCore/qt/reference.h"

#include <QHash>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QTextStream;

class PCSVReader : public ReferencableObject
{
public:
    PCSVReader();
    ~PCSVReader() override;

    // The first line fixes the number of columns, whether it holds the
    // header names or not. With growColumns, lines with more fields add
    // columns; otherwise the surplus fields are dropped. stopPosition, when
    // not 0, ends reading once the stream has reached it. 1, or -2 when the
    // stream is not in order at the start. Expects an empty table.
    int read(QTextStream &stream, QChar separator, QChar quote, bool hasHeader, int stopPosition, bool growColumns);
    // -1 when the file does not exist; 1 when it exists but cannot be opened
    // (the table is then empty); else the result of read().
    int readFile(const QString &path, QChar separator, QChar quote, bool hasHeader, bool growColumns);
    // Columns of the given widths; trailing blanks and tabs of each field
    // are dropped.
    int readFixedWidth(QTextStream &stream, const QList<int> &widths, bool hasHeader);
    int readFixedWidthFile(const QString &path, const QList<int> &widths, bool hasHeader);
    // With a quote character other than 0 every field is quoted, so that
    // reading gives back the same cells. 1, or -1 when the stream failed.
    int write(QTextStream &stream, QChar separator, QChar quote, bool withHeader);
    // UTF-8 with a byte-order mark. -1 when the file cannot be opened.
    int writeFile(const QString &path, QChar separator, QChar quote, bool withHeader);

    void clear();
    int columnCount() const { return m_columnCount; }
    int rowCount() const { return m_rowCount; }
    // "" outside the table.
    QString cell(int column, int row) const;
    // A cell outside the table is left alone.
    void setCell(int column, int row, const QString &text);
    QString headerName(int column) const;
    // -1 when no column has the name; of two columns with one name, the
    // later.
    int columnIndex(const QString &name) const;
    // The column's cells, null when no column has the name.
    QStringList *column(const QString &name) const;
    // The first row from startRow on whose cell equals text; -1 when none
    // does or the column does not exist.
    int findInColumn(int column, const QString &text, bool caseSensitive, int startRow) const;
    // A position outside the table inserts at the end. The column gets the
    // values, "" where they run out; the values set the row count of a
    // table without rows. Returns the position used.
    int insertColumn(int position, const QString &name, const QStringList &values = QStringList());
    int appendColumn(const QString &name, const QStringList &values = QStringList());
    // Returns the position given.
    int insertRow(int position);
    int appendRow();
    void removeColumn(int column);
    void removeRow(int row);

private:
    Q_DISABLE_COPY(PCSVReader)
    // Columns named by m_headers, and the name index built from them.
    void startColumns();
    void appendFields(const QStringList &fields);
    void addColumn();
    // Replaces the table by what reader reads from the file.
    int readWholeFile(const QString &path, const std::function<int(QTextStream &)> &reader);

    std::vector<std::unique_ptr<QStringList>> m_columns;
    QHash<QString, int> m_nameIndex;
    QStringList m_headers;
    int m_columnCount = 0;
    int m_rowCount = 0;
};
