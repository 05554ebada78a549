#include "platform/win32/knownfolders.h"

#include <QDir>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

TEST(KnownFolders, AnsweredFromXdgFolders)
{
    QString path;
    ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, &path), S_OK);
    EXPECT_EQ(path, QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_Profile, 0, &path), S_OK);
    EXPECT_EQ(path, QDir::homePath());
    ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_Startup, 0, &path), S_OK);
    EXPECT_TRUE(path.endsWith("/autostart"));
    ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_ProgramData, 0, &path), S_OK);
    EXPECT_FALSE(path.startsWith(QDir::homePath() + "/"));

    for (const GUID *id : {&FOLDERID_LocalAppData, &FOLDERID_Desktop, &FOLDERID_Documents, &FOLDERID_Downloads,
                           &FOLDERID_Music, &FOLDERID_Pictures, &FOLDERID_Videos, &FOLDERID_Fonts,
                           &FOLDERID_InternetCache, &FOLDERID_Programs}) {
        path.clear();
        EXPECT_EQ(SHGetKnownFolderPath(*id, 0, &path), S_OK) << qPrintable(guidToString(*id));
        EXPECT_TRUE(QDir::isAbsolutePath(path)) << qPrintable(path);
    }
}

TEST(KnownFolders, UnknownFolderFails)
{
    // FOLDERID_SendTo has no place here.
    const GUID sendTo = {0x8983036C, 0x27C0, 0x404B, {0x8F, 0x08, 0x10, 0x2D, 0x10, 0xDC, 0xFD, 0x74}};
    QString path = "x";
    EXPECT_EQ(SHGetKnownFolderPath(sendTo, 0, &path), E_INVALIDARG);
    EXPECT_TRUE(path.isEmpty());
    EXPECT_EQ(guidToString(sendTo), "{8983036C-27C0-404B-8F08-102D10DCFD74}");
    EXPECT_EQ(guidToString(FOLDERID_RoamingAppData), "{3EB685DB-65F9-4CF6-A03A-E3EF65729F3D}");
    EXPECT_NE(sendTo, FOLDERID_Desktop);
}

} // namespace
