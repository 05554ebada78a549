#include "TavoCore/qt/XMLFileC.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextCodec>

#include <array>

namespace {

enum class TokenKind { None, StartTag, EndTag, Text, Comment, Declaration };

// Deeper documents are refused so that the recursive walks over a tree (writer,
// copy, visitor, destructor) cannot run out of stack on hostile input.
constexpr int kMaxDepth = 4096;

constexpr int kNamedEntities = 2;
constexpr int kNumericReferences = 1;

struct NamedEntity {
    char16_t character;
    const char *text;
};

constexpr std::array<NamedEntity, 5> kNamedEntityTable = { {
    { u'&', "&amp;" },
    { u'<', "&lt;" },
    { u'>', "&gt;" },
    { u'\'', "&apos;" },
    { u'"', "&quot;" },
} };

// Characters written as numeric references: '"', '<', '>' and U+00A0..U+00FF.
constexpr bool isNumericReferenceCharacter(char16_t c)
{
    return c == u'"' || c == u'<' || c == u'>' || (c >= 0xA0 && c <= 0xFF);
}

inline bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\r' || u == u'\n' || u == 0xFFFF;
}

// Blanks that end a tag name: the four ASCII ones.
qsizetype firstNameBlank(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u == u' ' || u == u'\t' || u == u'\r' || u == u'\n')
            return i;
    }
    return -1;
}

inline bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

QString decodeBytes(const QByteArray &bytes, QTextCodec *codec)
{
    // The decoder drops a byte-order mark of the codec's own kind.
    QTextDecoder decoder(codec);
    return decoder.toUnicode(bytes);
}

} // namespace

XMLContentHandlerI::~XMLContentHandlerI() = default;

// --------------------------------------------------------- XMLDomContentHandler

XMLDomContentHandler::XMLDomContentHandler(XMLTagC *root)
{
    m_stack.append(root);
}

bool XMLDomContentHandler::startTag(const QString &name)
{
    m_stack.append(m_stack.last()->insertTag(name));
    return true;
}

bool XMLDomContentHandler::attribute(const QString &name, const QString &value)
{
    if (!m_stack.last()->insertAttribute(name, value)->isValid()) {
        m_errorText = QStringLiteral("Duplicate attributes not allowed");
        return false;
    }
    return true;
}

bool XMLDomContentHandler::text(const QString &text)
{
    m_stack.last()->setValue(text);
    return true;
}

bool XMLDomContentHandler::endTag(const QString &)
{
    // The parser has matched the names already; the root is never popped.
    if (m_stack.size() > 1)
        m_stack.removeLast();
    return true;
}

// ------------------------------------------------------------- XMLFileCPrivate

class XMLFileCPrivate
{
public:
    explicit XMLFileCPrivate(XMLFileC *q) : root(QString(), q, nullptr) {}

    // Input.
    void startInput(QTextCodec *initialCodec);
    bool atEnd() const { return position >= input.size(); }
    QChar readChar();
    void rewind();
    TokenKind nextToken(QString &token);
    TokenKind collectUntilClose(QString &token, TokenKind kind);
    TokenKind collectComment(QString &token);

    void parse(XMLContentHandlerI *handler);
    void applyDeclaredEncoding(const QString &header);
    void parseAttributes(const QString &text, XMLContentHandlerI *handler);
    QString decodeText(const QString &text) const;
    QChar decodeEntity(const QString &body) const;

    void writeDocument(QString &out, bool compact);
    void writeTag(QString &out, XMLTagC *tag, const QString &indent, bool compact);
    QString escape(const QString &text) const;

    void setError(const QString &text);
    bool readInto(XMLTagC *target);

    // The input is decoded as a whole; a header naming another codec decodes
    // the raw bytes again.
    QByteArray rawInput;
    bool inputFromBytes = false;
    QString input;
    qsizetype position = 0;
    QTextCodec *codec = nullptr;
    bool codecSwitched = false;
    QList<QChar> pushBack;

    bool error = false;
    QString errorText;
    int errorLine = 0;
    QString header;
    bool headerRequired = true;
    int currentLine = 0;
    bool autoInsert = false;
    QString docType;
    bool checkDocType = false;
    QString encoding;
    bool byteOrderMark = true;
    int writeEscapeFlags = kNamedEntities | kNumericReferences;
    int readDecodeFlags = kNamedEntities | kNumericReferences;
    XMLTagC root;
};

