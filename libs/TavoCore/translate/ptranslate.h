#pragma once
// Translation of user-visible texts. The source texts are German; a module (the
// library or plug-in that owns the texts, such as "npordoscope") and a language
// key ("german", "english" ...) select the translator. translateText() is the
// call the whole system makes.
//
// Lookup order: the module's translator for the thread language (an
// installation's override file for that language first), then for every
// language but German the module's English texts, then the application's
// translator chain; the text itself when nothing applies.

#include <QList>
#include <QObject>
#include <QString>

class PLanguage;
class PTranslateManagerPrivate;
class QTextCodec;
struct PTranslateManagerCreate;

class PTranslateManager : public QObject
{
    Q_OBJECT
public:
    // The single manager, made on first use; it chooses the start-up language
    // from TESSARO_LANGUAGE, the configuration item GUI_LANGUAGE of block
    // LANGUAGE, or the system locale.
    static PTranslateManager *instance();
    // Only the shutdown list destroys the manager.
    ~PTranslateManager() override;

    // In the thread language, with the application's chain as last resort.
    static QString translate(const QString &text, const QString &module);
    // In the given language (empty: the thread language), without the chain.
    static QString translate(const QString &text, const QString &module, const QString &language);

    // The language set by changeLanguage, else the start-up language.
    static QString currentLanguage();
    // The calling thread's own language when it has one, else the current one.
    static QString threadLanguage();
    // Gives the calling thread a language of its own; empty follows the
    // current language again.
    static void setThreadLanguage(const QString &language);
    static void setLanguage(const QString &language);

    // Makes sure a translator exists for the pair (empty language: the thread
    // language); true when one exists afterwards.
    static bool loadModule(const QString &module, const QString &language = QString());
    static bool loadModule(const char *module, const char *language = nullptr);
    // Makes the module's translator for the thread language.
    static void addModule(const QString &module);
    static void addModule(const char *module);
    // Puts the translators of the current language into the application's
    // chain; for translators made before the application object existed.
    static void installTranslators();
    // The text through the application's translator chain only.
    static QString qtTranslate(const QString &text);

    // The language table.
    static QList<PLanguage *> languages();
    PLanguage *findLanguage(const QString &name) const;
    static QTextCodec *codecForLanguage(const QString &name);
    static QString localeFor(const QString &language, bool languageCodeOnly = false);
    static QString languageFromLocale(const QString &locale);

signals:
    // After every changeLanguage, with the language given.
    void languageChanged(const QString &language);

public slots:
    void changeLanguage(const QString &language);
    void clear();

private:
    friend struct PTranslateManagerCreate;
    template <class T, int32_t Priority, class Tag, class Create>
    friend class mzComLazyInstanceT;
    friend class PTranslateManagerPrivate;
    PTranslateManager();
    Q_DISABLE_COPY(PTranslateManager)

    PTranslateManagerPrivate *d;
};

// The translation of a German text of module for the thread language.
QString translateText(const QString &text, const QString &module);
// The same in a given language; empty means the thread language.
QString translateTextIn(const QString &text, const QString &module, const QString &language);
