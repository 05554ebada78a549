#pragma once
// Stand-in for the registry functions of advapi32: a persistent key store of
// our own. Each root key lives in one file, "<root key name>.reg" (for example
// HKEY_CURRENT_USER.reg), in the folder given for it; the core library points
// HKEY_CURRENT_USER at the user folder and HKEY_LOCAL_MACHINE at the setup
// folder. HKEY_CLASSES_ROOT is the "Software\Classes" key of the current
// user's store. Other machines cannot be reached: connecting to one fails with
// ERROR_BAD_NETPATH.
//
// Names of keys and values compare without regard to case and keep the case
// they were created with. Sub-keys enumerate in name order, values in the order
// of their creation. Values are typed byte data as in the Windows registry.
//
// Several processes may share a store: every operation takes a lock file
// beside the store, reads the file again when another process changed it and
// writes it back atomically. A store file that cannot be parsed is never
// overwritten; every operation on it fails with ERROR_BADDB.
//
// The registry views (KEY_WOW64_32KEY, KEY_WOW64_64KEY) are accepted and make
// no difference: there is one view.

#include "platform/win32/winerror.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

typedef struct HKEY__ *HKEY;
typedef uint32_t REGSAM;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(uintptr_t(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(uintptr_t(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(uintptr_t(0x80000002u)))
#define HKEY_USERS (reinterpret_cast<HKEY>(uintptr_t(0x80000003u)))
#define HKEY_CURRENT_CONFIG (reinterpret_cast<HKEY>(uintptr_t(0x80000005u)))

// Value types.
constexpr uint32_t REG_NONE = 0;
constexpr uint32_t REG_SZ = 1;
constexpr uint32_t REG_EXPAND_SZ = 2;
constexpr uint32_t REG_BINARY = 3;
constexpr uint32_t REG_DWORD = 4;
constexpr uint32_t REG_MULTI_SZ = 7;
constexpr uint32_t REG_QWORD = 11;

// Access rights.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
constexpr REGSAM DELETE = 0x00010000;
constexpr REGSAM READ_CONTROL = 0x00020000;
constexpr REGSAM KEY_READ = READ_CONTROL | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY;
constexpr REGSAM KEY_WRITE = READ_CONTROL | KEY_SET_VALUE | KEY_CREATE_SUB_KEY;
constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;

// Dispositions reported by RegCreateKeyEx.
constexpr uint32_t REG_CREATED_NEW_KEY = 1;
constexpr uint32_t REG_OPENED_EXISTING_KEY = 2;

// Every function returns a Win32 result code, ERROR_SUCCESS on success.
// Key arguments are a predefined root key or a handle returned by one of the
// functions below; sub-key paths are separated by backslashes.

// A handle of the root key of a machine; an empty name is the local machine.
int32_t RegConnectRegistry(const QString &machineName, HKEY hive, HKEY *result);
int32_t RegOpenKeyEx(HKEY key, const QString &subKey, REGSAM access, HKEY *result);
// Opens the key, creating it and its missing parents first when needed.
int32_t RegCreateKeyEx(HKEY key, const QString &subKey, REGSAM access, HKEY *result,
                       uint32_t *disposition = nullptr);
int32_t RegCloseKey(HKEY key);
// Deletes a key that has no sub-keys (ERROR_ACCESS_DENIED otherwise).
int32_t RegDeleteKeyEx(HKEY key, const QString &subKey, REGSAM access);
int32_t RegDeleteValue(HKEY key, const QString &valueName);
// The name of the sub-key or value at an index; ERROR_NO_MORE_ITEMS past the end.
int32_t RegEnumKeyEx(HKEY key, uint32_t index, QString *name);
int32_t RegEnumValue(HKEY key, uint32_t index, QString *name);
// Type and data of a value; an empty name is the key's default value.
int32_t RegQueryValueEx(HKEY key, const QString &valueName, uint32_t *type, QByteArray *data);
int32_t RegSetValueEx(HKEY key, const QString &valueName, uint32_t type, const QByteArray &data);

// Where the store files are. An explicit folder wins over the provider, which
// is asked on every connection so that it may follow changing settings. A
// root key without a folder cannot be opened (ERROR_PATH_NOT_FOUND).
using RegStoreFolderProvider = QString (*)(HKEY hive);
// Returns the provider it replaces.
RegStoreFolderProvider RegSetStoreFolderProvider(RegStoreFolderProvider provider);
// An empty folder removes the explicit setting.
void RegSetStoreFolder(HKEY hive, const QString &folder);
// The store file of a root key, empty when its folder is unknown.
QString RegStoreFilePath(HKEY hive);
