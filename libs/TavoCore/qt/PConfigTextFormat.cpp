// Reading and writing configuration text: blocks, entries, comments, markers,
// the default block, encodings and language code pages.

#include "TavoCore/qt/PConfigTextFormat.h"

#include "TavoCore/qt/PConfig_p.h"
#include "TavoCore/mzcom/mzComAtomic.h"

#include <QIODevice>
#include <QStringConverter>
#include <QStringList>
#include <QTextCodec>
#include <QTextStream>

#include <algorithm>
#include <climits>

// --- language code pages -----------------------------------------------------------

const QHash<QString, QByteArray> &configLanguageCharSets()
{
    static const QHash<QString, QByteArray> table = [] {
        static const char *const rows[][2] = {
            {"german", "windows-1252"},  {"english", "windows-1252"}, {"italian", "windows-1252"},
            {"french", "windows-1252"},  {"spanish", "windows-1252"}, {"portuguese", "windows-1252"},
            {"russian", "windows-1251"}, {"czech", "windows-1250"},   {"slovak", "windows-1250"},
            {"hungarian", "windows-1250"}, {"slovenian", "windows-1250"}, {"dutch", "windows-1252"},
            {"danish", "windows-1252"},  {"finnish", "windows-1252"}, {"japanese", "Shift_JIS"},
            {"japanes", "Shift_JIS"},    {"korean", "cp949"},         {"chinese", "windows-936"},
            {"polish", "windows-1250"},  {"turkish", "windows-1254"}, {"taiwanese", "Big5"},
        };
        QHash<QString, QByteArray> h;
        for (const auto &row : rows)
            h.insert(QLatin1String(row[0]), QByteArray(row[1]));
        return h;
    }();
    return table;
}

namespace {

class CodecCache
{
public:
    QTextCodec *codec(const QByteArray &name)
    {
        {
            PReadSpinLocker locker(&m_lock);
            const auto it = m_codecs.constFind(name);
            if (it != m_codecs.cend())
                return *it;
        }
        QTextCodec *codec = QTextCodec::codecForName(name);
        // The codec tables here match some aliases only in upper case ("CP949").
        if (!codec)
            codec = QTextCodec::codecForName(name.toUpper());
        PWriteSpinLocker locker(&m_lock);
        m_codecs.insert(name, codec); // a miss is remembered as well
        return codec;
    }

private:
    PReadWriteSpinLock m_lock;
    QHash<QByteArray, QTextCodec *> m_codecs;
};

using CodecCacheInstance = mzComLazyInstanceT<CodecCache, 0>;

} // namespace

QString recodeText(const QByteArray &codecName, const QString &text, int direction)
{
    QTextCodec *codec = CodecCacheInstance::instance()->codec(codecName);
    if (!codec)
        return text;
    if (direction == PConfigRecodeDecode)
        return codec->toUnicode(text.toLatin1());
    return QString::fromLatin1(codec->fromUnicode(text));
}

namespace {

const QLatin1Char LineFeed('\n');

bool containsUtf(const QString &codecName)
{
    return codecName.contains(QLatin1String("UTF"));
}

QByteArray languageCodec(const QHash<QString, QByteArray> &languages, const QString &name)
{
    return languages.value(name.toLower());
}

// Decodes the bytes of a configuration file. A byte-order mark selects its
// Unicode encoding. Without one, text that is valid UTF-8 and not plain ASCII
// is read as UTF-8: reading it in a legacy code page and writing it back as
// UTF-8 would encode every such character twice. Anything else is read with
// the fallback codec. False when bytes could not be decoded.
bool decodeBytes(const QByteArray &bytes, QTextCodec *fallback, QString *text, QString *codecName)
{
    if (bytes.size() > INT_MAX) { // beyond what the codecs take in one piece
        *codecName = QString::fromLatin1(fallback->name());
        return false;
    }
    QTextCodec *codec = QTextCodec::codecForUtfText(bytes, nullptr);
    if (!codec) {
        codec = fallback;
        if (!containsUtf(QString::fromLatin1(fallback->name()))) {
            const bool ascii = std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return uchar(c) < 0x80; });
            if (!ascii && bytes.isValidUtf8())
                codec = QTextCodec::codecForName("UTF-8");
        }
    }
    QTextCodec::ConverterState state;
    *text = codec->toUnicode(bytes.constData(), int(bytes.size()), &state);
    *codecName = QString::fromLatin1(codec->name());
    return state.invalidChars == 0 && state.remainingChars == 0;
}

QTextCodec *streamCodec(const QTextStream &stream)
{
    const char *name = QStringConverter::nameForEncoding(stream.encoding());
    QTextCodec *codec = name ? QTextCodec::codecForName(name) : nullptr;
    return codec ? codec : QTextCodec::codecForName("UTF-8");
}

