#pragma once
// Text codecs "HTML" and "HTMLWITHTAGS": Unicode to 8-bit text in which the
// ampersand and every character from DEL upwards is an HTML character
// reference, and back. "HTMLWITHTAGS" also writes the characters that have an
// HTML entity name (the blank, '<', '>', '&', '"' among them) by name.
//
// Qt 6 has no codec plug-ins any more: the library creates one codec of each
// name when it loads, which enters them into the codec registry, so
// QTextCodec::codecForName finds them. QHtmlTextCodecPlugin remains the
// factory that makes them and is still handed out by the exported instance
// function.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTextCodec>

class QHtmlTextCodec : public QTextCodec
{
public:
    explicit QHtmlTextCodec(bool withTags);
    ~QHtmlTextCodec() override;

    QByteArray name() const override;
    int mibEnum() const override;

protected:
    QString convertToUnicode(const char *in, int length, ConverterState *state) const override;
    QByteArray convertFromUnicode(const QChar *in, int length, ConverterState *state) const override;

private:
    bool m_withTags;
    QHash<char16_t, QByteArray> m_codeToName;
    QHash<QByteArray, char16_t> m_nameToCode;
};

class QHtmlTextCodecPlugin : public QObject
{
    Q_OBJECT
public:
    explicit QHtmlTextCodecPlugin(QObject *parent = nullptr);

    QList<QByteArray> names() const;
    QList<QByteArray> aliases() const;
    QList<int> mibEnums() const;
    // A new codec for exactly "HTML" or "HTMLWITHTAGS", else null.
    QTextCodec *createForName(const QByteArray &name);
    QTextCodec *createForMib(int mib);
};

// The plug-in instance, made on the first call; exported by the library.
extern "C" Q_DECL_EXPORT QObject *qt_plugin_instance_QHtmlTextCodecPlugin();
