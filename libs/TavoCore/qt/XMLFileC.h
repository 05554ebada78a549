#pragma once
// The library's own XML reader and writer, independent of Qt's XML module.
//
// The language read is a lenient dialect: a character tokenizer feeds a
// recursive parser, which reports to a content handler. Errors are recorded on
// the document (flag, text, line) and reported through the boolean results;
// nothing is thrown. Layout files, list column settings and script objects
// rely on the exact behaviour of this dialect, so it is not conforming XML.

#include "TavoCore/qt/XMLTagC.h"

#include <QString>

#include <memory>

// Callbacks of the parser. A false return stops the parse; the parser records
// errorText() as the document's error.
class XMLContentHandlerI
{
public:
    virtual bool startTag(const QString &name) = 0;
    virtual bool attribute(const QString &name, const QString &value) = 0;
    virtual bool text(const QString &text) = 0;
    virtual bool endTag(const QString &name) = 0;
    virtual QString errorText() const = 0;
    virtual ~XMLContentHandlerI();
};

// Builds the tag tree below the tag it is made with.
class XMLDomContentHandler : public XMLContentHandlerI
{
public:
    explicit XMLDomContentHandler(XMLTagC *root);
    bool startTag(const QString &name) override;
    bool attribute(const QString &name, const QString &value) override;
    bool text(const QString &text) override;
    bool endTag(const QString &name) override;
    QString errorText() const override { return m_errorText; }

private:
    QList<XMLTagC *> m_stack;
    QString m_errorText;
};

class XMLFileCPrivate;

class XMLFileC
{
public:
    XMLFileC();
    ~XMLFileC();

    // Both clear the document first; true when no error was recorded.
    bool read(const QString &path);
    bool readFromString(const QString &text);
    // Writes indented text. The result is the negation of the error flag, which
    // a write does not clear: after a failed read it is false even when the
    // file was written.
    bool write(const QString &path);
    bool writeToString(QString &out, bool compact = false);
    bool tagToString(QString &out, XMLTagC *tag, bool compact);

    // Empties the tree and forgets the error and header; document type,
    // encoding and options stay.
    void clear();
    XMLTagC *data();

    bool hasError() const;
    QString errorText() const;
    int errorLineNr() const;
    // What stood between "<" and ">" of the last header read.
    QString header() const;

    bool autoInsert() const;
    void setAutoInsert(bool on);
    // Codec name: set by a read to the codec used, used by the writer.
    QString encoding() const;
    void setEncoding(const QString &encoding);
    // With check on, a document-type declaration read must contain the type.
    void setDocType(const QString &docType, bool check);
    QString docType() const;

    void accept(XMLTraversalI *visitor);

    // Letter, '_' or ':' first; then letters, digits, '.', '-', '_', ':'.
    static bool isValidName(const QString &name);

private:
    Q_DISABLE_COPY(XMLFileC)
    std::unique_ptr<XMLFileCPrivate> d;
};