// The whole text of the stream, and the name of the codec it was read with.
// Streams on a device are decoded here, since QTextStream knows only the
// Unicode encodings and Latin-1; streams on a string are text already.
QString readStreamText(QTextStream &stream, const QString &inputCharSet, QString *codecName)
{
    QIODevice *device = stream.device();
    if (!device) {
        *codecName = QString::fromLatin1(streamCodec(stream)->name());
        return stream.readAll();
    }
    QTextCodec *fallback = QTextCodec::codecForName(inputCharSet.toLatin1());
    if (!fallback)
        fallback = streamCodec(stream);
    if (!device->isReadable()) {
        stream.setStatus(QTextStream::ReadCorruptData);
        *codecName = QString::fromLatin1(fallback->name());
        return QString();
    }
    QString text;
    if (!decodeBytes(device->readAll(), fallback, &text, codecName))
        stream.setStatus(QTextStream::ReadCorruptData);
    return text;
}

// --- comment rendering ------------------------------------------------------------

QStringList commentLines(const QString &comment)
{
    QStringList lines;
    if (comment.isEmpty())
        return lines;
    qsizetype start = 0;
    for (;;) {
        qsizetype end = comment.indexOf(LineFeed, start);
        const bool last = end < 0;
        if (last)
            end = comment.size();
        // Only blanks and tabs are removed here.
        qsizetype a = start, b = end;
        while (a < b && (comment.at(a) == QLatin1Char(' ') || comment.at(a) == QLatin1Char('\t')))
            ++a;
        while (b > a && (comment.at(b - 1) == QLatin1Char(' ') || comment.at(b - 1) == QLatin1Char('\t')))
            --b;
        QString line = comment.mid(a, b - a);
        // Stored marker lines become plain comments; the flags decide which
        // marker is written.
        if (line.size() >= 2 && line.at(0) == QLatin1Char('#')) {
            const QChar c = line.at(1);
            if (c == QLatin1Char('!') || c == QLatin1Char('-') || c == QLatin1Char('~') || c == QLatin1Char('='))
                line[1] = QLatin1Char(' ');
        }
        lines.append(line);
        if (last || end + 1 == comment.size())
            break;
        start = end + 1;
    }
    return lines;
}

void putMarker(QStringList &lines, const QString &marker)
{
    if (lines.isEmpty()) {
        lines.append(marker);
        return;
    }
    const int index = lines.size() > 1 && lines.first().isEmpty() ? 1 : 0;
    QString &line = lines[index];
    if (line.startsWith(marker))
        return;
    if (line.startsWith(QLatin1String("#:"))) {
        lines.insert(index, marker);
        return;
    }
    if (line.startsWith(QLatin1String("# ")))
        line.remove(0, 2);
    else if (line.startsWith(QLatin1Char('#')))
        line.remove(0, 1);
    line.prepend(marker);
}

void appendMarker(QStringList &lines, const QString &marker)
{
    if (!lines.isEmpty() && lines.last().startsWith(marker))
        lines.last() = marker;
    else
        lines.append(marker);
}

QString renderBlockComment(const QString &comment, int flags)
{
    QStringList lines = commentLines(comment);
    if (flags & PConfigBlock::HeaderOnly)
        putMarker(lines, QStringLiteral("#~"));
    else if (flags & PConfigBlock::Replace)
        putMarker(lines, QStringLiteral("#!"));
    else if (flags & PConfigBlock::Fixed)
        putMarker(lines, QStringLiteral("#="));
    else if (lines.isEmpty() || (lines.size() == 1 && lines.first().isEmpty()))
        return QString();
    return lines.join(LineFeed) + LineFeed;
}

QString renderItemComment(const QString &comment, int flags)
{
    QStringList lines = commentLines(comment);
    if (flags & PConfigItem::Inactive) {
        appendMarker(lines, QStringLiteral("#:INACTIVE;"));
        return lines.join(LineFeed); // the entry follows on the same line
    }
    if (flags & PConfigItem::CommentedOut) {
        appendMarker(lines, QStringLiteral("#-"));
        return lines.join(LineFeed);
    }
    if (flags & PConfigItem::Override)
        putMarker(lines, QStringLiteral("#!"));
    else if (flags & PConfigItem::Fixed)
        putMarker(lines, QStringLiteral("#="));
    else if (lines.isEmpty())
        return QString();
    return lines.join(LineFeed) + LineFeed;
}

} // namespace

// --- reading --------------------------------------------------------------------

