#include "TavoCore/translate/PNlsTranslator.h"
#include "TavoCore/translate/ptranslate.h"
#include "TavoCore/translate/ptranslate_p.h"

#include "TavoCore/mzcom/mzComResolver.h"
#include "TavoCore/qt/PConfigService.h"
#include "TavoCore/qt/PString.h"

#include "PConfigTestUtil.h"
#include "nlsTestUtil.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

const QString kDataDir = QStringLiteral(NPO_TEST_DATA);

// Compiled files under a temporary resource root: the module "nlsmod" in
// English and French, no German, the French file in a folder of its code;
// the module "nlswork" in French.
class PTranslateManagerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        const QString root = s_dir->path() + u'/';
        s_compiled =
            nlsTestCompile(root + QStringLiteral("nlsmod_en.qm"), QStringLiteral("en"),
                           { { QString(), QStringLiteral("Datei"), QStringLiteral("File") },
                             { QString(), QStringLiteral("Nur Englisch"), QStringLiteral("English only") } })
            && nlsTestCompile(root + QStringLiteral("fr/nlsmod.qm"), QStringLiteral("fr"),
                              { { QString(), QStringLiteral("Datei"), QStringLiteral("Fichier") } })
            && nlsTestCompile(root + QStringLiteral("nlswork_fr.qm"), QStringLiteral("fr"),
                              { { QString(), QStringLiteral("Werk"), QStringLiteral("Oeuvre") } });
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    void SetUp() override
    {
        if (!s_compiled)
            GTEST_SKIP() << "lrelease is not available";
        // A fresh manager for each test, reading the files above.
        PTranslateManagerInstance::destroy();
        d = PTranslateManagerPrivate::get(PTranslateManager::instance());
        d->translationRoot = s_dir->path() + u'/';
        m_startLanguage = PTranslateManager::currentLanguage();
    }
    void TearDown() override
    {
        // Leave a manager without the temporary files for the other tests.
        PTranslateManagerInstance::destroy();
    }

    // A manager made afresh under the variables in place now, with a
    // configuration service that expands its folders again.
    PTranslateManagerPrivate *freshManager()
    {
        mzComLazyInstanceT<PConfigHandler, -5000>::destroy();
        PTranslateManagerInstance::destroy();
        d = PTranslateManagerPrivate::get(PTranslateManager::instance());
        d->translationRoot = s_dir->path() + u'/';
        mzComLazyInstanceT<PConfigHandler, -5000>::destroy();
        return d;
    }

    static inline QTemporaryDir *s_dir = nullptr;
    static inline bool s_compiled = false;
    PTranslateManagerPrivate *d = nullptr;
    QString m_startLanguage;
};

} // namespace

TEST_F(PTranslateManagerTest, FallsBackToEnglishForEveryLanguageButGerman)
{
    const QString mod = QStringLiteral("nlsmod");
    struct Case {
        const char *text;
        const char *language;
        const char *expected;
    };
    const Case cases[] = {
        { "Datei", "french", "Fichier" },           // fr_FR cut to fr, folder form
        { "Nur Englisch", "french", "English only" }, // absent in French: English
        { "Unbekannt", "french", "Unbekannt" },
        { "Datei", "english", "File" },             // en_GB cut to en, suffix form
        { "Datei", "italian", "File" },             // no Italian file: the English one
        { "Datei", "german", "Datei" },             // no German file, and no English fallback
        { "Nur Englisch", "german", "Nur Englisch" },
        { "Datei", "cs_CZ", "File" },               // a language outside the table is accepted
        { "", "french", "" },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(PTranslateManager::translate(QString::fromUtf8(c.text), mod, QLatin1String(c.language)),
                  QString::fromUtf8(c.expected))
            << c.text << " in " << c.language;
    }
    EXPECT_TRUE(d->translators.contains(QStringLiteral("nlsmod/italian")));
    EXPECT_TRUE(d->loadedModules.contains(mod));

    QString path;
    EXPECT_TRUE(d->findNlsFile(mod, QStringLiteral("english"), path));
    EXPECT_EQ(path, d->translationRoot + QStringLiteral("nlsmod_en.qm"));
    EXPECT_FALSE(d->findNlsFile(mod, QStringLiteral("german"), path));
}

TEST_F(PTranslateManagerTest, AbsoluteNlsPathServesEveryLanguage)
{
    const QString module = kDataDir + QStringLiteral("/nls_pairs.nls");
    for (const char *language : { "german", "french", "japanese" })
        EXPECT_EQ(translateTextIn(QStringLiteral("Raute"), module, QLatin1String(language)), QStringLiteral("Hash"));
    EXPECT_TRUE(PTranslateManager::loadModule(module, QStringLiteral("polish")));
}

