#pragma once
// The writer of meta-tree text. Compact form (options 0): entries separated
// by commas, sections in braces. Indented form (any other option): a line
// feed after each opening brace and before each closing one, one tab per
// level. Names are written as they are, strings quoted with backslash
// escapes, numbers with 14 significant digits; Empty and Variant tokens have
// no text form.
//
// The writer collects its text in a large buffer and hands it to its target
// in few pieces.

#include "TavoGeomCore/meta/metaTreeNode.h"

#include <QString>

class QTextStream;

class metaTreeTextWriter
{
public:
    // Options bit: a file in Latin-1 without byte-order mark (else UTF-8 with one).
    enum { Latin1File = 2 };

    explicit metaTreeTextWriter(QString *target);
    explicit metaTreeTextWriter(QTextStream *target);
    ~metaTreeTextWriter();

    // The node with its subtree (single) or its whole chain with subtrees.
    void write(metaTreePtrT node, bool single, int options);
    // The node's token alone.
    void writeToken(metaTreePtrT node);
    // Passes what is collected to the target.
    void flush();

    // The text of a token as the writer writes it.
    static QString tokenText(metaTreePtrT node);
    // Creates or truncates the file on the local file system and writes the
    // tree; true when the file opened and no error was reported.
    static bool writeFile(metaTreePtrT node, const QString &path, bool single, int options);

private:
    void put(QStringView piece);
    void putTabs(int count);

    QString *m_string = nullptr;
    QTextStream *m_stream = nullptr;
    QString m_buffer;
    qsizetype m_capacity = 1000000;
};
