#include "TavoCore/translate/ptranslate.h"

#include "TavoCore/mzcom/mzComLog.h"
#include "TavoCore/mzcom/mzComResolver.h"
#include "TavoCore/qt/PConfigService.h"
#include "TavoCore/qt/PString.h"
#include "TavoCore/translate/PNlsTranslator.h"
#include "TavoCore/translate/ptranslate_p.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QThread>

MZCOM_LOG_CATEGORY(s_log, "tessaro.libs.TavoCore.translate");

namespace {

const QString kGerman = QStringLiteral("german");
const QString kEnglish = QStringLiteral("english");

// A thread's own language; empty follows the current language.
thread_local QString t_threadLanguage;

QString translatorKey(const QString &module, const QString &language)
{
    return module + u'/' + language;
}

} // namespace

// ------------------------------------------------------ PTranslateManagerPrivate

PTranslateManagerPrivate::PTranslateManagerPrivate(PTranslateManager *owner) : PPrivateData(owner)
{
    buildLanguageTable();
    defaultLanguage = startupLanguage();
}

PTranslateManagerPrivate::~PTranslateManagerPrivate()
{
    // Each translator takes itself out of the application's chain.
    qDeleteAll(translators);
    qDeleteAll(overrideTranslators);
}

QString PTranslateManagerPrivate::currentLanguage() const
{
    return chosenLanguage.isEmpty() ? defaultLanguage : chosenLanguage;
}

bool PTranslateManagerPrivate::findNlsFileSub(const QString &module, const QString &language, QString &path) const
{
    if (QDir::isAbsolutePath(module) && QFileInfo::exists(module)) {
        MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("found module %1").arg(module));
        path = module;
        return true;
    }
    QString code = language;
    for (;;) {
        // A folder per language, then a suffix per language.
        for (const char *pattern : { "%1/%2.qm", "%2_%1.qm" }) {
            const QString candidate = translationRoot + QString::fromLatin1(pattern).arg(code, module);
            if (QFileInfo::exists(candidate)) {
                path = candidate;
                return true;
            }
        }
        const qsizetype underscore = code.lastIndexOf(u'_');
        if (underscore < 0) {
            MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("not found! %1 %2").arg(module, code));
            return false;
        }
        code.truncate(underscore);
    }
}

bool PTranslateManagerPrivate::findNlsFile(const QString &module, const QString &language, QString &path) const
{
    return findNlsFileSub(module, language, path) || findNlsFileSub(module, localeFor(language, false), path);
}

bool PTranslateManagerPrivate::loadModule(const QString &module, const QString &language)
{
    QString path;
    bool found = findNlsFile(module, language, path);
    // Any language but German falls back to the English file; the translator
    // still serves the language asked for.
    if (!found && language != QLatin1String("de") && language != kGerman)
        found = findNlsFile(module, kEnglish, path);

    // The override file is read now, not on the first lookup: lookups arrive
    // through Qt's chain under its lock, and a failing file operation there
    // would ask that chain again for its error text.
    overrideTranslator(language);

    PNlsTranslatorBase *translator;
    if (!found) {
        translator = new PNlsTranslator(module, language, this, true);
    } else {
        if (path.endsWith(QLatin1String(".nls")))
            translator = new PNlsTranslator(module, language, this, true);
        else
            translator = new PNlsTranslatorBase(module, language, this, true);
        MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("loading %1").arg(path));
        translator->load(path);
    }
    loadedModules.insert(module);
    translators.insert(translatorKey(module, language), translator);
    if (language == currentLanguage())
        installInChain(translator);
    return true;
}

PNlsTranslatorBase *PTranslateManagerPrivate::getTranslator(const QString &module, const QString &language)
{
    const QString lang = language.isEmpty() ? PTranslateManager::threadLanguage() : language;
    const QString key = translatorKey(module, lang);
    if (failedKeys.contains(key))
        return nullptr;
    if (!translators.contains(key))
        loadModule(module, lang);
    PNlsTranslatorBase *translator = translators.value(key);
    if (!translator)
        failedKeys.insert(key);
    return translator;
}

QString PTranslateManagerPrivate::applicationName()
{
    if (applicationNameCache.isEmpty()) {
        const QString program = QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                              : QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
        applicationNameCache = QFileInfo(program).baseName();
    }
    return applicationNameCache;
}

