#pragma once
// The reader of meta-tree text: entries (words and quoted strings) separated
// by blanks, line feeds or commas, each optionally followed by a section in
// braces that holds its children. Words that start with a digit, "+", "-" or
// "." are numbers (Value tokens), other words names; quoted strings are
// String tokens. Every token remembers its source line in its token index.
//
// Errors leave no partial tree: the result is null, and line() and
// errorText() tell where and what.

#include "TavoGeomCore/meta/metaTreeNode.h"

#include <QString>

class metaTreeTextReader
{
public:
    // With rawStrings set, strings keep their escapes as written.
    explicit metaTreeTextReader(bool rawStrings = false);

    // The first node of the parentless chain of top-level entries, or null
    // when the text holds no entry or has an error.
    metaTreePtrT parse(const QString &text);
    // Reads the file through the virtual file system; a file that starts
    // with a Unicode byte-order mark is decoded as such, any other as
    // Latin-1. An empty or unreadable file counts as an error without text.
    metaTreePtrT parseFile(const QString &path);

    // The line counter at the end of parsing (1-based).
    int line() const { return m_line; }
    bool hasError() const { return m_error; }
    // The error text alone ("section count wrong", ...); empty on success.
    QString errorText() const { return m_errorText; }
    // "Line: <line> - <error text>" after an error, else empty.
    QString message() const;

    // The whole text of a file as the reader decodes it; false when the file
    // cannot be opened.
    static bool readFileText(const QString &path, QString &text);

private:
    enum TokenKind { EndOfText = 0, Word = 1, String = 2, OpenSection = 3, CloseSection = 4 };

    TokenKind nextToken();
    void fail(const QString &text);
    metaTreePtrT makeNode(TokenKind kind);

    bool m_rawStrings;
    QString m_text;
    qsizetype m_pos = 0;
    QString m_token;
    int m_depth = 0;
    int m_line = 1;
    bool m_error = false;
    QString m_errorText;
};
