#pragma once
// The text format of configuration files: PConfig::parse and PConfig::write
// live in PConfigTextFormat.cpp together with the language code pages.

#include <QByteArray>
#include <QHash>
#include <QString>

// Code page of each language whose texts a configuration file stores in
// their own legacy encoding, keyed by lower-case English language name.
const QHash<QString, QByteArray> &configLanguageCharSets();

enum PConfigRecodeDirection { PConfigRecodeDecode = 0, PConfigRecodeEncode = 1 };

// Decode: the text's characters taken as bytes (Latin-1) and decoded with the
// codec. Encode: the text encoded with the codec, one character per byte.
// An unknown codec leaves the text unchanged.
QString recodeText(const QByteArray &codecName, const QString &text, int direction);