QString PTranslateManagerPrivate::translate(const QString &text, const QString &module, const QString &language)
{
    if (text.isEmpty())
        return text;
    const QString mod = module.isEmpty() ? applicationName() : module;
    const QString lang = language.isEmpty() ? PTranslateManager::threadLanguage() : language;
    PNlsTranslatorBase *translator = getTranslator(mod, lang);
    if (!translator)
        return text;
    bool found = false;
    const QString answer = translator->translateString(text, &found);
    if (!found && lang != kGerman) {
        if (PNlsTranslatorBase *english = getTranslator(mod, kEnglish))
            return english->translateString(text);
    }
    return answer;
}

PNlsTranslator *PTranslateManagerPrivate::overrideTranslator(const QString &language)
{
    PRecursiveMutexLocker locker(&overrideLock);
    PNlsTranslator *translator = overrideTranslators.value(language);
    if (!translator) {
        // Looked for once: a file made later is not seen before a restart.
        const QString path = overrideFilePath(language);
        MZCOM_LOG(s_log, mzComLogTrace, QStringLiteral("overwrite path=%1").arg(path));
        translator = new PNlsTranslator(QString(), language, this, false);
        overrideTranslators.insert(language, translator);
        translator->load(path);
    }
    return translator;
}

QString PTranslateManagerPrivate::overrideTranslate(const QString &language, const char *context,
                                                    const char *sourceText, const char *disambiguation,
                                                    int encoding, int n)
{
    return overrideTranslator(language)->translate(context, sourceText, disambiguation, encoding, n);
}

void PTranslateManagerPrivate::loadPendingModules()
{
    const QSet<QString> pending = std::exchange(pendingModules, {});
    for (const QString &module : pending)
        getTranslator(module, QString());
}

void PTranslateManagerPrivate::reinstallTranslators()
{
    loadPendingModules();
    const QString language = currentLanguage();
    const QSet<QString> modules = loadedModules;
    for (const QString &module : modules)
        getTranslator(module, language);
    requestChainSync();
}

namespace {
bool onApplicationThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}
} // namespace

void PTranslateManagerPrivate::installInChain(PNlsTranslatorBase *translator)
{
    if (onApplicationThread())
        QCoreApplication::installTranslator(translator);
    else
        requestChainSync();
}

void PTranslateManagerPrivate::requestChainSync()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    if (onApplicationThread()) {
        syncChain();
        return;
    }
    const QPointer<PTranslateManager> manager(owner());
    QMetaObject::invokeMethod(
        app,
        [manager] {
            if (manager)
                PTranslateManagerPrivate::get(manager)->syncChain();
        },
        Qt::QueuedConnection);
}

void PTranslateManagerPrivate::syncChain()
{
    if (!QCoreApplication::instance())
        return;
    PRecursiveMutexLocker locker(&lock);
    for (PNlsTranslatorBase *translator : std::as_const(translators))
        QCoreApplication::removeTranslator(translator);
    const QString language = currentLanguage();
    for (const QString &module : std::as_const(loadedModules)) {
        if (PNlsTranslatorBase *translator = translators.value(translatorKey(module, language)))
            QCoreApplication::installTranslator(translator);
    }
}

QString PTranslateManagerPrivate::startupLanguage()
{
    const QString systemLanguage = languageFromSystemLocale(QLocale::system().name());
    const QString variable = QStringLiteral("$TESSARO_LANGUAGE");
    QString language = expandVariables(variable);
    if (language == variable)
        language.clear();
    if (language.isEmpty()) {
        if (const PRefPtr<PConfig> config = PConfigHandler::getAppConfig(PConfigHandler::ProductUser))
            language = config->value(QStringLiteral("GUI_LANGUAGE"), QStringLiteral("LANGUAGE"))->toString();
    }
    // Only a language chosen for the installation moves Qt's default locale.
    if (!language.isEmpty())
        QLocale::setDefault(QLocale(localeFor(language, false)));
    else
        language = systemLanguage;
    // Later expansions of $TESSARO_LANGUAGE in the process yield the choice.
    mzComSetResolverVariable(mzComStringC(QStringLiteral("TESSARO_LANGUAGE")), mzComStringC(language));
    return language;
}

QString PTranslateManagerPrivate::overrideFilePath(const QString &language) const
{
    return expandVariables(QStringLiteral("$TESSARO/lang/%1.nls").arg(language));
}

// ----------------------------------------------------------- PTranslateManager

PTranslateManager::PTranslateManager() : d(new PTranslateManagerPrivate(this)) {}

