#include "TavoCore/translate/PNlsTranslator.h"

#include "TavoCore/mzcom/mzComLog.h"
#include "TavoCore/qt/PString.h"
#include "TavoCore/translate/ptranslate_p.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

MZCOM_LOG_CATEGORY(s_log, "tessaro.libs.TavoCore.translate");

namespace {

// Texts handed to Qt's lookup are UTF-8.
QByteArray toUtf8Text(const char *text, int encoding)
{
    if (!text)
        return QByteArray();
    if (encoding == 1)
        return QByteArray(text);
    return QString::fromLatin1(text).toUtf8();
}

inline const char *nullable(const QByteArray &text, const char *original)
{
    return original ? text.constData() : nullptr;
}

// The lookup arguments for trace lines: each text as Latin-1, null as empty.
QString lookupTrace(const char *format, const char *context, const char *sourceText, const char *disambiguation,
                    int encoding)
{
    return QString::fromLatin1(format)
        .arg(QString::fromLatin1(context ? context : ""), QString::fromLatin1(sourceText ? sourceText : ""),
             QString::fromLatin1(disambiguation ? disambiguation : ""))
        .arg(encoding);
}

} // namespace

// --------------------------------------------------------- PNlsTranslatorBase

PNlsTranslatorBase::PNlsTranslatorBase(const QString &module, const QString &language,
                                       PTranslateManagerPrivate *manager, bool useOverride)
    : m_manager(manager), m_language(language), m_module(module), m_useOverride(useOverride ? 1 : 0)
{
}

PNlsTranslatorBase::~PNlsTranslatorBase()
{
    if (QCoreApplication::instance())
        QCoreApplication::removeTranslator(this);
}

bool PNlsTranslatorBase::answeredBeforeLookup(const char *context, const char *sourceText,
                                              const char *disambiguation, int encoding, int n, QString &answer) const
{
    answer.clear();
    if (!sourceText)
        return true;
    if (m_useOverride && m_manager)
        answer = m_manager->overrideTranslate(m_language, context, sourceText, disambiguation, encoding, n);
    return !answer.isEmpty();
}

QString PNlsTranslatorBase::translate(const char *context, const char *sourceText, const char *disambiguation,
                                      int n) const
{
    return translate(context, sourceText, disambiguation, 1, n);
}

QString PNlsTranslatorBase::translate(const char *context, const char *sourceText, const char *disambiguation,
                                      int encoding, int n) const
{
    QString answer;
    if (answeredBeforeLookup(context, sourceText, disambiguation, encoding, n, answer))
        return answer;
    if (encoding != 0)
        MZCOM_LOG(s_log, mzComLogTrace,
                  lookupTrace("translate UTF8: '%1', '%2', '%3', %4", context, sourceText, disambiguation, encoding));
    const QByteArray ctx = toUtf8Text(context, encoding);
    const QByteArray src = toUtf8Text(sourceText, encoding);
    const QByteArray dis = toUtf8Text(disambiguation, encoding);
    const QString found = QTranslator::translate(nullable(ctx, context), src.constData(),
                                                 nullable(dis, disambiguation), n);
    if (!found.isEmpty()) {
        MZCOM_LOG(s_log, mzComLogTrace,
                  lookupTrace("translate: '%1', '%2', '%3', %4", context, sourceText, disambiguation, encoding));
        MZCOM_LOG(s_log, mzComLogTrace, QStringLiteral("found: %1").arg(found));
        return found;
    }
    if (context)
        return translate(nullptr, sourceText, disambiguation, encoding, n);
    return QString();
}

bool PNlsTranslatorBase::load(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        MZCOM_LOG(s_log, mzComLogWarn, QStringLiteral("module %1 does not exist").arg(path));
    if (QTranslator::load(info.absoluteFilePath()))
        return true;
    MZCOM_LOG(s_log, mzComLogWarn, QStringLiteral("could not load %1").arg(path));
    return false;
}

