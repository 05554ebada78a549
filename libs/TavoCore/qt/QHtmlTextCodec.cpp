#include "TavoCore/qt/QHtmlTextCodec.h"

#include <QMutex>
#include <QPointer>

namespace {

struct EntityRow {
    const char *name;
    char16_t code;
};

// Entered in this order, so later rows win: the name nbsp decodes to the blank,
// and both the blank and U+00A0 encode as nbsp.
constexpr EntityRow kEntities[] = {
    // Greek letters, mathematical symbols and Latin-1 of HTML 4.01, then the
    // entities of the characters that HTML markup itself uses.
    { "Alpha", 0x0391 }, { "alpha", 0x03B1 }, { "Beta", 0x0392 }, { "beta", 0x03B2 },
    { "Gamma", 0x0393 }, { "gamma", 0x03B3 }, { "Delta", 0x0394 }, { "delta", 0x03B4 },
    { "Epsilon", 0x0395 }, { "epsilon", 0x03B5 }, { "Zeta", 0x0396 }, { "zeta", 0x03B6 },
    { "Eta", 0x0397 }, { "eta", 0x03B7 }, { "Theta", 0x0398 }, { "theta", 0x03B8 },
    { "Iota", 0x0399 }, { "iota", 0x03B9 }, { "Kappa", 0x039A }, { "kappa", 0x03BA },
    { "Lambda", 0x039B }, { "lambda", 0x03BB }, { "Mu", 0x039C }, { "mu", 0x03BC },
    { "Nu", 0x039D }, { "nu", 0x03BD }, { "Xi", 0x039E }, { "xi", 0x03BE }, { "Omicron", 0x039F },
    { "omicron", 0x03BF }, { "Pi", 0x03A0 }, { "pi", 0x03C0 }, { "Rho", 0x03A1 },
    { "rho", 0x03C1 }, { "Sigma", 0x03A3 }, { "sigmaf", 0x03C2 }, { "sigma", 0x03C3 },
    { "Tau", 0x03A4 }, { "tau", 0x03C4 }, { "Upsilon", 0x03A5 }, { "upsilon", 0x03C5 },
    { "Phi", 0x03A6 }, { "phi", 0x03C6 }, { "Chi", 0x03A7 }, { "chi", 0x03C7 }, { "Psi", 0x03A8 },
    { "psi", 0x03C8 }, { "Omega", 0x03A9 }, { "omega", 0x03C9 }, { "thetasym", 0x03D1 },
    { "upsih", 0x03D2 }, { "piv", 0x03D6 }, { "forall", 0x2200 }, { "part", 0x2202 },
    { "exist", 0x2203 }, { "empty", 0x2205 }, { "nabla", 0x2207 }, { "isin", 0x2208 },
    { "notin", 0x2209 }, { "ni", 0x220B }, { "prod", 0x220F }, { "sum", 0x2211 },
    { "minus", 0x2212 }, { "lowast", 0x2217 }, { "radic", 0x221A }, { "prop", 0x221D },
    { "infin", 0x221E }, { "ang", 0x2220 }, { "and", 0x2227 }, { "or", 0x2228 }, { "cap", 0x2229 },
    { "cup", 0x222A }, { "int", 0x222B }, { "there4", 0x2234 }, { "sim", 0x223C },
    { "cong", 0x2245 }, { "asymp", 0x2248 }, { "ne", 0x2260 }, { "equiv", 0x2261 },
    { "le", 0x2264 }, { "ge", 0x2265 }, { "sub", 0x2282 }, { "sup", 0x2283 }, { "nsub", 0x2284 },
    { "sube", 0x2286 }, { "supe", 0x2287 }, { "oplus", 0x2295 }, { "otimes", 0x2297 },
    { "perp", 0x22A5 }, { "sdot", 0x22C5 }, { "loz", 0x25CA }, { "nbsp", 0x00A0 },
    { "iexcl", 0x00A1 }, { "cent", 0x00A2 }, { "pound", 0x00A3 }, { "curren", 0x00A4 },
    { "yen", 0x00A5 }, { "brvbar", 0x00A6 }, { "sect", 0x00A7 }, { "uml", 0x00A8 },
    { "copy", 0x00A9 }, { "ordf", 0x00AA }, { "laquo", 0x00AB }, { "not", 0x00AC },
    { "shy", 0x00AD }, { "reg", 0x00AE }, { "macr", 0x00AF }, { "deg", 0x00B0 },
    { "plusmn", 0x00B1 }, { "sup2", 0x00B2 }, { "sup3", 0x00B3 }, { "acute", 0x00B4 },
    { "micro", 0x00B5 }, { "para", 0x00B6 }, { "middot", 0x00B7 }, { "cedil", 0x00B8 },
    { "sup1", 0x00B9 }, { "ordm", 0x00BA }, { "raquo", 0x00BB }, { "frac14", 0x00BC },
    { "frac12", 0x00BD }, { "frac34", 0x00BE }, { "iquest", 0x00BF }, { "Agrave", 0x00C0 },
    { "Aacute", 0x00C1 }, { "Acirc", 0x00C2 }, { "Atilde", 0x00C3 }, { "Auml", 0x00C4 },
    { "Aring", 0x00C5 }, { "AElig", 0x00C6 }, { "Ccedil", 0x00C7 }, { "Egrave", 0x00C8 },
    { "Eacute", 0x00C9 }, { "Ecirc", 0x00CA }, { "Euml", 0x00CB }, { "Igrave", 0x00CC },
    { "Iacute", 0x00CD }, { "Icirc", 0x00CE }, { "Iuml", 0x00CF }, { "ETH", 0x00D0 },
    { "Ntilde", 0x00D1 }, { "Ograve", 0x00D2 }, { "Oacute", 0x00D3 }, { "Ocirc", 0x00D4 },
    { "Otilde", 0x00D5 }, { "Ouml", 0x00D6 }, { "times", 0x00D7 }, { "Oslash", 0x00D8 },
    { "Ugrave", 0x00D9 }, { "Uacute", 0x00DA }, { "Ucirc", 0x00DB }, { "Uuml", 0x00DC },
    { "Yacute", 0x00DD }, { "THORN", 0x00DE }, { "szlig", 0x00DF }, { "agrave", 0x00E0 },
    { "aacute", 0x00E1 }, { "acirc", 0x00E2 }, { "atilde", 0x00E3 }, { "auml", 0x00E4 },
    { "aring", 0x00E5 }, { "aelig", 0x00E6 }, { "ccedil", 0x00E7 }, { "egrave", 0x00E8 },
    { "eacute", 0x00E9 }, { "ecirc", 0x00EA }, { "euml", 0x00EB }, { "igrave", 0x00EC },
    { "iacute", 0x00ED }, { "icirc", 0x00EE }, { "iuml", 0x00EF }, { "eth", 0x00F0 },
    { "ntilde", 0x00F1 }, { "ograve", 0x00F2 }, { "oacute", 0x00F3 }, { "ocirc", 0x00F4 },
    { "otilde", 0x00F5 }, { "ouml", 0x00F6 }, { "divide", 0x00F7 }, { "oslash", 0x00F8 },
    { "ugrave", 0x00F9 }, { "uacute", 0x00FA }, { "ucirc", 0x00FB }, { "uuml", 0x00FC },
    { "yacute", 0x00FD }, { "thorn", 0x00FE }, { "yuml", 0x00FF }, { "nbsp", 0x0020 },
    { "gt", 0x003E }, { "lt", 0x003C }, { "amp", 0x0026 }, { "quot", 0x0022 },
};

// A reference whose ';' lies this far from its '&' is no reference.
constexpr int kMaxReferenceLength = 12;

const QByteArray kHtml = QByteArrayLiteral("HTML");
const QByteArray kHtmlWithTags = QByteArrayLiteral("HTMLWITHTAGS");

// Digits of a character reference; anything that does not read gives 0, and
// larger values are cut to 16 bits.
char16_t referenceValue(const char *begin, const char *end, int base)
{
    bool ok = false;
    const qulonglong value = QByteArray::fromRawData(begin, end - begin).toULongLong(&ok, base);
    return ok ? char16_t(value & 0xFFFF) : char16_t(0);
}

inline bool isDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

QHtmlTextCodec::QHtmlTextCodec(bool withTags) : m_withTags(withTags)
{
    m_codeToName.reserve(int(std::size(kEntities)));
    m_nameToCode.reserve(int(std::size(kEntities)));
    for (const EntityRow &row : kEntities) {
        const QByteArray name(row.name);
        m_codeToName.insert(row.code, name);
        m_nameToCode.insert(name, row.code);
    }
}

QHtmlTextCodec::~QHtmlTextCodec() = default;

QByteArray QHtmlTextCodec::name() const
{
    return m_withTags ? kHtmlWithTags : kHtml;
}

int QHtmlTextCodec::mibEnum() const
{
    return 0;
}

QByteArray QHtmlTextCodec::convertFromUnicode(const QChar *in, int length, ConverterState *) const
{
    QByteArray out;
    out.reserve(length);
    for (int i = 0; i < length; ++i) {
        // Each UTF-16 unit on its own: a surrogate pair becomes two references.
        const char16_t c = in[i].unicode();
        if (m_withTags) {
            const auto it = m_codeToName.constFind(c);
            if (it != m_codeToName.constEnd()) {
                out += '&';
                out += it.value();
                out += ';';
                continue;
            }
        }
        if (c < 127 && c != u'&') {
            out += char(c);
            continue;
        }
        out += "&#x";
        out += QByteArray::number(uint(c), 16).rightJustified(4, '0');
        out += ';';
    }
    return out;
}

QString QHtmlTextCodec::convertToUnicode(const char *in, int length, ConverterState *) const
{
    QString out;
    out.reserve(length);
    int i = 0;
    while (i < length) {
        const char b = in[i];
        if (b != '&') {
            out += QChar(uchar(b));
            // Markup arrives doubled: "<<" and ">>" stand for one bracket.
            i += (m_withTags && (b == '<' || b == '>')) ? 2 : 1;
            continue;
        }
        int semicolon = -1;
        for (int j = i + 2; j < length && j - i < kMaxReferenceLength; ++j) {
            if (in[j] == ';') {
                semicolon = j;
                break;
            }
        }
        if (semicolon < 0) {
            out += u'&';
            ++i;
            continue;
        }
        if (in[i + 1] == '#' && isDecimalDigit(in[i + 2])) {
            out += QChar(referenceValue(in + i + 2, in + semicolon, 10));
            i = semicolon + 1;
        } else if (in[i + 1] == '#' && in[i + 2] == 'x') {
            out += QChar(referenceValue(in + i + 3, in + semicolon, 16));
            i = semicolon + 1;
        } else {
            const auto it = m_nameToCode.constFind(QByteArray::fromRawData(in + i + 1, semicolon - i - 1));
            if (it != m_nameToCode.constEnd()) {
                out += QChar(it.value());
                i = semicolon + 1;
            } else {
                // Not a known name: the rest of it is copied as text.
                out += u'&';
                ++i;
            }
        }
    }
    return out;
}

// ------------------------------------------------------------------ the plug-in

QHtmlTextCodecPlugin::QHtmlTextCodecPlugin(QObject *parent) : QObject(parent) {}

QList<QByteArray> QHtmlTextCodecPlugin::names() const
{
    return { kHtml, kHtmlWithTags };
}

QList<QByteArray> QHtmlTextCodecPlugin::aliases() const
{
    return {};
}

QList<int> QHtmlTextCodecPlugin::mibEnums() const
{
    return {};
}

QTextCodec *QHtmlTextCodecPlugin::createForName(const QByteArray &name)
{
    if (name == kHtml)
        return new QHtmlTextCodec(false);
    if (name == kHtmlWithTags)
        return new QHtmlTextCodec(true);
    return nullptr;
}

QTextCodec *QHtmlTextCodecPlugin::createForMib(int)
{
    return nullptr;
}

QObject *qt_plugin_instance_QHtmlTextCodecPlugin()
{
    static QBasicMutex mutex;
    static QPointer<QHtmlTextCodecPlugin> instance;
    QMutexLocker locker(&mutex);
    if (!instance)
        instance = new QHtmlTextCodecPlugin;
    return instance;
}

namespace {
// At library load: one codec of each name, owned from then on by Qt's codec
// registry (a QTextCodec enters the registry when it is constructed).
const bool s_htmlCodecsRegistered = [] {
    auto *plugin = static_cast<QHtmlTextCodecPlugin *>(qt_plugin_instance_QHtmlTextCodecPlugin());
    for (const QByteArray &name : plugin->names()) {
        if (!QTextCodec::codecForName(name))
            plugin->createForName(name);
    }
    return true;
}();
} // namespace