void XMLFileCPrivate::setError(const QString &text)
{
    error = true;
    errorText = text;
    errorLine = currentLine;
}

void XMLFileCPrivate::startInput(QTextCodec *initialCodec)
{
    codec = initialCodec;
    codecSwitched = false;
    position = 0;
    pushBack.clear();
    currentLine = 1;
    if (inputFromBytes)
        input = decodeBytes(rawInput, codec);
}

void XMLFileCPrivate::rewind()
{
    position = 0;
    if (inputFromBytes)
        input = decodeBytes(rawInput, codec);
}

QChar XMLFileCPrivate::readChar()
{
    QChar c;
    if (!pushBack.isEmpty())
        c = pushBack.takeLast();
    else
        c = input.at(position++);
    if (c == u'\n')
        ++currentLine;
    return c;
}

TokenKind XMLFileCPrivate::collectUntilClose(QString &token, TokenKind kind)
{
    while (!atEnd()) {
        const QChar c = readChar();
        if (c == u'>')
            break;
        token += c;
    }
    return kind;
}

// A comment ends at "-->"; the dashes of a near miss are not kept (the text is
// thrown away anyway).
TokenKind XMLFileCPrivate::collectComment(QString &token)
{
    int dashes = 0;
    while (!atEnd()) {
        const QChar c = readChar();
        if (dashes == 2) {
            if (c == u'>')
                break;
            token += c;
            dashes = 0;
        } else if (c == u'-') {
            ++dashes;
        } else {
            token += c;
            dashes = 0;
        }
    }
    return TokenKind::Comment;
}

// The end-of-input test deliberately ignores the push-back stack: a '<' pushed
// back at the very end of the input starts no token.
TokenKind XMLFileCPrivate::nextToken(QString &token)
{
    token.clear();
    if (error)
        return TokenKind::None;
    while (!atEnd()) {
        QChar c = readChar();
        if (isBlank(c))
            continue;
        if (c == u'>') {
            setError(QStringLiteral("Found '>' at begin of token!"));
            continue;
        }
        if (c != u'<') {
            token += c;
            while (!atEnd()) {
                c = readChar();
                if (c == u'<') {
                    pushBack.append(c);
                    break;
                }
                token += c;
            }
            return TokenKind::Text;
        }
        if (atEnd())
            break;
        c = readChar();
        if (c == u'<' || c == u'>') {
            setError(QStringLiteral("Found illegal (%1) character at begin of token!").arg(c));
            continue;
        }
        if (c == u'/')
            return collectUntilClose(token, TokenKind::EndTag);
        if (c == u'!') {
            if (atEnd())
                return TokenKind::Declaration;
            // The character after "<!" is consumed: "-" of a comment, "D" of
            // DOCTYPE, "[" of CDATA.
            if (readChar() == u'-')
                return collectComment(token);
            return collectUntilClose(token, TokenKind::Declaration);
        }
        token += c;
        return collectUntilClose(token, TokenKind::StartTag);
    }
    return TokenKind::None;
}

void XMLFileCPrivate::applyDeclaredEncoding(const QString &headerText)
{
    static const QRegularExpression re(QStringLiteral("encoding=\"([^\"]+)\""));
    const QRegularExpressionMatch m = re.match(headerText);
    if (!m.hasMatch())
        return;
    const QString name = m.captured(1);
    // Once per read: a header met again after the rewind must not restart it.
    if (codecSwitched || name.compare(encoding, Qt::CaseInsensitive) == 0)
        return;
    codecSwitched = true;
    encoding = name;
    if (QTextCodec *declared = QTextCodec::codecForName(name.toLatin1()))
        codec = declared;
    rewind();
}

