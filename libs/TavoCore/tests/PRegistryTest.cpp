#include "TavoCore/win/PRegistry.h"

#include "PConfigTestUtil.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

class PRegistryTest : public ::testing::Test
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

    // Writes raw value data below HKEY_LOCAL_MACHINE.
    static void setRaw(const QString &key, const QString &name, uint32_t type, const QByteArray &data)
    {
        HKEY h = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, key, KEY_ALL_ACCESS, &h), ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueEx(h, name, type, data), ERROR_SUCCESS);
        RegCloseKey(h);
    }

    static QByteArray utf16(const QString &s, int nuls)
    {
        return QByteArray(reinterpret_cast<const char *>(s.utf16()), s.size() * 2) + QByteArray(2 * nuls, '\0');
    }

    QTemporaryDir m_user;
    QTemporaryDir m_setup;
};

TEST_F(PRegistryTest, MachineNamesAndViews)
{
    const struct
    {
        const char *given;
        int viewKind;
        const char *stored;
        REGSAM flags;
    } cases[] = {
        {"", 0, "", KEY_WOW64_32KEY},
        {"", 1, "", KEY_WOW64_64KEY},
        {"", 2, "", 0},
        {"", 5, "", 0},
        {"srv", 2, "\\\\srv", KEY_WOW64_64KEY},
        {"\\srv", 0, "\\\\srv", KEY_WOW64_32KEY},
        {"\\\\srv", 2, "\\\\srv", KEY_WOW64_64KEY},
        {"\\\\srv", -1, "\\\\srv", 0},
    };
    PRegistry reg;
    for (const auto &c : cases) {
        reg.open(HKEY_LOCAL_MACHINE, c.given, c.viewKind);
        EXPECT_EQ(reg.machine(), QString(c.stored)) << c.given;
        EXPECT_EQ(reg.viewFlags(), c.flags) << c.given << " " << c.viewKind;
        if (QString(c.given).isEmpty()) {
            EXPECT_EQ(reg.lastError(), ERROR_SUCCESS);
            EXPECT_TRUE(reg.createKey("Software\\Tessaro"));
        } else {
            // Other machines cannot be reached; every operation fails with that code.
            EXPECT_EQ(reg.lastError(), ERROR_BAD_NETPATH);
            QString text = "kept";
            EXPECT_FALSE(reg.stringValue("Software\\Tessaro", "x", text));
            EXPECT_EQ(text, "kept");
            EXPECT_FALSE(reg.keyExists("Software"));
            EXPECT_EQ(reg.lastError(), ERROR_BAD_NETPATH);
        }
    }
}