TEST_F(PTranslateManagerTest, RunTimeLanguageSwitch)
{
    PTranslateManager *manager = PTranslateManager::instance();
    QSignalSpy spy(manager, &PTranslateManager::languageChanged);
    PTranslateManager::addModule("nlsmod");

    PTranslateManager::setLanguage(QStringLiteral("french"));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("french"));
    EXPECT_EQ(PTranslateManager::currentLanguage(), QStringLiteral("french"));
    EXPECT_EQ(PTranslateManager::threadLanguage(), QStringLiteral("french"));
    EXPECT_EQ(translateText(QStringLiteral("Datei"), QStringLiteral("nlsmod")), QStringLiteral("Fichier"));
    // The French translator is in the application's chain.
    EXPECT_EQ(QCoreApplication::translate(nullptr, "Datei"), QStringLiteral("Fichier"));
    // A module without files answers through the chain as a last resort.
    EXPECT_EQ(translateText(QStringLiteral("Datei"), QStringLiteral("nlsnone")), QStringLiteral("Fichier"));
    EXPECT_EQ(translateTextIn(QStringLiteral("Datei"), QStringLiteral("nlsnone"), QString()), QStringLiteral("Datei"));

    PTranslateManager::setLanguage(QStringLiteral("english"));
    EXPECT_EQ(translateText(QStringLiteral("Datei"), QStringLiteral("nlsmod")), QStringLiteral("File"));
    EXPECT_EQ(QCoreApplication::translate(nullptr, "Datei"), QStringLiteral("File"));

    // Switching to the same language reinstalls and still announces it.
    PTranslateManager::setLanguage(QStringLiteral("english"));
    EXPECT_EQ(spy.count(), 3);
    EXPECT_EQ(QCoreApplication::translate(nullptr, "Datei"), QStringLiteral("File"));

    // A thread of its own language; others follow the current one.
    QString inThread;
    QString otherThread;
    std::thread t([&] {
        PTranslateManager::setThreadLanguage(QStringLiteral("french"));
        inThread = translateText(QStringLiteral("Datei"), QStringLiteral("nlsmod"));
    });
    t.join();
    std::thread u([&] { otherThread = PTranslateManager::threadLanguage(); });
    u.join();
    EXPECT_EQ(inThread, QStringLiteral("Fichier"));
    EXPECT_EQ(otherThread, QStringLiteral("english"));

    PTranslateManager::setLanguage(m_startLanguage);
}

TEST_F(PTranslateManagerTest, LanguageTableThroughTheManager)
{
    EXPECT_EQ(PTranslateManager::languages().size(), 22);
    EXPECT_EQ(PTranslateManager::localeFor(QStringLiteral("english")), QStringLiteral("en_GB"));
    EXPECT_EQ(PTranslateManager::localeFor(QStringLiteral("english"), true), QStringLiteral("en"));
    EXPECT_EQ(PTranslateManager::languageFromLocale(QStringLiteral("en_US")), QStringLiteral("english"));
    EXPECT_EQ(PTranslateManager::instance()->findLanguage(QStringLiteral("de"))->key(), QStringLiteral("german"));
    EXPECT_NE(PTranslateManager::codecForLanguage(QStringLiteral("german")), nullptr);
    EXPECT_EQ(PTranslateManager::codecForLanguage(QStringLiteral("romanian")), nullptr);
}

TEST_F(PTranslateManagerTest, ChainChangesHappenOnTheApplicationThread)
{
    PTranslateManager::setLanguage(QStringLiteral("french"));
    // A worker makes the translator; the application's thread installs it.
    QString inWorker;
    std::thread worker([&] { inWorker = translateText(QStringLiteral("Werk"), QStringLiteral("nlswork")); });
    worker.join();
    EXPECT_EQ(inWorker, QStringLiteral("Oeuvre"));
    EXPECT_EQ(QCoreApplication::translate(nullptr, "Werk"), QStringLiteral("Werk"));
    QCoreApplication::processEvents();
    EXPECT_EQ(QCoreApplication::translate(nullptr, "Werk"), QStringLiteral("Oeuvre"));

    // Lookups through Qt's chain on another thread while the language
    // switches back and forth: no lock waits for the other.
    std::atomic<bool> stop{ false };
    std::thread reader([&] {
        while (!stop.load())
            QCoreApplication::translate(nullptr, "Datei");
    });
    PTranslateManager::addModule("nlsmod");
    for (int i = 0; i < 50; ++i)
        PTranslateManager::setLanguage(QLatin1String(i % 2 ? "french" : "english"));
    stop = true;
    reader.join();
    EXPECT_EQ(QCoreApplication::translate(nullptr, "Datei"), QStringLiteral("Fichier"));
    PTranslateManager::setLanguage(m_startLanguage);
}