// One level per open element, kept on a stack of the names expected to close
// them rather than on the call stack. Entering a level takes the codec's name
// as the encoding; the first error ends every level.
void XMLFileCPrivate::parse(XMLContentHandlerI *handler)
{
    QStringList open;
    encoding = QString::fromLatin1(codec->name());
    QString token;
    while (!error) {
        const TokenKind kind = nextToken(token);
        if (kind == TokenKind::None) {
            if (atEnd())
                return;
            continue;
        }
        if (token.isEmpty()) {
            setError(QStringLiteral("Empty token!"));
            return;
        }
        switch (kind) {
        case TokenKind::StartTag: {
            if (token.startsWith(u'?')) {
                header = token;
                if (token.size() == 1 || !token.endsWith(u'?')) {
                    setError(QStringLiteral("Missing closing ? in header!"));
                    return;
                }
                if (token.contains(QLatin1String("encoding=")))
                    applyDeclaredEncoding(token);
                break;
            }
            if (header.isEmpty() && headerRequired) {
                setError(QStringLiteral("Missing <?xml header!"));
                return;
            }
            const bool selfClosing = token.endsWith(u'/');
            if (selfClosing)
                token.chop(1);
            if (!selfClosing && open.size() >= kMaxDepth) {
                setError(QStringLiteral("Nesting too deep!"));
                return;
            }
            const qsizetype blank = firstNameBlank(token);
            const QString name = blank < 0 ? token : token.left(blank);
            if (!handler->startTag(name)) {
                setError(handler->errorText());
                return;
            }
            parseAttributes(token, handler);
            if (selfClosing) {
                if (!handler->endTag(name))
                    setError(handler->errorText());
            } else {
                open.append(name);
                encoding = QString::fromLatin1(codec->name());
            }
            break;
        }
        case TokenKind::EndTag:
            if (open.isEmpty() || token != open.last()) {
                setError(QStringLiteral("End token != start token!"));
                return;
            }
            open.removeLast();
            if (!handler->endTag(token))
                setError(handler->errorText());
            break;
        case TokenKind::Text:
            if (!handler->text(decodeText(token)))
                setError(handler->errorText());
            break;
        case TokenKind::Comment:
            break;
        case TokenKind::Declaration:
            if (checkDocType && !docType.isEmpty() && !token.contains(docType)) {
                setError(QStringLiteral("Wrong DOCTYPE expected: ") + docType + QStringLiteral(" got: ") + token);
                return;
            }
            // "<!DOCTYPE x>" arrives as "OCTYPE x": the type keeps its blank.
            docType = token.mid(6);
            break;
        case TokenKind::None:
            break;
        }
    }
}

void XMLFileCPrivate::parseAttributes(const QString &text, XMLContentHandlerI *handler)
{
    const qsizetype blank = firstNameBlank(text);
    if (blank < 0)
        return;
    bool tagError = false;
    auto fail = [&](const QString &message) {
        setError(message);
        tagError = true;
    };
    if (!XMLFileC::isValidName(text.left(blank)))
        fail(QStringLiteral("Invalid tag name!"));

    QString name;
    QString value;
    QChar quote;
    bool inValue = false;
    bool blankSeen = true;
    bool stopped = false;
    const qsizetype n = text.size();
    for (qsizetype i = blank + 1; i < n && !stopped; ++i) {
        const QChar c = text.at(i);
        if (inValue) {
            if (c != quote) {
                value += c;
                continue;
            }
            if (!XMLFileC::isValidName(name))
                fail(QStringLiteral("Invalid name (%1) in attribute!").arg(name));
            if (!handler->attribute(name, decodeText(value))) {
                fail(handler->errorText());
                return;
            }
            name.clear();
            value.clear();
            inValue = false;
            blankSeen = false;
            continue;
        }
        if (isBlank(c)) {
            // Blanks inside a name are dropped.
            if (name.isEmpty())
                blankSeen = true;
            continue;
        }
        if (c != u'=') {
            name += c;
            continue;
        }
        ++i;
        while (i < n && isBlank(text.at(i)))
            ++i;
        stopped = true;
        if (i >= n || name.isEmpty()) {
            fail(QStringLiteral("Error in attributes!"));
        } else if (text.at(i) != u'"' && text.at(i) != u'\'') {
            fail(QStringLiteral("Missing quotes in attributes!"));
        } else if (!blankSeen) {
            fail(QStringLiteral("Missing white space before name in attributes!"));
        } else {
            stopped = false;
            quote = text.at(i);
            inValue = true;
        }
    }
    if ((inValue || !name.isEmpty()) && !tagError)
        fail(QStringLiteral("Error in attributes!"));
}

