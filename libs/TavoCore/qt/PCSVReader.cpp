#include "TavoCore/qt/PCSVReader.h"

#include "TavoCore/qt/PPathName.h"
#include "TavoCore/qt/PString.h"

#include <QFile>
#include <QTextStream>

namespace {

// Stray carriage returns before the line end go as well.
QString stripLineEnd(const QString &line)
{
    return stripChar(stripChar(line, PStripTrailing, u'\n'), PStripTrailing, u'\r');
}

// Whether a line ends inside a quoted field, following the rules by which
// splitQuoted() reads it: quotes open a field only at its start (after
// blanks and tabs), and a doubled quote inside stands for one.
bool endsInsideQuotes(const QString &line, QChar separator, QChar quote)
{
    if (quote.isNull())
        return false;
    bool atFieldStart = true;
    bool inQuotes = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (inQuotes) {
            if (c == quote) {
                if (i + 1 < line.size() && line.at(i + 1) == quote)
                    ++i;
                else
                    inQuotes = false;
            }
        } else if (c == separator) {
            atFieldStart = true;
        } else if (atFieldStart && c == quote) {
            inQuotes = true;
            atFieldStart = false;
        } else if (!(atFieldStart && (c == u' ' || c == u'\t'))) {
            atFieldStart = false;
        }
    }
    return inQuotes;
}

// The rest of a record whose quoted field spans line ends: the lines up to
// the one that closes the quotes, joined by line feeds as they were written.
QString completeRecord(QTextStream &stream, QString record, QChar separator, QChar quote)
{
    while (endsInsideQuotes(record, separator, quote) && !stream.atEnd())
        record += u'\n' + stripLineEnd(stream.readLine());
    return record;
}

QStringList cutFixedWidth(const QString &text, const QList<int> &widths)
{
    const QString line = stripLineEnd(text);
    static const QString blanks = QStringLiteral(" \t");
    QStringList fields;
    qsizetype position = 0;
    for (int width : widths) {
        width = qMax(0, width);
        const QString field = position < line.size() ? line.mid(position, width) : QString();
        fields.append(stripChars(field, PStripTrailing, blanks));
        position += width;
    }
    return fields;
}

} // namespace

PCSVReader::PCSVReader() = default;

PCSVReader::~PCSVReader() = default;

void PCSVReader::startColumns()
{
    m_columnCount = int(m_headers.size());
    for (int i = 0; i < m_headers.size(); ++i) {
        if (!m_headers.at(i).isEmpty())
            m_nameIndex.insert(m_headers.at(i), i);
        m_columns.push_back(std::make_unique<QStringList>());
    }
}

void PCSVReader::addColumn()
{
    m_headers.append(QString());
    auto cells = std::make_unique<QStringList>();
    for (int r = 0; r < m_rowCount; ++r)
        cells->append(QString());
    m_columns.push_back(std::move(cells));
    ++m_columnCount;
}

void PCSVReader::appendFields(const QStringList &fields)
{
    for (int c = 0; c < m_columnCount; ++c)
        m_columns[size_t(c)]->append(c < fields.size() ? fields.at(c) : QString());
    ++m_rowCount;
}

int PCSVReader::read(QTextStream &stream, QChar separator, QChar quote, bool hasHeader, int stopPosition,
                     bool growColumns)
{
    if (stream.status() != QTextStream::Ok)
        return -2;
    const QString first = completeRecord(stream, stripLineEnd(stream.readLine()), separator, quote);
    m_headers = splitQuoted(first, separator, quote, false);
    if (!hasHeader) {
        // The first line only fixed the number of columns: it is data.
        for (QString &name : m_headers)
            name.clear();
        stream.seek(0);
    }
    startColumns();
    while (!stream.atEnd()) {
        if (stopPosition != 0 && stream.pos() >= stopPosition)
            break;
        const QString line = stream.readLine();
        if (line.isEmpty())
            continue;
        const QString record = completeRecord(stream, stripLineEnd(line), separator, quote);
        const QStringList fields = splitQuoted(record, separator, quote, false);
        if (growColumns)
            while (m_columnCount < fields.size())
                addColumn();
        appendFields(fields);
    }
    return 1;
}

int PCSVReader::readFixedWidth(QTextStream &stream, const QList<int> &widths, bool hasHeader)
{
    if (stream.status() != QTextStream::Ok)
        return -2;
    m_headers.clear();
    if (hasHeader) {
        m_headers = cutFixedWidth(stream.readLine(), widths);
    } else {
        for (qsizetype i = 0; i < widths.size(); ++i)
            m_headers.append(QString());
    }
    startColumns();
    while (!stream.atEnd() && stream.status() == QTextStream::Ok) {
        const QString line = stream.readLine();
        if (!line.isEmpty())
            appendFields(cutFixedWidth(line, widths));
    }
    return 1;
}

int PCSVReader::readFile(const QString &path, QChar separator, QChar quote, bool hasHeader, bool growColumns)
{
    return readWholeFile(path, [&](QTextStream &stream) {
        return read(stream, separator, quote, hasHeader, 0, growColumns);
    });
}

