#include "TavoCore/translate/PLanguage.h"

#include "TavoCore/qt/reference.h"

#include <QTextCodec>

class PLanguagePrivate : public PPrivateData<PLanguage>
{
public:
    using PPrivateData::PPrivateData;

    QString key;
    QString languageCode;
    QString localeName;
    QString languageName;
    QString countryName;
    QString flagIcon;
    QString countryCode;
    int windowsLanguageId = 0;
};

PLanguage::PLanguage(const QString &key, const QString &languageCode, const QString &localeName,
                     const QString &languageName, const QString &countryName, const QString &flagIcon,
                     const QString &countryCode, int windowsLanguageId)
    : d(new PLanguagePrivate(this))
{
    d->key = key;
    d->languageCode = languageCode;
    d->localeName = localeName;
    d->languageName = languageName;
    d->countryName = countryName;
    d->flagIcon = flagIcon;
    d->countryCode = countryCode;
    d->windowsLanguageId = windowsLanguageId;
}

PLanguage::~PLanguage()
{
    delete d;
}

QString PLanguage::key() const
{
    return d->key;
}

QString PLanguage::languageCode() const
{
    return d->languageCode;
}

QString PLanguage::localeName() const
{
    return d->localeName;
}

QString PLanguage::languageName() const
{
    return d->languageName;
}

QString PLanguage::countryName() const
{
    return d->countryName;
}

QString PLanguage::flagIcon() const
{
    return d->flagIcon;
}

QString PLanguage::countryCode() const
{
    return d->countryCode;
}

int PLanguage::windowsLanguageId() const
{
    return d->windowsLanguageId;
}

// ------------------------------------------------------------------ the table

namespace {

struct LanguageRow {
    const char *key;
    const char *languageCode;
    const char *localeName;
    const char *languageName;
    const char *countryName;
    const char *flag;
    const char *countryCode;
    int windowsLanguageId;
};

// The codes are the system's own; rows later in the list win where two share
// a key or code ("english" and "en" lead to the British row).
constexpr LanguageRow kLanguageRows[] = {
    { "german", "de", "", "Deutsch", "Deutschland", "de.png", "DE", 1031 },
    { "english", "en", "en_US", "Englisch", "Vereinigte Staaten", "us.png", "US", 1033 },
    { "english", "en", "en_GB", "Englisch", "Vereinigtes Königreich", "gb.png", "GB", 2057 },
    { "french", "fr", "fr_FR", "Französisch", "Frankreich", "fr.png", "FR", 1036 },
    { "italian", "it", "it_IT", "Italienisch", "Italien", "it.png", "IT", 1040 },
    { "spanish", "es", "", "Spanisch", "Spanien", "es.png", "ES", 1034 },
    { "czech", "cz", "", "Tschechisch", "Tschechien", "cz.png", "CZ", 1029 },
    { "japanese", "ja", "", "Japanisch", "Japan", "ja.png", "JP", 1041 },
    { "polish", "pl", "", "Polnisch", "Polen", "pl.png", "PL", 1045 },
    { "chinese", "zh", "zh_CN", "Chinesisch (vereinfacht)", "Volksrepublik China", "zh.png", "CN", 2052 },
    { "russian", "ru", "", "Russisch", "Russland", "ru.png", "RU", 1049 },
    { "korean", "ko", "", "Koreanisch", "Korea", "ko.png", "KR", 1042 },
    { "romanian", "ro", "", "Rumänisch", "Rumänien", "ro.png", "RO", 1048 },
    { "danish", "dk", "", "Dänisch", "Dänemark", "dk.png", "DK", 1030 },
    { "dutch", "nl", "", "Niederländisch", "Niederlande", "nl.png", "NL", 1043 },
    { "finnish", "fi", "", "Finnisch", "Finnland", "fi.png", "FI", 1035 },
    { "hungarian", "hu", "", "Ungarisch", "Ungarn", "hu.png", "HU", 1038 },
    { "portuguese", "pt", "pt_PT", "Portugiesisch", "Portugal", "pt.png", "PT", 2070 },
    { "slovak", "sk", "", "Slovakisch", "Slowakei", "sk.png", "SK", 1051 },
    { "slovenian", "sl", "", "Slowenisch", "Slowenien", "si.png", "SI", 1060 },
    { "swedish", "sv", "", "Schwedisch", "Schweden", "se.png", "SE", 1053 },
    { "turkish", "tr", "", "Türkisch", "Türkei", "tr.png", "TR", 1055 },
};

struct CodecRow {
    const char *key;
    const char *codec;
};

// Romanian and Swedish have none.
constexpr CodecRow kCodecRows[] = {
    { "german", "windows-1252" },    { "english", "windows-1252" },  { "italian", "windows-1252" },
    { "french", "windows-1252" },    { "spanish", "windows-1252" },  { "portuguese", "windows-1252" },
    { "dutch", "windows-1252" },     { "danish", "windows-1252" },   { "finnish", "windows-1252" },
    { "czech", "windows-1250" },     { "slovak", "windows-1250" },   { "hungarian", "windows-1250" },
    { "slovenian", "windows-1250" }, { "polish", "windows-1250" },   { "russian", "windows-1251" },
    { "japanese", "Shift_JIS" },     { "korean", "cp949" },          { "chinese", "windows-936" },
    { "turkish", "windows-1254" },
};

const QString kFlagFolder = QStringLiteral(":/flags-16x11/");

} // namespace