int PConfig::parse(QTextStream &stream, bool update)
{
    QString inputCharSet;
    bool convertLanguages;
    {
        PRecursiveMutexLocker locker(&d->settings->mutex());
        inputCharSet = d->defaultInputCharSet;
        convertLanguages = d->convertLanugageEntries;
    }
    QString detected;
    const QString text = readStreamText(stream, inputCharSet, &detected);
    const bool recode = convertLanguages && !containsUtf(detected);
    const bool multiValue = d->settings->multiValue();
    const QHash<QString, QByteArray> &languages = d->languageCharSets;

    enum Kind { None, Header, Comment, Entry };
    Kind previous = None;
    PRefPtr<PConfigBlock> block;
    QByteArray blockLanguage; // code page of the current block when it is a language
    QString comment;
    QString lastKey;
    QString lastValue;

    const auto enterBlock = [&](const PRefPtr<PConfigBlock> &b) {
        b->setComment(comment);
        b->readMarkers();
        comment.clear();
        if (block.data() != b.data()) {
            block = b;
            blockLanguage = languageCodec(languages, b->name());
        }
    };

    const auto enterEntry = [&](const QString &key, QString value, int flags) {
        previous = Entry;
        if (!block) {
            block = addBlock(DefaultBlockName);
            blockLanguage = languageCodec(languages, block->name());
        }
        if (recode) {
            if (!blockLanguage.isEmpty()) {
                value = recodeText(blockLanguage, value, PConfigRecodeDecode);
            } else {
                const QByteArray keyLanguage = languageCodec(languages, key);
                if (!keyLanguage.isEmpty())
                    value = recodeText(keyLanguage, value, PConfigRecodeDecode);
            }
        }
        value = value.trimmed();
        lastKey = key;
        lastValue = value;

        PRefPtr<PConfigItem> item = block->getItem(key);
        const bool inactiveLine = flags & (PConfigItem::CommentedOut | PConfigItem::Inactive);
        // Where a key holds several values, an inactive line never joins them,
        // and an active line leaves the inactive ones of its key in place.
        const bool ownEntry = multiValue && (inactiveLine || !item) && block->findItem(key);
        if (ownEntry) {
            item = block->addEntry(key, value, flags);
            const PRefPtr<PConfigValImpl> first = item->value();
            first->setValue(value);
            first->setModified(false);
        } else if (update && item && item->value()->isModified()) {
            // The change made in memory wins.
        } else if (item && !multiValue) {
            const PRefPtr<PConfigValImpl> first = item->value();
            const bool wasModified = first->isModified();
            first->setValue(value);
            item->setFlags(flags);
            item->applyDefault(item->defaultText()); // an empty value falls back to the default
            first->setModified(wasModified);
            block->updateItemState(item);
        } else if (item) {
            const PRefPtr<PConfigValImpl> v = item->addValue();
            v->setValue(value);
            v->setModified(false);
        } else {
            item = block->addItem(key, QString(QLatin1String("")), flags);
            const PRefPtr<PConfigValImpl> first = item->value();
            first->setValue(value);
            first->setModified(false);
        }
        item->setComment(comment);
        if (flags == 0)
            item->readMarkers();
        comment.clear();
    };

    const QStringView all(text);
    qsizetype start = 0;
    while (start < all.size()) {
        qsizetype end = all.indexOf(LineFeed, start);
        if (end < 0)
            end = all.size();
        QStringView line = all.mid(start, end - start);
        start = end + 1;

        int flags = 0;
        if (line.startsWith(QLatin1String("#-"))) {
            const QStringView rest = line.mid(2).trimmed();
            if (!(rest.startsWith(QLatin1Char('[')) && rest.indexOf(QLatin1Char(']'), 1) > 0)) {
                line = rest;
                flags = PConfigItem::CommentedOut;
            }
        } else if (line.startsWith(QLatin1String("#:INACTIVE;"))) {
            line = line.mid(11);
            flags = PConfigItem::Inactive;
        }

        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'), 1);
            if (close > 0) {
                previous = Header;
                enterBlock(addBlock(line.mid(1, close - 1).trimmed().toString()));
                continue;
            }
        }

        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QChar first = line.isEmpty() ? QChar() : line.at(0);
        const bool commentStart = first == QLatin1Char(';') || first == QLatin1Char('*')
                || first == QLatin1Char('!') || first == QLatin1Char('#');
        if (eq >= 1 && !commentStart) {
            enterEntry(line.left(eq).trimmed().toString(), line.mid(eq + 1).toString(), flags);
            continue;
        }
        if (eq < 0 || commentStart) {
            previous = Comment;
            comment += line.trimmed();
            comment += LineFeed;
            continue;
        }

        // A line that begins with "=" continues what the previous line was.
        switch (previous) {
        case Comment:
            comment += line.trimmed();
            comment += LineFeed;
            break;
        case Header:
            enterBlock(block);
            break;
        case Entry:
            enterEntry(lastKey, lastValue, 0);
            break;
        case None:
            break;
        }
    }

    {
        PRecursiveMutexLocker locker(&d->settings->mutex());
        d->detectedCharSet = detected;
    }
    {
        PWriteSpinLocker locker(&d->lock);
        d->trailingComment = comment;
    }
    return stream.status() == QTextStream::Ok ? 1 : -2;
}

