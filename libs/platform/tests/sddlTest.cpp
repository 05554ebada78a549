#include "platform/win32/sddl.h"

#include <gtest/gtest.h>

#include <cerrno>

TEST(sddl, AccessRulesBecomePermissionBits)
{
    const struct {
        const char *sddl;
        mode_t permissions;
    } cases[] = {
        // Everyone with generic access, administrators too: read and write for all.
        { "D:(A;OICI;GA;;;WD)(A;OICI;GA;;;BA)", 0666 },
        { "D:(A;OICI;GA;;;OW)", 0600 },
        { "O:BAG:BAD:P(A;;GR;;;BU)(A;;GA;;;OW)", 0640 },
        { "D:(A;;GA;;;WD)(D;;GW;;;WD)", 0644 },
        { "D:(A;;0x10000000;;;BU)", 0660 },
        // Nothing granted: the owner keeps access to what it made.
        { "D:", 0600 },
        { "D:(A;;GA;;;SY)", 0600 },
    };
    for (const auto &c : cases) {
        mode_t permissions = 0;
        ASSERT_TRUE(sddlToPermissions(QString::fromLatin1(c.sddl), SDDL_REVISION_1, &permissions)) << c.sddl;
        EXPECT_EQ(permissions, c.permissions) << c.sddl;
    }
}

TEST(sddl, MalformedTextsFailWithInvalidArgument)
{
    const char *const cases[] = {
        "D:(A;OICI;GA;;;WD",  // unclosed entry
        "D:(A;OICI;GA;;WD)",  // five fields
        "D:(X;;GA;;;WD)",     // unknown entry type
        "D:(A;;ZZ;;;WD)",     // unknown right
        "D:(A;;GA;;;QQ)",     // unknown trustee
        "garbage",
    };
    for (const char *text : cases) {
        mode_t permissions = 0;
        errno = 0;
        EXPECT_FALSE(sddlToPermissions(QString::fromLatin1(text), SDDL_REVISION_1, &permissions)) << text;
        EXPECT_EQ(errno, EINVAL) << text;
    }
    mode_t permissions = 0;
    EXPECT_FALSE(sddlToPermissions(QStringLiteral("D:(A;;GA;;;WD)"), 2, &permissions));
}