PLanguageTable::PLanguageTable() = default;

PLanguageTable::~PLanguageTable()
{
    clear();
}

void PLanguageTable::clear()
{
    m_languagesByKey.clear();
    m_languagesByCode.clear();
    m_languagesByLocale.clear();
    m_codecNames.clear();
    qDeleteAll(m_languages);
    m_languages.clear();
}

void PLanguageTable::build()
{
    clear();
    for (const LanguageRow &row : kLanguageRows) {
        m_languages.append(new PLanguage(QString::fromUtf8(row.key), QString::fromUtf8(row.languageCode),
                                         QString::fromUtf8(row.localeName), QString::fromUtf8(row.languageName),
                                         QString::fromUtf8(row.countryName), kFlagFolder + QLatin1String(row.flag),
                                         QString::fromUtf8(row.countryCode), row.windowsLanguageId));
    }
    for (const CodecRow &row : kCodecRows)
        m_codecNames.insert(QString::fromLatin1(row.key), QString::fromLatin1(row.codec));
    for (PLanguage *language : std::as_const(m_languages)) {
        if (!language->key().isEmpty())
            m_languagesByKey.insert(language->key(), language);
        if (!language->languageCode().isEmpty())
            m_languagesByCode.insert(language->languageCode(), language);
        if (!language->localeName().isEmpty())
            m_languagesByLocale.insert(language->localeName(), language);
    }
}

QString PLanguageTable::localeFor(const QString &language, bool codeOnly) const
{
    const PLanguage *row = m_languagesByKey.value(language);
    if (!row)
        return language;
    if (codeOnly || row->localeName().isEmpty())
        return row->languageCode();
    return row->localeName();
}

QString PLanguageTable::languageFromSystemLocale(const QString &name) const
{
    const QString code = name.size() > 2 ? name.left(2) : name;
    const PLanguage *row = m_languagesByCode.value(code);
    if (row && !row->key().isEmpty())
        return row->key();
    return name;
}

QString PLanguageTable::languageFromLocale(const QString &locale) const
{
    if (const PLanguage *row = m_languagesByLocale.value(locale))
        return row->key().isEmpty() ? locale : row->key();
    return languageFromSystemLocale(locale);
}

PLanguage *PLanguageTable::findLanguage(const QString &name) const
{
    if (PLanguage *row = m_languagesByKey.value(name))
        return row;
    if (PLanguage *row = m_languagesByCode.value(name))
        return row;
    return m_languagesByLocale.value(name);
}

QTextCodec *PLanguageTable::codecForLanguage(const QString &name) const
{
    const PLanguage *row = findLanguage(name);
    if (!row)
        return nullptr;
    const QString codec = m_codecNames.value(row->key());
    if (codec.isEmpty())
        return nullptr;
    return QTextCodec::codecForName(codec.toLatin1());
}