// --- writing ----------------------------------------------------------------------

namespace {

struct WriteOptions
{
    bool recode = false;
    bool multiValue = false;
};

QString renderConfig(const QList<PRefPtr<PConfigBlock>> &blocks, const QString &trailingComment,
                     const QHash<QString, QByteArray> &languages, const WriteOptions &options,
                     QList<PRefPtr<PConfigValImpl>> *written)
{
    QString out;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const PRefPtr<PConfigBlock> &block = blocks.at(i);
        const QString name = block->name();
        const bool isDefault = name.compare(PConfig::DefaultBlockName, Qt::CaseInsensitive) == 0;
        const QString k = renderBlockComment(block->comment(), block->flags());
        if (!k.isEmpty()) {
            if (!isDefault)
                out += k;
        } else if (i > 0) {
            out += LineFeed;
        }
        if (!isDefault) {
            out += QLatin1Char('[');
            out += name;
            out += QLatin1String("]\n");
        }
        const QByteArray blockLanguage = options.recode ? languageCodec(languages, name) : QByteArray();
        for (const PRefPtr<PConfigItem> &item : block->entries()) {
            out += renderItemComment(item->comment(), item->flags());
            const QString key = item->key();
            QByteArray language = blockLanguage;
            if (options.recode && language.isEmpty())
                language = languageCodec(languages, key);
            // An item without values still gets its line. The comment ends
            // in the marker of an inactive item's first line; its further
            // lines need it too, or they would read back as active.
            const int count = options.multiValue ? qMax(1, item->valueCount()) : 1;
            const QLatin1String marker = item->testFlag(PConfigItem::Inactive)    ? QLatin1String("#:INACTIVE;")
                                         : item->testFlag(PConfigItem::CommentedOut) ? QLatin1String("#-")
                                                                                     : QLatin1String();
            for (int v = 0; v < count; ++v) {
                const PRefPtr<PConfigValImpl> value = item->value(v);
                if (v > 0)
                    out += marker;
                out += key;
                out += QLatin1Char('=');
                if (language.isEmpty())
                    out += value->toString();
                else
                    out += recodeText(language, value->toString(), PConfigRecodeEncode);
                out += LineFeed;
                written->append(value);
            }
        }
    }
    if (!trailingComment.isNull())
        out += trailingComment;
    return out;
}

} // namespace

int PConfig::write(QTextStream &stream)
{
    QString codecName;
    bool convertLanguages;
    {
        PRecursiveMutexLocker locker(&d->settings->mutex());
        codecName = d->keepCharSet && !d->detectedCharSet.isEmpty() ? d->detectedCharSet : d->defaultOutputCharSet;
        convertLanguages = d->convertLanugageEntries;
    }

    // Held throughout, so that no block comes or goes while the file is written.
    PReadSpinLocker locker(&d->lock);

    QTextCodec *codec = QTextCodec::codecForName(codecName.toLatin1());
    if (!codec)
        codec = streamCodec(stream); // an unknown name leaves the stream's codec
    const bool byteOrderMark = containsUtf(codecName);

    WriteOptions options;
    options.multiValue = d->settings->multiValue();
    options.recode = convertLanguages && !containsUtf(QString::fromLatin1(codec->name()));

    QList<PRefPtr<PConfigValImpl>> written;
    QString text = renderConfig(d->blocks, d->trailingComment, d->languageCharSets, options, &written);

    if (QIODevice *device = stream.device()) {
        QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
        QByteArray bytes;
        if (byteOrderMark) {
            const QChar mark(0xFEFF);
            bytes = codec->fromUnicode(&mark, 1, &state);
        }
        bytes += codec->fromUnicode(text.constData(), int(text.size()), &state);
        if (state.invalidChars > 0) {
            // The codec cannot hold every character; writing would replace
            // them. UTF-8 keeps them all.
            codec = QTextCodec::codecForName("UTF-8");
            options.recode = false;
            written.clear();
            text = renderConfig(d->blocks, d->trailingComment, d->languageCharSets, options, &written);
            bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
        }
        stream.flush();
        if (device->write(bytes) != bytes.size())
            stream.setStatus(QTextStream::WriteFailed);
    } else {
        stream << text;
    }

    const bool ok = stream.status() == QTextStream::Ok;
    if (ok) {
        for (const PRefPtr<PConfigValImpl> &value : qAsConst(written))
            value->setModified(false);
    }
    return ok ? 1 : -2;
}