TEST_F(PRegistryTest, KeysAndStrings)
{
    PRegistry reg; // current user
    EXPECT_EQ(reg.lastError(), ERROR_SUCCESS);
    EXPECT_FALSE(reg.keyExists("Software\\Tessaro"));
    EXPECT_EQ(reg.lastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(reg.setString("Software\\Tessaro\\Viewer", "Language", QString::fromUtf8("Deutsch äöü")));
    EXPECT_TRUE(reg.keyExists("Software\\Tessaro"));
    QString text;
    EXPECT_TRUE(reg.stringValue("Software\\Tessaro\\Viewer", "language", text));
    EXPECT_EQ(text, QString::fromUtf8("Deutsch äöü"));

    // Appending keeps what the list held.
    QStringList list{"before"};
    EXPECT_TRUE(reg.subKeys("Software\\Tessaro\\Viewer", list));
    EXPECT_EQ(list, QStringList{"before"});
    EXPECT_TRUE(reg.createKey("Software\\Tessaro\\Viewer\\Plugins"));
    EXPECT_TRUE(reg.subKeys("Software\\Tessaro", list));
    EXPECT_EQ(list, QStringList({"before", "Viewer"}));
    list.clear();
    EXPECT_TRUE(reg.valueNames("Software\\Tessaro\\Viewer", list));
    EXPECT_EQ(list, QStringList{"Language"});
    EXPECT_FALSE(reg.valueNames("Software\\Missing", list));
    EXPECT_EQ(reg.lastError(), ERROR_FILE_NOT_FOUND);

    // A key with sub-keys stays.
    EXPECT_FALSE(reg.deleteKey("Software\\Tessaro\\Viewer"));
    EXPECT_EQ(reg.lastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(reg.keyExists("Software\\Tessaro\\Viewer"));
    EXPECT_TRUE(reg.deleteKey("Software\\Tessaro\\Viewer\\Plugins"));
    EXPECT_TRUE(reg.deleteKey("Software\\Tessaro\\Viewer"));
    EXPECT_FALSE(reg.keyExists("Software\\Tessaro\\Viewer"));

    // The local machine is a store of its own.
    reg.open(HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(reg.keyExists("Software\\Tessaro"));
}

TEST_F(PRegistryTest, ValueTypes)
{
    const QString key = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
    QByteArray qword(8, '\0');
    qToLittleEndian<qint64>(-5000000000LL, qword.data());
    QByteArray dword(4, '\0');
    qToLittleEndian<qint32>(-2, dword.data());
    setRaw(key, "nuls", REG_SZ, utf16("x86", 3));
    setRaw(key, "empty", REG_SZ, QByteArray(2, '\0'));
    setRaw(key, "nothing", REG_SZ, QByteArray());
    setRaw(key, "expand", REG_EXPAND_SZ, utf16("%PATH%", 1));
    setRaw(key, "multi", REG_MULTI_SZ, utf16("a", 1) + utf16("bc", 2));
    setRaw(key, "multiOpen", REG_MULTI_SZ, utf16("a", 1) + utf16("bc", 0));
    setRaw(key, "multiEmptyFirst", REG_MULTI_SZ, utf16("", 1) + utf16("bc", 2));
    setRaw(key, "bin", REG_BINARY, QByteArray::fromHex("00ff"));
    setRaw(key, "dword", REG_DWORD, dword);
    setRaw(key, "qword", REG_QWORD, qword);
    setRaw(key, "link", 6, QByteArray("abc"));

    PRegistry reg;
    reg.open(HKEY_LOCAL_MACHINE);
    const struct
    {
        const char *name;
        QVariant expected;
    } cases[] = {
        {"nuls", QString("x86")},
        {"empty", QString("")},
        {"nothing", QString("")},
        {"expand", QString("%PATH%")},
        {"multi", QStringList({"a", "bc"})},
        {"multiOpen", QStringList({"a", "bc"})},
        {"multiEmptyFirst", QStringList()},
        {"bin", QByteArray::fromHex("00ff")},
        {"dword", int(-2)},
        {"qword", qlonglong(-5000000000LL)},
    };
    for (const auto &c : cases) {
        QVariant v;
        EXPECT_TRUE(reg.value(key, c.name, v)) << c.name;
        EXPECT_EQ(v.metaType(), c.expected.metaType()) << c.name;
        EXPECT_EQ(v, c.expected) << c.name;
    }
    // Another type succeeds and leaves the variant alone.
    QVariant v = 17;
    EXPECT_TRUE(reg.value(key, "link", v));
    EXPECT_EQ(v, QVariant(17));
    EXPECT_FALSE(reg.value(key, "missing", v));
    EXPECT_EQ(reg.lastError(), ERROR_FILE_NOT_FOUND);

    QString text;
    EXPECT_TRUE(reg.stringValue(key, "dword", text));
    EXPECT_EQ(text, "-2");
}

// Without explicit folders the stores follow the maker's variables.
TEST(PRegistryStores, LiveInTheUserAndSetupFolders)
{
    if (qEnvironmentVariableIsSet("TESSARO_USER") || qEnvironmentVariableIsSet("TESSARO_SETUP"))
        GTEST_SKIP() << "the process environment fixes the folders";
    QTemporaryDir user, setup;
    // For this test only: later tests see the folders of the installation.
    PConfigTest::ScopedVariables folders{{"TESSARO_USER", user.path()}, {"TESSARO_SETUP", setup.path()}};

    PRegistry reg;
    EXPECT_TRUE(reg.setString("Software\\Tessaro", "Who", "user"));
    reg.open(HKEY_LOCAL_MACHINE);
    EXPECT_TRUE(reg.setString("Software\\Tessaro", "Who", "machine"));
    EXPECT_TRUE(QFile::exists(user.filePath("HKEY_CURRENT_USER.reg")));
    EXPECT_TRUE(QFile::exists(setup.filePath("HKEY_LOCAL_MACHINE.reg")));
    QString who;
    EXPECT_TRUE(reg.stringValue("Software\\Tessaro", "Who", who));
    EXPECT_EQ(who, "machine");
}

} // namespace