QChar XMLFileCPrivate::decodeEntity(const QString &body) const
{
    if (readDecodeFlags & kNamedEntities) {
        const QString entity = u'&' + body + u';';
        for (const NamedEntity &e : kNamedEntityTable) {
            if (entity.compare(QLatin1String(e.text), Qt::CaseInsensitive) == 0)
                return QChar(e.character);
        }
    }
    if (!(readDecodeFlags & kNumericReferences))
        return QChar();
    int base = 16;
    qsizetype i = 0;
    if (body.startsWith(u'#')) {
        base = 10;
        i = 1;
        if (body.size() > 1 && body.at(1) == u'x') {
            base = 16;
            i = 2;
        }
    }
    // 16 bits: larger values wrap.
    char16_t value = 0;
    for (; i < body.size(); ++i) {
        const char16_t c = body.at(i).unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return QChar();
        value = char16_t(value * base + digit);
    }
    return QChar(value);
}

QString XMLFileCPrivate::decodeText(const QString &text) const
{
    if (readDecodeFlags == 0)
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype amp = -1;
    for (const QChar c : text) {
        if (c == u'&') {
            amp = out.size();
            out += c;
        } else if (c == u';' && amp >= 0) {
            const QChar decoded = decodeEntity(out.mid(amp + 1));
            if (!decoded.isNull()) {
                out.truncate(amp);
                out += decoded;
            } else {
                out += c;
            }
            amp = -1;
        } else {
            out += c;
        }
    }
    return out;
}

QString XMLFileCPrivate::escape(const QString &text) const
{
    if (writeEscapeFlags == 0)
        return text;
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == 0)
            break;
        bool done = false;
        if (writeEscapeFlags & kNamedEntities) {
            for (const NamedEntity &e : kNamedEntityTable) {
                if (e.character == u) {
                    out += QLatin1String(e.text);
                    done = true;
                    break;
                }
            }
        }
        if (done)
            continue;
        if ((writeEscapeFlags & kNumericReferences) && isNumericReferenceCharacter(u)) {
            out += QLatin1String("&#") + QString::number(u) + u';';
            continue;
        }
        out += c;
    }
    return out;
}

// Walks with the tags' own cursors, which callers can observe afterwards.
void XMLFileCPrivate::writeTag(QString &out, XMLTagC *tag, const QString &indent, bool compact)
{
    const QString ind = compact ? QString() : indent;
    const QLatin1String lineEnd(compact ? "" : "\n");
    out += ind;
    out += u'<';
    out += tag->name();
    for (XMLAttributeC *a = tag->startAttributeIteration(); a; a = tag->iterateAttributes()) {
        const QString v = a->value();
        const QChar quote = v.contains(u'"') ? u'\'' : u'"';
        out += u' ';
        out += a->name();
        out += u'=';
        out += quote;
        out += escape(v);
        out += quote;
    }
    if (tag->tagCount() == 0) {
        if (!tag->value().isEmpty()) {
            out += u'>';
            out += escape(tag->value());
            out += QLatin1String("</");
            out += tag->name();
            out += u'>';
        } else {
            out += QLatin1String("/>");
        }
        out += lineEnd;
        return;
    }
    out += u'>';
    out += lineEnd;
    const QString childIndent = indent + QLatin1String("  ");
    for (XMLTagC *child = tag->startTagIteration(); child; child = tag->iterateTags())
        writeTag(out, child, childIndent, compact);
    out += ind;
    out += QLatin1String("</");
    out += tag->name();
    out += u'>';
    out += lineEnd;
}

void XMLFileCPrivate::writeDocument(QString &out, bool compact)
{
    out += QLatin1String("<?xml version=\"1.0\"");
    if (!encoding.isEmpty())
        out += QLatin1String(" encoding=\"") + encoding + u'"';
    out += QLatin1String("?>");
    if (!docType.isEmpty()) {
        if (!compact)
            out += u'\n';
        out += QLatin1String("<!DOCTYPE ") + docType + u'>';
    }
    if (!compact)
        out += u'\n';
    for (XMLTagC *tag = root.startTagIteration(); tag; tag = root.iterateTags())
        writeTag(out, tag, QString(), compact);
}