PTranslateManager::~PTranslateManager()
{
    delete d;
}

PTranslateManager *PTranslateManager::instance()
{
    return PTranslateManagerInstance::instance();
}

QString PTranslateManager::translate(const QString &text, const QString &module)
{
    PTranslateManagerPrivate *d = instance()->d;
    QString answer;
    {
        PRecursiveMutexLocker locker(&d->lock);
        answer = d->translate(text, module, QString());
    }
    if (answer == text && !text.isEmpty())
        return qtTranslate(text);
    return answer;
}

QString PTranslateManager::translate(const QString &text, const QString &module, const QString &language)
{
    PTranslateManagerPrivate *d = instance()->d;
    PRecursiveMutexLocker locker(&d->lock);
    return d->translate(text, module, language);
}

QString PTranslateManager::currentLanguage()
{
    PTranslateManagerPrivate *d = instance()->d;
    PRecursiveMutexLocker locker(&d->lock);
    return d->currentLanguage();
}

QString PTranslateManager::threadLanguage()
{
    if (!t_threadLanguage.isEmpty())
        return t_threadLanguage;
    return currentLanguage();
}

void PTranslateManager::setThreadLanguage(const QString &language)
{
    t_threadLanguage = language;
}

void PTranslateManager::setLanguage(const QString &language)
{
    instance()->changeLanguage(language);
}

void PTranslateManager::changeLanguage(const QString &language)
{
    {
        PRecursiveMutexLocker locker(&d->lock);
        d->chosenLanguage = language;
        d->reinstallTranslators();
    }
    // Outside the lock: receivers may call back into the manager.
    emit languageChanged(language);
}

void PTranslateManager::clear()
{
    // Translators stay for the manager's lifetime; nothing to discard.
    PRecursiveMutexLocker locker(&d->lock);
}

bool PTranslateManager::loadModule(const QString &module, const QString &language)
{
    PTranslateManagerPrivate *d = instance()->d;
    PRecursiveMutexLocker locker(&d->lock);
    return d->getTranslator(module, language) != nullptr;
}

bool PTranslateManager::loadModule(const char *module, const char *language)
{
    return loadModule(QString::fromLatin1(module), QString::fromLatin1(language));
}

void PTranslateManager::addModule(const QString &module)
{
    PTranslateManagerPrivate *d = instance()->d;
    PRecursiveMutexLocker locker(&d->lock);
    if (!d->getTranslator(module, QString()))
        d->pendingModules.insert(module);
}

void PTranslateManager::addModule(const char *module)
{
    addModule(QString::fromLatin1(module));
}

void PTranslateManager::installTranslators()
{
    PTranslateManagerPrivate *d = instance()->d;
    PRecursiveMutexLocker locker(&d->lock);
    d->reinstallTranslators();
}

// Qt 6 hands every lookup of the chain over as UTF-8, so the context-free and
// the QCoreApplication forms are asked with the same bytes.
QString PTranslateManager::qtTranslate(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    const QString plain = QCoreApplication::translate(nullptr, utf8.constData());
    if (plain != text)
        return plain;
    const QString inContext = QCoreApplication::translate("QCoreApplication", utf8.constData());
    if (inContext != text)
        return inContext;
    return text;
}

QList<PLanguage *> PTranslateManager::languages()
{
    PTranslateManagerPrivate *d = instance()->d;
    PRecursiveMutexLocker locker(&d->lock);
    return d->languageTable.languages();
}

PLanguage *PTranslateManager::findLanguage(const QString &name) const
{
    return d->languageTable.findLanguage(name);
}

QTextCodec *PTranslateManager::codecForLanguage(const QString &name)
{
    return instance()->d->languageTable.codecForLanguage(name);
}

QString PTranslateManager::localeFor(const QString &language, bool languageCodeOnly)
{
    PTranslateManagerPrivate *d = instance()->d;
    PRecursiveMutexLocker locker(&d->lock);
    return d->localeFor(language, languageCodeOnly);
}

QString PTranslateManager::languageFromLocale(const QString &locale)
{
    PTranslateManagerPrivate *d = instance()->d;
    PRecursiveMutexLocker locker(&d->lock);
    return d->languageFromLocale(locale);
}

QString translateText(const QString &text, const QString &module)
{
    return PTranslateManager::translate(text, module);
}

QString translateTextIn(const QString &text, const QString &module, const QString &language)
{
    return PTranslateManager::translate(text, module, language);
}
