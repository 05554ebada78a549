#include "TavoCore/win/PSpecialFolders.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

TEST(PSpecialFolders, KnownFolders)
{
    const PSpecialFolders folders;
    EXPECT_EQ(folders.getKnownFolder(FOLDERID_RoamingAppData).toString(),
              QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    EXPECT_EQ(folders.getKnownFolder(FOLDERID_Profile).toString(), QDir::homePath());

    // FOLDERID_SendTo has no place here: an empty path.
    const GUID sendTo = {0x8983036C, 0x27C0, 0x404B, {0x8F, 0x08, 0x10, 0x2D, 0x10, 0xDC, 0xFD, 0x74}};
    EXPECT_TRUE(folders.getKnownFolder(sendTo).isNull());
}

} // namespace
