#pragma once
// Thin synchronous access to the registry: one object is connected to one root
// key of a machine and names every key by its path below that root; each
// operation opens the key, does its work and closes it again.

#include "platform/win32/winreg.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class PRegistryPrivate;

class PRegistry
{
public:
    // Connected to HKEY_CURRENT_USER of the local machine, view kind 2.
    PRegistry();
    ~PRegistry();

    // View kinds: 0 the 32-bit view, 1 the 64-bit view, 2 the caller's own
    // view on the local machine and the 64-bit view on a remote one, any
    // other no view flag. An empty machine name is the local machine.
    void open(HKEY hive, const QString &machine = QString(), int viewKind = 2);

    bool createKey(const QString &key);
    // Only a key without sub-keys can be deleted.
    bool deleteKey(const QString &key);
    bool keyExists(const QString &key);
    // Stores the text as REG_SZ, creating the key when needed.
    bool setString(const QString &key, const QString &valueName, const QString &text);
    // Append the names of the key's direct sub-keys, respectively values.
    bool subKeys(const QString &key, QStringList &list);
    bool valueNames(const QString &key, QStringList &list);
    // Reads a value by its type: texts as QString, REG_MULTI_SZ as QStringList,
    // REG_BINARY as QByteArray, REG_DWORD as int, REG_QWORD as qlonglong;
    // other types leave the variant alone and still succeed.
    bool value(const QString &key, const QString &valueName, QVariant &value);
    // The text form of the value; the text is left alone when the read fails.
    bool stringValue(const QString &key, const QString &valueName, QString &text);

    // Win32 result code of the last registry call.
    int32_t lastError() const;
    // As stored: empty, or with two leading backslashes.
    QString machine() const;
    REGSAM viewFlags() const;

private:
    PRegistry(const PRegistry &) = delete;
    PRegistry &operator=(const PRegistry &) = delete;

    std::unique_ptr<PRegistryPrivate> d;
};
