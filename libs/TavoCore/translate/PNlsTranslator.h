#pragma once
// Translators of one module in one language: PNlsTranslatorBase over a
// compiled Qt translation file (.qm), PNlsTranslator over the library's own
// .nls text file. Both are Qt translators, so the translate manager installs
// them into the application's chain; it also asks them directly.
//
// Lookups take an encoding of the texts they are given (1 UTF-8, 0 Latin-1),
// since callers pass 8-bit source texts of either kind. Qt's own lookup hands
// UTF-8 and arrives here with encoding 1.
//
// Before its own lookup a translator may ask the translate manager's override
// file of its language, which lets an installation correct any text of any
// module.

#include <QHash>
#include <QString>
#include <QTranslator>

class PTranslateManagerPrivate;

class PNlsTranslatorBase : public QTranslator
{
    Q_OBJECT
public:
    // useOverride: ask the manager's override file first.
    PNlsTranslatorBase(const QString &module, const QString &language, PTranslateManagerPrivate *manager,
                       bool useOverride);
    ~PNlsTranslatorBase() override;

    QString module() const { return m_module; }
    QString language() const { return m_language; }

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    // Encoding 1: the texts are UTF-8; 0: Latin-1. An empty result means no
    // translation. A .qm file that lacks the context is asked without one.
    virtual QString translate(const char *context, const char *sourceText, const char *disambiguation,
                              int encoding, int n) const;
    // Loads the file; a missing or unreadable file leaves the translator empty.
    virtual bool load(const QString &path);
    // The translation of text, else the text itself with *found false.
    virtual QString translateString(const QString &text, bool *found = nullptr) const;

protected:
    // True when the lookup is settled before the translator's own texts: no
    // source text (answer empty), or the override file has a translation.
    bool answeredBeforeLookup(const char *context, const char *sourceText, const char *disambiguation,
                              int encoding, int n, QString &answer) const;

    PTranslateManagerPrivate *m_manager;
    QString m_language;
    QString m_module;
    int m_useOverride;
};

class PNlsTranslator : public PNlsTranslatorBase
{
    Q_OBJECT
public:
    PNlsTranslator(const QString &module, const QString &language, PTranslateManagerPrivate *manager,
                   bool useOverride);
    ~PNlsTranslator() override;

    using PNlsTranslatorBase::translate;
    // Context, disambiguation and plural count play no part.
    QString translate(const char *context, const char *sourceText, const char *disambiguation, int encoding,
                      int n) const override;
    // Reads an .nls file; a file that cannot be opened leaves the table as it was.
    bool load(const QString &path) override;
    QString translateString(const QString &text, bool *found = nullptr) const override;

    int count() const { return int(m_table.size()); }

private:
    QHash<QString, QString> m_table;
};

// Decodes the backslash escapes of .nls fields: \\, \n, \a, \r, \t, \b, \f,
// a decimal character code (its low 16 bits), and any other character as
// itself. With skipNul a code of 0 produces nothing instead of a NUL.
QString decodeNlsEscapes(const QString &text, bool skipNul = false);
