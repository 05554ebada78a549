#pragma once
// Private part of the translate manager; also what its translators reach for
// the override files.

#include "TavoCore/mzcom/mzComAtomic.h"
#include "TavoCore/qt/PRecursiveMutex.h"
#include "TavoCore/qt/reference.h"
#include "TavoCore/translate/PLanguage.h"
#include "TavoCore/translate/ptranslate.h"

#include <QHash>
#include <QSet>
#include <QString>

class PNlsTranslator;
class PNlsTranslatorBase;

struct PTranslateManagerCreate {
    static PTranslateManager *create() { return new PTranslateManager(); }
};

// Made on first use; destroyed by the shutdown list after the configuration
// service and before the variable sets.
using PTranslateManagerInstance = mzComLazyInstanceT<PTranslateManager, -16000, PTranslateManager, PTranslateManagerCreate>;

class PTranslateManagerPrivate : public PPrivateData<PTranslateManager>
{
public:
    explicit PTranslateManagerPrivate(PTranslateManager *owner);
    ~PTranslateManagerPrivate() override;

    static PTranslateManagerPrivate *get(PTranslateManager *manager) { return manager->d; }

    // The compiled file of module for language: module itself when it is an
    // existing absolute path, else under the resource root as
    // "<code>/<module>.qm" or "<module>_<code>.qm", the code cut at its last
    // underscore while nothing is found.
    bool findNlsFileSub(const QString &module, const QString &language, QString &path) const;
    // By language key, then by its locale name.
    bool findNlsFile(const QString &module, const QString &language, QString &path) const;
    bool loadModule(const QString &module, const QString &language);
    PNlsTranslatorBase *getTranslator(const QString &module, const QString &language);
    QString translate(const QString &text, const QString &module, const QString &language);
    // The translator of the override file of language, read on first use.
    PNlsTranslator *overrideTranslator(const QString &language);
    // The translation from the override file of language, or an empty text.
    QString overrideTranslate(const QString &language, const char *context, const char *sourceText,
                              const char *disambiguation, int encoding, int n);
    void loadPendingModules();
    // Makes the translators of the current language and puts them into the
    // application's chain.
    void reinstallTranslators();
    // The application's chain is changed on the application's thread only:
    // installing a translator announces a language change to its objects.
    // From other threads the change is queued there.
    void installInChain(PNlsTranslatorBase *translator);
    void requestChainSync();
    // Takes every translator out of the chain and puts those of the current
    // language back.
    void syncChain();
    QString applicationName();
    QString currentLanguage() const;

    // The language table.
    void buildLanguageTable() { languageTable.build(); }
    QString localeFor(const QString &language, bool codeOnly) const
    {
        return languageTable.localeFor(language, codeOnly);
    }
    QString languageFromSystemLocale(const QString &name) const
    {
        return languageTable.languageFromSystemLocale(name);
    }
    QString languageFromLocale(const QString &locale) const { return languageTable.languageFromLocale(locale); }

    PRecursiveMutex lock;
    // Key: module, "/", language.
    QHash<QString, PNlsTranslatorBase *> translators;
    QSet<QString> failedKeys;
    QSet<QString> loadedModules;
    QSet<QString> pendingModules;
    QString chosenLanguage;
    QString defaultLanguage;
    QString applicationNameCache;
    // The override translators have a lock of their own: Qt's chain reaches
    // them while it holds its own lock, which the manager's lock may wait for.
    PRecursiveMutex overrideLock;
    QHash<QString, PNlsTranslator *> overrideTranslators;
    PLanguageTable languageTable;
    // Where compiled translation files are looked for.
    QString translationRoot = QStringLiteral(":/translations/");

private:
    // TESSARO_LANGUAGE, else GUI_LANGUAGE of block LANGUAGE in the user's
    // product configuration, else the system locale's language.
    QString startupLanguage();
    // "$TESSARO/lang/<language>.nls".
    QString overrideFilePath(const QString &language) const;
};
