#pragma once
// Conversions between the character sets of Qt's codec registry, as the
// charset converter services offer them to scripts and component-model
// callers. A string may carry "bytes": characters U+0000 to U+00FF on the side
// that has a codec.

#include <QByteArray>
#include <QString>

class QTextCodec;

class PCharsetConversion
{
public:
    // The codec of one side: null for "UNICODE" (in any case), the locale's
    // codec for an empty name, else the registry's codec of that name (null
    // when it has none, which then behaves like "UNICODE").
    static QTextCodec *codecForCharset(const QString &name);

    PCharsetConversion(QTextCodec *source, QTextCodec *target) : m_source(source), m_target(target) {}

    // False when neither side has a codec: nothing to convert.
    bool isValid() const { return m_source || m_target; }
    QTextCodec *source() const { return m_source; }
    QTextCodec *target() const { return m_target; }

    // The input's characters as Latin-1 bytes decoded by the source codec,
    // then encoded by the target codec and read back as Latin-1 characters up
    // to the first zero byte.
    QString convertString(const QString &text) const;
    // Bytes decoded by the source codec (else Latin-1 up to the first zero
    // byte) and encoded by the target codec (else Latin-1).
    QByteArray convertBytes(const QByteArray &bytes) const;
    // False when the side's codec is missing.
    bool toUnicode(const QByteArray &bytes, QString &text) const;
    bool fromUnicode(const QString &text, QByteArray &bytes) const;

private:
    QTextCodec *m_source;
    QTextCodec *m_target;
};

// True as soon as one character lies outside U+0000..U+024F and
// U+FF00..U+FFEF; the full-text filter for Chinese, Japanese and Korean text
// uses it.
bool containsNonLatinCharacters(const QString &text);