QString PNlsTranslatorBase::translateString(const QString &text, bool *found) const
{
    if (found)
        *found = true;
    QString result = translate(nullptr, text.toUtf8().constData(), nullptr, 1, -1);
    if (result.isEmpty())
        result = translate(nullptr, text.toLatin1().constData(), nullptr, 0, -1);
    if (!result.isEmpty())
        return result;
    if (found)
        *found = false;
    return text;
}

// ------------------------------------------------------------- PNlsTranslator

PNlsTranslator::PNlsTranslator(const QString &module, const QString &language, PTranslateManagerPrivate *manager,
                               bool useOverride)
    : PNlsTranslatorBase(module, language, manager, useOverride)
{
}

PNlsTranslator::~PNlsTranslator() = default;

QString PNlsTranslator::translate(const char *context, const char *sourceText, const char *disambiguation,
                                  int encoding, int n) const
{
    QString answer;
    if (answeredBeforeLookup(context, sourceText, disambiguation, encoding, n, answer))
        return answer;
    const QString key = encoding == 1 ? QString::fromUtf8(sourceText) : QString::fromLatin1(sourceText);
    return m_table.value(key);
}

QString PNlsTranslator::translateString(const QString &text, bool *found) const
{
    const QString result = translate(nullptr, text.toUtf8().constData(), nullptr, 1, -1);
    if (found)
        *found = !result.isEmpty();
    return result.isEmpty() ? text : result;
}

// Without a byte-order mark the file is ISO 8859-1 for the source texts while
// the translations are in the system's code page; with one, the whole file is
// in that Unicode form.
bool PNlsTranslator::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    file.close();

    QTextCodec *latin1 = QTextCodec::codecForMib(4);
    QTextCodec *codec = QTextCodec::codecForUtfText(bytes, latin1);
    const bool redecodeTranslations = codec == latin1;
    QTextCodec *localCodec = QTextCodec::codecForLocale();
    const QString text = QTextDecoder(codec).toUnicode(bytes);

    const QString separators = QStringLiteral(" ,");
    const QString quotes = QStringLiteral("\"'");
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        qsizetype lineEnd = end;
        if (lineEnd > start && text.at(lineEnd - 1) == u'\r')
            --lineEnd;
        const QString line = text.mid(start, lineEnd - start);
        start = end + 1;

        QStringList fields = splitQuotedAny(line, separators, quotes, u'\\', false);
        if (fields.size() != 2)
            continue;
        if (redecodeTranslations)
            fields[1] = localCodec->toUnicode(fields.at(1).toLatin1());
        MZCOM_LOG(s_log, mzComLogTrace, QStringLiteral("nls load: %1=%2").arg(fields.at(0), fields.at(1)));
        const QString source = decodeNlsEscapes(fields.at(0));
        const QString translation = decodeNlsEscapes(fields.at(1));
        MZCOM_LOG(s_log, mzComLogTrace, QStringLiteral("nls load: esc %1=%2").arg(source, translation));
        m_table.insert(source, translation);
    }
    return true;
}

QString decodeNlsEscapes(const QString &text, bool skipNul)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\\') {
            out += c;
            continue;
        }
        if (i + 1 >= n) {
            // A lone backslash at the end escapes nothing and stays.
            out += c;
            break;
        }
        const char16_t e = text.at(++i).unicode();
        if (e >= u'0' && e <= u'9') {
            // The low 16 bits of the whole run of digits.
            char16_t code = 0;
            while (i < n && text.at(i) >= u'0' && text.at(i) <= u'9') {
                code = char16_t(code * 10 + (text.at(i).unicode() - u'0'));
                ++i;
            }
            --i;
            if (code != 0 || !skipNul)
                out += QChar(code);
            continue;
        }
        switch (e) {
        case u'n': out += QChar(10); break;
        case u'a': out += QChar(7); break;
        case u'r': out += QChar(13); break;
        case u't': out += QChar(9); break;
        case u'b': out += QChar(8); break;
        case u'f': out += QChar(12); break;
        default: out += QChar(e); break; // "\\" included
        }
    }
    return out;
}
