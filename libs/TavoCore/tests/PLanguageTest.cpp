#include "TavoCore/translate/PLanguage.h"

#include <QTextCodec>

#include <gtest/gtest.h>

namespace {
class PLanguageTableTest : public ::testing::Test
{
protected:
    void SetUp() override { table.build(); }
    PLanguageTable table;
};
} // namespace

TEST_F(PLanguageTableTest, RowsInTableOrder)
{
    struct Row {
        const char *key, *code, *locale, *flag, *country;
        int id;
    };
    const Row rows[] = {
        { "german", "de", "", "de.png", "DE", 1031 },      { "english", "en", "en_US", "us.png", "US", 1033 },
        { "english", "en", "en_GB", "gb.png", "GB", 2057 }, { "french", "fr", "fr_FR", "fr.png", "FR", 1036 },
        { "italian", "it", "it_IT", "it.png", "IT", 1040 }, { "spanish", "es", "", "es.png", "ES", 1034 },
        { "czech", "cz", "", "cz.png", "CZ", 1029 },        { "japanese", "ja", "", "ja.png", "JP", 1041 },
        { "polish", "pl", "", "pl.png", "PL", 1045 },       { "chinese", "zh", "zh_CN", "zh.png", "CN", 2052 },
        { "russian", "ru", "", "ru.png", "RU", 1049 },      { "korean", "ko", "", "ko.png", "KR", 1042 },
        { "romanian", "ro", "", "ro.png", "RO", 1048 },     { "danish", "dk", "", "dk.png", "DK", 1030 },
        { "dutch", "nl", "", "nl.png", "NL", 1043 },        { "finnish", "fi", "", "fi.png", "FI", 1035 },
        { "hungarian", "hu", "", "hu.png", "HU", 1038 },    { "portuguese", "pt", "pt_PT", "pt.png", "PT", 2070 },
        { "slovak", "sk", "", "sk.png", "SK", 1051 },       { "slovenian", "sl", "", "si.png", "SI", 1060 },
        { "swedish", "sv", "", "se.png", "SE", 1053 },      { "turkish", "tr", "", "tr.png", "TR", 1055 },
    };
    const QList<PLanguage *> languages = table.languages();
    ASSERT_EQ(languages.size(), 22);
    for (int i = 0; i < 22; ++i) {
        const PLanguage *l = languages[i];
        EXPECT_EQ(l->key(), QLatin1String(rows[i].key)) << i;
        EXPECT_EQ(l->languageCode(), QLatin1String(rows[i].code)) << i;
        EXPECT_EQ(l->localeName(), QLatin1String(rows[i].locale)) << i;
        EXPECT_EQ(l->flagIcon(), QLatin1String(":/flags-16x11/") + QLatin1String(rows[i].flag)) << i;
        EXPECT_EQ(l->countryCode(), QLatin1String(rows[i].country)) << i;
        EXPECT_EQ(l->windowsLanguageId(), rows[i].id) << i;
    }
    EXPECT_EQ(languages[2]->countryName(), QStringLiteral("Vereinigtes Königreich"));
    EXPECT_EQ(languages[9]->languageName(), QStringLiteral("Chinesisch (vereinfacht)"));

    // Building again replaces the rows instead of adding to them.
    table.build();
    EXPECT_EQ(table.languages().size(), 22);
}

TEST_F(PLanguageTableTest, Mappings)
{
    struct Case {
        const char *call;
        const char *argument;
        const char *result;
    };
    const Case cases[] = {
        { "localeFor", "german", "de" },
        { "localeFor", "english", "en_GB" },
        { "localeForCode", "english", "en" },
        { "localeFor", "spanish", "es" },
        { "localeFor", "chinese", "zh_CN" },
        { "localeFor", "xx", "xx" },
        { "localeForCode", "xx", "xx" },
        { "fromSystemLocale", "de_DE", "german" },
        { "fromSystemLocale", "en_US", "english" },
        { "fromSystemLocale", "pt_BR", "portuguese" },
        { "fromSystemLocale", "cs_CZ", "cs_CZ" },
        { "fromSystemLocale", "da_DK", "da_DK" },
        { "fromSystemLocale", "de", "german" },
        { "fromSystemLocale", "d", "d" },
        { "fromLocale", "en_US", "english" },
        { "fromLocale", "de", "german" },
        { "fromLocale", "zh_CN", "chinese" },
        { "fromLocale", "sl_SI", "slovenian" },
    };
    for (const Case &c : cases) {
        const QString argument = QLatin1String(c.argument);
        const QString call = QLatin1String(c.call);
        QString result;
        if (call == QLatin1String("localeFor"))
            result = table.localeFor(argument, false);
        else if (call == QLatin1String("localeForCode"))
            result = table.localeFor(argument, true);
        else if (call == QLatin1String("fromSystemLocale"))
            result = table.languageFromSystemLocale(argument);
        else
            result = table.languageFromLocale(argument);
        EXPECT_EQ(result, QLatin1String(c.result)) << c.call << "(" << c.argument << ")";
    }
}

TEST_F(PLanguageTableTest, FindLanguageAndCodecs)
{
    const QList<PLanguage *> languages = table.languages();
    // Later rows win for a shared key or code; the locale keeps its own row.
    EXPECT_EQ(table.findLanguage(QStringLiteral("english")), languages[2]);
    EXPECT_EQ(table.findLanguage(QStringLiteral("en")), languages[2]);
    EXPECT_EQ(table.findLanguage(QStringLiteral("en_US")), languages[1]);
    EXPECT_EQ(table.findLanguage(QStringLiteral("cz")), languages[6]);
    EXPECT_EQ(table.findLanguage(QStringLiteral("cs")), nullptr);
    EXPECT_EQ(table.findLanguage(QString()), nullptr);

    struct Case {
        const char *name;
        const char *codec; // null: no codec name
    };
    const Case cases[] = {
        { "german", "windows-1252" }, { "de", "windows-1252" },   { "en_GB", "windows-1252" },
        { "dk", "windows-1252" },     { "cz", "windows-1250" },   { "sl", "windows-1250" },
        { "ru", "windows-1251" },     { "japanese", "Shift_JIS" }, { "korean", "cp949" },
        { "zh_CN", "windows-936" },   { "tr", "windows-1254" },   { "romanian", nullptr },
        { "swedish", nullptr },       { "klingon", nullptr },
    };
    for (const Case &c : cases) {
        const QString name = QLatin1String(c.name);
        QTextCodec *expected = c.codec ? QTextCodec::codecForName(c.codec) : nullptr;
        EXPECT_EQ(table.codecForLanguage(name), expected) << c.name;
        if (c.codec && table.findLanguage(name)) {
            EXPECT_EQ(table.codecName(table.findLanguage(name)->key()), QLatin1String(c.codec)) << c.name;
        }
    }
    EXPECT_NE(table.codecForLanguage(QStringLiteral("ru")), nullptr);
    EXPECT_EQ(table.codecForLanguage(QStringLiteral("ru"))->name(), QByteArray("windows-1251"));
}
