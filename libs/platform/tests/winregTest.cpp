#include "platform/win32/winreg.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray dword(quint32 v)
{
    QByteArray d(4, '\0');
    qToLittleEndian(v, d.data());
    return d;
}

QByteArray utf16(const QString &s, int nuls)
{
    QByteArray d(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
    d.append(QByteArray(2 * nuls, '\0'));
    return d;
}

class WinRegTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_user.isValid() && m_setup.isValid());
        RegSetStoreFolder(HKEY_CURRENT_USER, m_user.path());
        RegSetStoreFolder(HKEY_LOCAL_MACHINE, m_setup.path());
    }
    void TearDown() override
    {
        RegSetStoreFolder(HKEY_CURRENT_USER, QString());
        RegSetStoreFolder(HKEY_LOCAL_MACHINE, QString());
    }

    static QStringList subKeys(HKEY key)
    {
        QStringList names;
        QString name;
        for (uint32_t i = 0; RegEnumKeyEx(key, i, &name) == ERROR_SUCCESS; ++i)
            names << name;
        return names;
    }
    static QStringList valueNames(HKEY key)
    {
        QStringList names;
        QString name;
        for (uint32_t i = 0; RegEnumValue(key, i, &name) == ERROR_SUCCESS; ++i)
            names << name;
        return names;
    }

    QTemporaryDir m_user;
    QTemporaryDir m_setup;
};

TEST_F(WinRegTest, CreateWriteEnumerateDelete)
{
    HKEY key = nullptr;
    uint32_t disposition = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Tessaro\\Viewer", KEY_ALL_ACCESS, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    EXPECT_EQ(RegSetValueEx(key, "Zeta", REG_SZ, utf16("z", 1)), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueEx(key, "alpha", REG_DWORD, dword(7)), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueEx(key, "", REG_SZ, utf16("default", 1)), ERROR_SUCCESS);
    // Values enumerate in creation order; replacing keeps the place.
    EXPECT_EQ(RegSetValueEx(key, "ZETA", REG_SZ, utf16("zz", 1)), ERROR_SUCCESS);
    EXPECT_EQ(valueNames(key), QStringList({"Zeta", "alpha", ""}));
    uint32_t type = 0;
    QByteArray data;
    ASSERT_EQ(RegQueryValueEx(key, "zeta", &type, &data), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(data, utf16("zz", 1));
    EXPECT_EQ(RegQueryValueEx(key, "missing", &type, &data), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);

    // Sub-keys enumerate by name without regard to case.
    for (const char *name : {"b", "C", "a"}) {
        HKEY sub = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, QString("Software\\Tessaro\\") + name, KEY_ALL_ACCESS, &sub),
                  ERROR_SUCCESS);
        RegCloseKey(sub);
    }
    HKEY tessaro = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\tessaro", KEY_READ, &tessaro), ERROR_SUCCESS);
    EXPECT_EQ(subKeys(tessaro), QStringList({"a", "b", "C", "Viewer"}));

    // A key opened for reading cannot be written.
    EXPECT_EQ(RegSetValueEx(tessaro, "x", REG_DWORD, dword(1)), ERROR_ACCESS_DENIED);

    // A key with sub-keys cannot be deleted; a leaf can.
    EXPECT_EQ(RegDeleteKeyEx(HKEY_CURRENT_USER, "Software\\Tessaro", 0), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyEx(HKEY_CURRENT_USER, "Software\\Tessaro\\b", 0), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyEx(HKEY_CURRENT_USER, "Software\\Tessaro\\b", 0), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(subKeys(tessaro), QStringList({"a", "C", "Viewer"}));

    // A handle of a deleted key reports it.
    HKEY a = nullptr;
    ASSERT_EQ(RegOpenKeyEx(tessaro, "A", KEY_ALL_ACCESS, &a), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyEx(tessaro, "a", 0), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueEx(a, "x", REG_DWORD, dword(1)), ERROR_KEY_DELETED);
    RegCloseKey(a);
    RegCloseKey(tessaro);
    EXPECT_EQ(RegCloseKey(tessaro), ERROR_INVALID_HANDLE);

    // Opening an existing key again does not create it.
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "software\\TESSARO\\viewer", KEY_READ, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    EXPECT_EQ(RegDeleteValue(key, "alpha"), ERROR_ACCESS_DENIED);
    RegCloseKey(key);
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Tessaro\\Viewer", KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(key, "alpha"), ERROR_SUCCESS);
    EXPECT_EQ(valueNames(key), QStringList({"Zeta", ""}));
    ASSERT_EQ(RegQueryValueEx(key, "", &type, &data), ERROR_SUCCESS);
    EXPECT_EQ(data, utf16("default", 1));
    RegCloseKey(key);
}