bool XMLFileCPrivate::readInto(XMLTagC *target)
{
    XMLDomContentHandler handler(target);
    parse(&handler);
    rawInput.clear();
    input.clear();
    pushBack.clear();
    return !error;
}

// --------------------------------------------------------------------- XMLFileC

XMLFileC::XMLFileC() : d(std::make_unique<XMLFileCPrivate>(this)) {}

XMLFileC::~XMLFileC()
{
    clear();
}

void XMLFileC::clear()
{
    d->error = false;
    d->errorLine = 0;
    d->errorText.clear();
    d->header.clear();
    d->root.deleteAllTags();
    d->root.deleteAllAttributes();
    d->root.setValue(QString());
}

bool XMLFileC::read(const QString &path)
{
    clear();
    d->currentLine = 1;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        d->setError(QStringLiteral("Can't open file!"));
        return false;
    }
    d->rawInput = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        d->rawInput.clear();
        d->setError(QStringLiteral("Can't open file!"));
        return false;
    }
    file.close();
    d->inputFromBytes = true;
    d->startInput(QTextCodec::codecForUtfText(d->rawInput, QTextCodec::codecForLocale()));
    return d->readInto(&d->root);
}

bool XMLFileC::readFromString(const QString &text)
{
    clear();
    d->inputFromBytes = false;
    d->input = text;
    d->startInput(QTextCodec::codecForLocale());
    return d->readInto(&d->root);
}

bool XMLFileC::write(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        d->setError(QStringLiteral("Can't write file!"));
        return false;
    }
    QString text;
    d->writeDocument(text, false);
    QTextCodec *codec = d->encoding.isEmpty() ? nullptr : QTextCodec::codecForName(d->encoding.toLatin1());
    if (!codec)
        codec = QTextCodec::codecForLocale();
    const bool bom = !d->encoding.isEmpty() && d->byteOrderMark;
    QTextEncoder encoder(codec, bom ? QTextCodec::DefaultConversion : QTextCodec::IgnoreHeader);
    const QByteArray bytes = encoder.fromUnicode(text);
    if (file.write(bytes) != bytes.size() || !file.flush())
        d->setError(QStringLiteral("Can't write file!"));
    file.close();
    return !d->error;
}

bool XMLFileC::writeToString(QString &out, bool compact)
{
    out.clear();
    d->writeDocument(out, compact);
    return true;
}

bool XMLFileC::tagToString(QString &out, XMLTagC *tag, bool compact)
{
    out = QStringLiteral("<?xml version=\"1.0\"?>");
    if (!compact)
        out += u'\n';
    d->writeTag(out, tag ? tag : XMLTagC::nullTag(), QString(), compact);
    return true;
}

XMLTagC *XMLFileC::data()
{
    return &d->root;
}

bool XMLFileC::hasError() const
{
    return d->error;
}

QString XMLFileC::errorText() const
{
    return d->errorText;
}

int XMLFileC::errorLineNr() const
{
    return d->errorLine;
}

QString XMLFileC::header() const
{
    return d->header;
}

bool XMLFileC::autoInsert() const
{
    return d->autoInsert;
}

void XMLFileC::setAutoInsert(bool on)
{
    d->autoInsert = on;
}

QString XMLFileC::encoding() const
{
    return d->encoding;
}

void XMLFileC::setEncoding(const QString &encoding)
{
    d->encoding = encoding;
}

void XMLFileC::setDocType(const QString &docType, bool check)
{
    d->docType = docType;
    d->checkDocType = check;
}

QString XMLFileC::docType() const
{
    return d->docType;
}

void XMLFileC::accept(XMLTraversalI *visitor)
{
    d->root.accept(visitor);
}

bool XMLFileC::isValidName(const QString &name)
{
    if (name.isEmpty())
        return false;
    const char16_t first = name.at(0).unicode();
    if (!isAsciiLetter(first) && first != u'_' && first != u':')
        return false;
    for (qsizetype i = 1; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        if (!isAsciiLetter(c) && !(c >= u'0' && c <= u'9') && c != u'.' && c != u'-' && c != u'_' && c != u':')
            return false;
    }
    return true;
}
