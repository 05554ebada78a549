#include "TavoGeomCore/meta/metaTreeTextReader.h"

#include "TavoCore/mzcom/mzComString.h"
#include "TavoCore/qt/PFile.h"

#include <QTextStream>

#include <vector>

namespace {

inline bool isWordChar(char16_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+'
           || c == '-' || c == '.' || c == '_' || c == '@';
}

inline bool startsNumber(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || u == '+' || u == '-' || u == '.';
}

} // namespace

metaTreeTextReader::metaTreeTextReader(bool rawStrings) : m_rawStrings(rawStrings)
{
    m_token.reserve(1024);
}

QString metaTreeTextReader::message() const
{
    if (!m_error)
        return QString();
    return QStringLiteral("Line: %1 - %2").arg(m_line).arg(m_errorText);
}

void metaTreeTextReader::fail(const QString &text)
{
    if (!m_error) {
        m_error = true;
        m_errorText = text;
    }
}

metaTreeTextReader::TokenKind metaTreeTextReader::nextToken()
{
    m_token.clear();
    const qsizetype size = m_text.size();
    const QChar *chars = m_text.constData();
    while (m_pos < size) {
        const char16_t c = chars[m_pos++].unicode();
        switch (c) {
        case ' ':
        case '\t':
        case '\r':
        case ',':
            continue;
        case '\n':
            ++m_line;
            continue;
        case '{':
            return OpenSection;
        case '}':
            return CloseSection;
        case '"': {
            // The escapes stay in the token; the parser removes them.
            bool escaped = false;
            while (m_pos < size) {
                const QChar s = chars[m_pos++];
                if (s == QLatin1Char('"') && !escaped)
                    return String;
                if (s == QLatin1Char('\\'))
                    escaped = !escaped;
                else
                    escaped = false;
                m_token.append(s);
            }
            fail(QStringLiteral("unexpected eof file"));
            return EndOfText;
        }
        default:
            if (isWordChar(c)) {
                const qsizetype start = m_pos - 1;
                while (m_pos < size && isWordChar(chars[m_pos].unicode()))
                    ++m_pos;
                m_token = m_text.mid(start, m_pos - start);
                return Word;
            }
            fail(QStringLiteral("ill seperator char"));
            return EndOfText;
        }
    }
    return EndOfText;
}

metaTreePtrT metaTreeTextReader::makeNode(TokenKind kind)
{
    metaTreePtrT node = nullptr;
    if (kind == Word) {
        if (startsNumber(m_token.at(0))) {
            bool ok = false;
            const double value = m_token.toDouble(&ok);
            if (!ok) {
                fail(QStringLiteral("value invalid :") + m_token);
                return nullptr;
            }
            node = metaTreeStore::newDoubleValue(value);
        } else {
            node = metaTreeStore::newName(m_token);
        }
    } else {
        QString text = m_token;
        if (!m_rawStrings && text.contains(QLatin1Char('\\'))) {
            QString *unescaped = nullptr;
            mzComGetStringService()->unescape(text, unescaped);
            if (unescaped) {
                text = *unescaped;
                delete unescaped;
            }
        }
        node = metaTreeStore::newString(text);
    }
    metaTreeStore::setTokenIndex(node, m_line);
    return node;
}

metaTreePtrT metaTreeTextReader::parse(const QString &text)
{
    m_text = text;
    m_pos = 0;
    m_depth = 0;
    m_line = 1;
    m_error = false;
    m_errorText.clear();

    // One level per open section, kept on the heap so that deep nesting
    // cannot exhaust the stack.
    struct Level {
        metaTreePtrT head = nullptr;
        metaTreePtrT last = nullptr;
    };
    std::vector<Level> levels(1);
    metaTreePtrT result = nullptr;
    for (;;) {
        const TokenKind kind = nextToken();
        if (m_error)
            break;
        if (kind == EndOfText) {
            if (m_depth != 0)
                fail(QStringLiteral("section count wrong"));
            else
                result = levels.front().head;
            break;
        }
        if (kind == OpenSection) {
            if (!levels.back().last) {
                fail(QStringLiteral("section without key found"));
                break;
            }
            ++m_depth;
            levels.emplace_back();
            continue;
        }
        if (kind == CloseSection) {
            if (--m_depth < 0) {
                fail(QStringLiteral("section count wrong"));
                break;
            }
            const Level inner = levels.back();
            levels.pop_back();
            // A later section of the same key goes in front of the earlier.
            if (inner.head)
                metaTreeStore::prependChildren(inner.head, levels.back().last);
            continue;
        }
        metaTreePtrT node = makeNode(kind);
        if (!node)
            break;
        Level &level = levels.back();
        if (level.last)
            metaTreeStore::appendToChain(node, level.last);
        else
            level.head = node;
        level.last = node;
    }

    if (!m_error && m_pos < m_text.size())
        fail(QStringLiteral("eof fail"));
    if (m_error) {
        for (const Level &level : levels)
            metaTreeStore::freeNode(level.head);
        return nullptr;
    }
    return result;
}

bool metaTreeTextReader::readFileText(const QString &path, QString &text)
{
    text.clear();
    PFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QTextStream stream(&file);
    stream.setEncoding(QStringConverter::Latin1);
    stream.setAutoDetectUnicode(true);
    text = stream.readAll();
    return true;
}

metaTreePtrT metaTreeTextReader::parseFile(const QString &path)
{
    QString text;
    readFileText(path, text);
    if (text.isEmpty()) {
        m_line = 1;
        m_error = true;
        m_errorText.clear();
        return nullptr;
    }
    return parse(text);
}