// Every value type survives the store file exactly, whether it has a readable
// form there or not.
TEST_F(WinRegTest, ValuesPersistAcrossReopen)
{
    const struct
    {
        const char *name;
        uint32_t type;
        QByteArray data;
    } values[] = {
        {"text", REG_SZ, utf16(QString::fromUtf8("Grüße ✓"), 1)},
        {"textNuls", REG_SZ, utf16("abc", 3)},
        {"emptyText", REG_SZ, utf16("", 1)},
        {"expand", REG_EXPAND_SZ, utf16("%TESSARO%\\setup", 1)},
        {"multi", REG_MULTI_SZ, utf16("one", 1) + utf16("two", 2)},
        {"multiOpen", REG_MULTI_SZ, utf16("one", 1) + utf16("two", 1)},
        {"dword", REG_DWORD, dword(0xFFFFFFFEu)},
        {"qword", REG_QWORD, QByteArray::fromHex("0102030405060788")},
        {"binary", REG_BINARY, QByteArray::fromHex("00ff10")},
        {"odd", 42, QByteArray("x")},
        {"shortDword", REG_DWORD, QByteArray("\x01\x02", 2)},
    };
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Types", KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    for (const auto &v : values)
        ASSERT_EQ(RegSetValueEx(key, v.name, v.type, v.data), ERROR_SUCCESS) << v.name;
    RegCloseKey(key);

    // A copy of the file in another folder is a store never seen before.
    const QString file = RegStoreFilePath(HKEY_LOCAL_MACHINE);
    EXPECT_EQ(file, QDir(m_setup.path()).filePath("HKEY_LOCAL_MACHINE.reg"));
    QTemporaryDir other;
    ASSERT_TRUE(QFile::copy(file, other.filePath("HKEY_LOCAL_MACHINE.reg")));
    RegSetStoreFolder(HKEY_LOCAL_MACHINE, other.path());

    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Types", KEY_READ, &key), ERROR_SUCCESS);
    QStringList expectedNames;
    for (const auto &v : values) {
        uint32_t type = 0;
        QByteArray data;
        ASSERT_EQ(RegQueryValueEx(key, v.name, &type, &data), ERROR_SUCCESS) << v.name;
        EXPECT_EQ(type, v.type) << v.name;
        EXPECT_EQ(data, v.data) << v.name;
        expectedNames << v.name;
    }
    EXPECT_EQ(valueNames(key), expectedNames);
    RegCloseKey(key);

    // The readable forms are used where they are exact.
    QFile f(other.filePath("HKEY_LOCAL_MACHINE.reg"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("\"texts\"")) << text.constData();
    EXPECT_TRUE(text.contains("\"text\": \"%TESSARO%\\\\setup\"")) << text.constData();
    EXPECT_TRUE(text.contains("\"number\": 4294967294")) << text.constData();
}

TEST_F(WinRegTest, ChangesOfAnotherProcessAreSeen)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Shared", KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(key, "mine", REG_DWORD, dword(1)), ERROR_SUCCESS);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        HKEY k = nullptr;
        int rc = RegOpenKeyEx(HKEY_CURRENT_USER, "Shared", KEY_ALL_ACCESS, &k);
        rc |= RegSetValueEx(k, "theirs", REG_DWORD, dword(2));
        HKEY sub = nullptr;
        rc |= RegCreateKeyEx(k, "Child", KEY_ALL_ACCESS, &sub);
        _exit(rc == ERROR_SUCCESS ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    EXPECT_EQ(valueNames(key), QStringList({"mine", "theirs"}));
    EXPECT_EQ(subKeys(key), QStringList({"Child"}));
    // And ours do not lose theirs.
    ASSERT_EQ(RegSetValueEx(key, "mine", REG_DWORD, dword(3)), ERROR_SUCCESS);
    uint32_t type = 0;
    QByteArray data;
    EXPECT_EQ(RegQueryValueEx(key, "theirs", &type, &data), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(WinRegTest, CorruptStoreIsReportedAndKept)
{
    const QString file = QDir(m_user.path()).filePath("HKEY_CURRENT_USER.reg");
    for (const QByteArray &content :
         {QByteArray("{ not json"), QByteArray("{\"format\":\"other\",\"version\":1,\"root\":{}}"),
          QByteArray("{\"format\":\"npordoscope registry\",\"version\":1,"
                     "\"root\":{\"keys\":[{\"name\":\"a\"},{\"name\":\"A\"}]}}"),
          QByteArray("{\"format\":\"npordoscope registry\",\"version\":1,"
                     "\"root\":{\"values\":[{\"name\":\"v\",\"type\":4,\"number\":\"x\"}]}}")}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();

        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software", KEY_READ, &key), ERROR_BADDB) << content.constData();
        EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software", KEY_ALL_ACCESS, &key), ERROR_BADDB);
        EXPECT_EQ(RegSetValueEx(HKEY_CURRENT_USER, "v", REG_DWORD, dword(1)), ERROR_BADDB);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), content);
        f.close();
    }
    // Once repaired the store works again.
    QFile::remove(file);
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software", KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(WinRegTest, ConnectionsAndRoots)
{
    HKEY root = nullptr;
    EXPECT_EQ(RegConnectRegistry("\\\\elsewhere", HKEY_LOCAL_MACHINE, &root), ERROR_BAD_NETPATH);
    EXPECT_EQ(root, nullptr);
    EXPECT_EQ(RegConnectRegistry(QString(), HKEY_USERS, &root), ERROR_INVALID_HANDLE);

    ASSERT_EQ(RegConnectRegistry(QString(), HKEY_CURRENT_USER, &root), ERROR_SUCCESS);
    EXPECT_EQ(subKeys(root), QStringList());
    EXPECT_EQ(RegDeleteKeyEx(root, QString(), 0), ERROR_ACCESS_DENIED);

    // The classes root is "Software\Classes" of the current user.
    HKEY cls = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "npordoscope.Viewer", KEY_READ, &cls), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(subKeys(HKEY_CLASSES_ROOT), QStringList());
    ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, "npordoscope.Viewer", KEY_ALL_ACCESS, &cls), ERROR_SUCCESS);
    RegCloseKey(cls);
    HKEY viaUser = nullptr;
    EXPECT_EQ(RegOpenKeyEx(root, "Software\\Classes\\NPORDOSCOPE.viewer", KEY_READ, &viaUser), ERROR_SUCCESS);
    RegCloseKey(viaUser);
    RegCloseKey(root);

    // Without a folder the root cannot be reached.
    const RegStoreFolderProvider previous = RegSetStoreFolderProvider(nullptr);
    RegSetStoreFolder(HKEY_LOCAL_MACHINE, QString());
    EXPECT_EQ(RegConnectRegistry(QString(), HKEY_LOCAL_MACHINE, &root), ERROR_PATH_NOT_FOUND);
    RegSetStoreFolderProvider(previous);
}

QString g_providerFolder;
int g_providerCalls = 0;

QString providedFolder(HKEY hive)
{
    ++g_providerCalls;
    // A provider that reads the registry itself must not recurse.
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(hive, "Environment", KEY_READ, &key), ERROR_PATH_NOT_FOUND);
    return hive == HKEY_CURRENT_USER ? g_providerFolder : QString();
}

TEST_F(WinRegTest, FolderProvider)
{
    QTemporaryDir provided;
    g_providerFolder = provided.path();
    const RegStoreFolderProvider previous = RegSetStoreFolderProvider(providedFolder);
    RegSetStoreFolder(HKEY_CURRENT_USER, QString());
    RegSetStoreFolder(HKEY_LOCAL_MACHINE, QString());

    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "P", KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_TRUE(QFile::exists(provided.filePath("HKEY_CURRENT_USER.reg")));
    EXPECT_GT(g_providerCalls, 0);
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "P", KEY_READ, &key), ERROR_PATH_NOT_FOUND);

    // An explicit folder wins.
    RegSetStoreFolder(HKEY_CURRENT_USER, m_user.path());
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "P", KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegSetStoreFolderProvider(previous), providedFolder);
}

} // namespace
