#include "TavoCore/mzcom/mzIIDS.h"
#include "TavoCore/mzcom/mzComString.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
mzIIDS binaryId(const char *bytes, uint32_t n)
{
    mzIIDS id;
    id.length = n;
    memcpy(id.body, bytes, n);
    return id;
}
} // namespace
struct prxTypeNameSampleC {};

TEST(mzIIDS, ComparisonRules)
{
    EXPECT_EQ(mzIIDS(nullptr).compare(mzIIDS("")), 0);
    EXPECT_NE(mzIIDS("").compare(mzIID_EMPTY), 0);
    EXPECT_EQ(mzIIDS("mzIDispatch").compare(mzIIDS("MZIDISPATCH")), 0);
    EXPECT_NE(mzIIDS("abc").compare(binaryId("ABC", 3)), 0);
    EXPECT_EQ(mzIIDS("abc").compare(binaryId("abc", 3)), 0);
    EXPECT_LT(binaryId("\xff\xff", 2).compare(mzIIDS("abc")), 0);
    EXPECT_GT(mzIIDS("abc").compare(binaryId("\xff\xff", 2)), 0);

    const char *forty = "0123456789012345678901234567890123456789";
    mzIIDS longId(forty);
    EXPECT_EQ(strlen(longId.body), 31u);
    EXPECT_EQ(longId, mzIIDS("0123456789012345678901234567890XXXXXXXX"));
}

TEST(mzIIDS, TextFormRoundTrips)
{
    EXPECT_EQ(binaryId("\x01\xab\xff", 3).toString().toQString(), QStringLiteral("0003:01abff"));
    EXPECT_EQ(mzIIDS("mzIUnknown").toString().toQString(), QStringLiteral("0000:mzIUnknown"));

    char bytes[32];
    for (int i = 0; i < 32; ++i)
        bytes[i] = char(i * 7 + 3);
    mzIIDS full = binaryId(bytes, 32);
    mzComStringC text = full.toString();
    EXPECT_EQ(text.length(), 5 + 64);
    mzIIDS back;
    EXPECT_EQ(back.fromString(text), 0u);
    EXPECT_EQ(back.length, 32u);
    EXPECT_EQ(memcmp(back.body, bytes, 32), 0);

    mzIIDS empty;
    EXPECT_EQ(empty.toString().toQString(), QStringLiteral("0000:"));
    EXPECT_EQ(empty.fromString(mzComStringC("0000:")), 1u);

    mzIIDS odd;
    ASSERT_EQ(odd.fromString("0002:abc"), 0u);
    EXPECT_EQ(odd.length, 2u);
    EXPECT_EQ(static_cast<unsigned char>(odd.body[0]), 0xabu);
    EXPECT_EQ(odd.body[1], 0);
    mzIIDS longer;
    ASSERT_EQ(longer.fromString("0004:ab"), 0u);
    EXPECT_EQ(longer.length, 4u);
    EXPECT_EQ(static_cast<unsigned char>(longer.body[0]), 0xabu);
    EXPECT_EQ(longer.body[1] | longer.body[2] | longer.body[3], 0);

    mzIIDS named;
    ASSERT_EQ(named.fromString("0000:qrvtools.array trailing"), 0u);
    EXPECT_EQ(named, mzIIDS("qrvtools.array"));
    EXPECT_EQ(named.fromString("zz"), 1u);
}

TEST(mzIIDS, UniqueIdsAndTypeNames)
{
    mzIIDS a, b;
    EXPECT_EQ(mzComMakeUniqueId("MTX", a), 0u);
    EXPECT_EQ(mzComMakeUniqueId("MTX", b), 0u);
    EXPECT_NE(a.length, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(QString::fromLatin1(a.body, 4), QStringLiteral("MTX:"));

    EXPECT_EQ(mzComTypeNameOf(typeid(prxTypeNameSampleC)).toQString(), QStringLiteral("prxTypeNameSampleC"));
    EXPECT_EQ(mzComTypeNameOf(typeid(const prxTypeNameSampleC *)).toQString(),
              QStringLiteral("prxTypeNameSampleC*"));
    EXPECT_EQ(mzComTypeNameOf(typeid(mzIIDS)).toQString(), QStringLiteral("mzIIDS"));
}