int PCSVReader::readFixedWidthFile(const QString &path, const QList<int> &widths, bool hasHeader)
{
    return readWholeFile(path, [&](QTextStream &stream) { return readFixedWidth(stream, widths, hasHeader); });
}

int PCSVReader::readWholeFile(const QString &path, const std::function<int(QTextStream &)> &reader)
{
    clear();
    if (!PPathName(path).exists())
        return -1;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return 1;
    QTextStream stream(&file);
    return reader(stream);
}

int PCSVReader::write(QTextStream &stream, QChar separator, QChar quote, bool withHeader)
{
    if (stream.status() == QTextStream::Ok) {
        if (withHeader)
            stream << joinQuoted(m_headers, separator, quote) << '\n';
        QStringList cells;
        for (int r = 0; r < m_rowCount; ++r) {
            cells.clear();
            for (int c = 0; c < m_columnCount; ++c)
                cells.append(cell(c, r));
            stream << joinQuoted(cells, separator, quote) << '\n';
        }
        stream.flush();
    }
    return stream.status() == QTextStream::Ok ? 1 : -1;
}

int PCSVReader::writeFile(const QString &path, QChar separator, QChar quote, bool withHeader)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return -1;
    QTextStream stream(&file);
    stream.setEncoding(QStringConverter::Utf8);
    stream.setGenerateByteOrderMark(true);
    return write(stream, separator, quote, withHeader);
}

void PCSVReader::clear()
{
    m_columns.clear();
    m_nameIndex.clear();
    m_headers.clear();
    m_columnCount = 0;
    m_rowCount = 0;
}

QString PCSVReader::cell(int column, int row) const
{
    if (column < 0 || column >= m_columnCount || row < 0 || row >= m_columns[size_t(column)]->size())
        return QString();
    return m_columns[size_t(column)]->at(row);
}

void PCSVReader::setCell(int column, int row, const QString &text)
{
    if (column < 0 || column >= m_columnCount || row < 0 || row >= m_columns[size_t(column)]->size())
        return;
    (*m_columns[size_t(column)])[row] = text;
}

QString PCSVReader::headerName(int column) const
{
    return column >= 0 && column < m_headers.size() ? m_headers.at(column) : QString();
}

int PCSVReader::columnIndex(const QString &name) const
{
    return m_nameIndex.value(name, -1);
}

QStringList *PCSVReader::column(const QString &name) const
{
    const int c = columnIndex(name);
    return c < 0 ? nullptr : m_columns[size_t(c)].get();
}

int PCSVReader::findInColumn(int column, const QString &text, bool caseSensitive, int startRow) const
{
    if (column < 0 || column >= m_columnCount)
        return -1;
    const QStringList &cells = *m_columns[size_t(column)];
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (int r = qMax(0, startRow); r < cells.size(); ++r)
        if (QString::compare(cells.at(r), text, cs) == 0)
            return r;
    return -1;
}

int PCSVReader::insertColumn(int position, const QString &name, const QStringList &values)
{
    if (position < 0 || position > m_columnCount)
        position = m_columnCount;
    if (position < m_columnCount)
        for (auto it = m_nameIndex.begin(); it != m_nameIndex.end(); ++it)
            if (it.value() >= position)
                ++it.value();
    if (!name.isEmpty())
        m_nameIndex.insert(name, position);
    m_headers.insert(position, name);
    if (m_rowCount == 0 && !values.isEmpty()) {
        // The values make the rows; columns already there get empty cells.
        m_rowCount = int(values.size());
        for (auto &cells : m_columns)
            while (cells->size() < m_rowCount)
                cells->append(QString());
    }
    auto cells = std::make_unique<QStringList>();
    for (int r = 0; r < m_rowCount; ++r)
        cells->append(r < values.size() ? values.at(r) : QString());
    m_columns.insert(m_columns.begin() + position, std::move(cells));
    ++m_columnCount;
    return position;
}

int PCSVReader::appendColumn(const QString &name, const QStringList &values)
{
    return insertColumn(m_columnCount, name, values);
}

int PCSVReader::insertRow(int position)
{
    for (auto &cells : m_columns)
        cells->insert(qBound(qsizetype(0), qsizetype(position), cells->size()), QString());
    ++m_rowCount;
    return position;
}

int PCSVReader::appendRow()
{
    return insertRow(m_rowCount);
}

void PCSVReader::removeColumn(int column)
{
    if (column < 0 || column >= m_columnCount)
        return;
    // Of two columns with one name the index holds the later one.
    const QString name = m_headers.at(column);
    if (m_nameIndex.value(name, -1) == column)
        m_nameIndex.remove(name);
    m_headers.removeAt(column);
    m_columns.erase(m_columns.begin() + column);
    --m_columnCount;
    for (auto it = m_nameIndex.begin(); it != m_nameIndex.end(); ++it)
        if (it.value() > column)
            --it.value();
}

void PCSVReader::removeRow(int row)
{
    if (row < 0 || row >= m_rowCount)
        return;
    for (auto &cells : m_columns)
        if (row < cells->size())
            cells->removeAt(row);
    --m_rowCount;
}
