#pragma once
// The fixed table of the 22 languages the translation subsystem knows, and the
// lookups between language keys ("german"), the system's two-letter codes
// ("de", "cz") and locale names ("en_US").
//
// The table is built once by the translate manager and never changes
// afterwards, so its lookups need no lock.

#include <QHash>
#include <QList>
#include <QString>

class PLanguagePrivate;
class QTextCodec;

// One row of the table; owned by the table.
class PLanguage
{
public:
    ~PLanguage();

    // Lower-case English word; the name used throughout the translation subsystem.
    QString key() const;
    // The system's own two-letter code (not always ISO 639: "cz", "dk").
    QString languageCode() const;
    // Empty for most rows.
    QString localeName() const;
    // Names in German.
    QString languageName() const;
    QString countryName() const;
    // Resource path of the 16x11 flag image.
    QString flagIcon() const;
    QString countryCode() const;
    int windowsLanguageId() const;

private:
    friend class PLanguageTable;
    PLanguage(const QString &key, const QString &languageCode, const QString &localeName,
              const QString &languageName, const QString &countryName, const QString &flagIcon,
              const QString &countryCode, int windowsLanguageId);
    Q_DISABLE_COPY(PLanguage)
    PLanguagePrivate *d;
};

class PLanguageTable
{
public:
    PLanguageTable();
    ~PLanguageTable();

    // Empties the maps and (re)creates the 22 rows in table order.
    void build();

    QList<PLanguage *> languages() const { return m_languages; }

    // The row's language code (codeOnly) or locale name, else its code;
    // a language that is no key comes back unchanged.
    QString localeFor(const QString &language, bool codeOnly) const;
    // The key of the row whose code is the first two letters of name; the full
    // name when there is none.
    QString languageFromSystemLocale(const QString &name) const;
    // By locale name first, then as a system locale.
    QString languageFromLocale(const QString &locale) const;
    // By key, then code, then locale name; null when none matches.
    PLanguage *findLanguage(const QString &name) const;
    // Name of the codec of the language's Windows code page; empty when none.
    QString codecName(const QString &key) const { return m_codecNames.value(key); }
    // Qt's codec for a key, code or locale name; null when there is none.
    QTextCodec *codecForLanguage(const QString &name) const;

private:
    Q_DISABLE_COPY(PLanguageTable)
    void clear();

    QList<PLanguage *> m_languages;
    QHash<QString, PLanguage *> m_languagesByKey;
    QHash<QString, PLanguage *> m_languagesByCode;
    QHash<QString, PLanguage *> m_languagesByLocale;
    QHash<QString, QString> m_codecNames;
};