TEST_F(PTranslateManagerTest, StartUpLanguage)
{
    // The process environment would win over every other source.
    if (qEnvironmentVariableIsSet("TESSARO_LANGUAGE"))
        GTEST_SKIP() << "TESSARO_LANGUAGE is set in the environment";
    const QLocale savedLocale;
    QTemporaryDir user;
    {
        // The variable wins over the configuration.
        ASSERT_TRUE(nlsTestWriteFile(user.filePath(QStringLiteral("ordomainu.cfg")), "[LANGUAGE]\nGUI_LANGUAGE=english\n"));
        PConfigTest::ScopedVariables vars{ { "TESSARO_LANGUAGE", QStringLiteral("french") },
                                           { "TESSARO_USER", user.path() } };
        freshManager();
        EXPECT_EQ(PTranslateManager::currentLanguage(), QStringLiteral("french"));
        EXPECT_EQ(QLocale().name(), QStringLiteral("fr_FR"));
    }
    // Later expansions yield the language chosen.
    EXPECT_EQ(expandVariables(QStringLiteral("$TESSARO_LANGUAGE")), QStringLiteral("french"));
    // Without the variable: the configuration item.
    mzComSetResolverVariable(mzComStringC("TESSARO_LANGUAGE"), mzComStringC());
    {
        PConfigTest::ScopedVariables vars{ { "TESSARO_USER", user.path() } };
        freshManager();
        EXPECT_EQ(PTranslateManager::currentLanguage(), QStringLiteral("english"));
        EXPECT_EQ(QLocale().name(), QStringLiteral("en_GB"));
    }
    QLocale::setDefault(savedLocale);
    {
        // Neither: the system locale's language, and the default locale stays.
        QTemporaryDir empty;
        mzComSetResolverVariable(mzComStringC("TESSARO_LANGUAGE"), mzComStringC());
        PConfigTest::ScopedVariables vars{ { "TESSARO_USER", empty.path() } };
        freshManager();
        EXPECT_EQ(PTranslateManager::currentLanguage(), d->languageFromSystemLocale(QLocale::system().name()));
        EXPECT_EQ(QLocale().name(), savedLocale.name());
    }
    QLocale::setDefault(savedLocale);
}

TEST_F(PTranslateManagerTest, OverrideFilesOfTheInstallation)
{
    QTemporaryDir installation;
    ASSERT_TRUE(nlsTestWriteFile(installation.filePath(QStringLiteral("lang/french.nls")),
                                 "\"Datei\" \"Fichier (installation)\"\n"));
    PConfigTest::ScopedVariables vars{ { "TESSARO", installation.path() } };
    freshManager();

    EXPECT_EQ(translateTextIn(QStringLiteral("Datei"), QStringLiteral("nlsmod"), QStringLiteral("french")),
              QStringLiteral("Fichier (installation)"));
    EXPECT_EQ(translateTextIn(QStringLiteral("Nur Englisch"), QStringLiteral("nlsmod"), QStringLiteral("french")),
              QStringLiteral("English only"));
    // Any module, and Qt's chain too.
    EXPECT_EQ(translateTextIn(QStringLiteral("Datei"), QStringLiteral("nlsnone"), QStringLiteral("french")),
              QStringLiteral("Fichier (installation)"));
    PTranslateManager::setLanguage(QStringLiteral("french"));
    EXPECT_EQ(QCoreApplication::translate(nullptr, "Datei"), QStringLiteral("Fichier (installation)"));

    // An override file is looked for once.
    EXPECT_EQ(translateTextIn(QStringLiteral("Datei"), QStringLiteral("nlsmod"), QStringLiteral("english")),
              QStringLiteral("File"));
    ASSERT_TRUE(nlsTestWriteFile(installation.filePath(QStringLiteral("lang/english.nls")), "\"Datei\" \"Late\"\n"));
    EXPECT_EQ(translateTextIn(QStringLiteral("Datei"), QStringLiteral("nlsmod"), QStringLiteral("english")),
              QStringLiteral("File"));
    PTranslateManager::setLanguage(m_startLanguage);
}
