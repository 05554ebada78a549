#include "TavoGeomCore/meta/metaInterfaceRegistry.h"
#include "TavoGeomCore/meta/metaObject.h"
#include "TavoGeomCore/meta/metaObjectCRC.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

class metaTestHelperC : public metaObjectInterfaceHlpC
{
public:
    metaObjectVirtualDataBaseC *prototype() override { return &m_prototype; }
    metaObjectC m_prototype;
};

} // namespace

TEST(metaInterfaceRegistry, PrioritiesUsesAndLookups)
{
    metaInterfaceRegistry *registry = nullptr;
    metaInterfaceRegistry::create(&registry);
    metaInterfaceRegistry::create(&registry);
    ASSERT_NE(registry, nullptr);
    metaTestHelperC low, high, other;
    registry->registerHelper(mzComStringC("KEY"), &low, 3);
    registry->registerHelper(mzComStringC("KEY"), &high, 2); // lower: ignored
    EXPECT_EQ(metaInterfaceRegistry::findHelper(registry, QStringLiteral("KEY")), &low.m_prototype);
    registry->registerHelper(mzComStringC("KEY"), &high, 4);
    EXPECT_EQ(metaInterfaceRegistry::findHelper(registry, QStringLiteral("KEY")), &high.m_prototype);
    for (const char *key : {"A", "B", "C", "D", "E", "F", "G"})
        registry->registerHelper(mzComStringC(key), &other, 1);
    EXPECT_TRUE(metaInterfaceRegistry::knows(registry, QStringLiteral("E")));
    EXPECT_FALSE(metaInterfaceRegistry::knows(registry, QStringLiteral("e"))); // keys keep their case
    EXPECT_EQ(metaInterfaceRegistry::findHelper(registry, QString()), nullptr);
    EXPECT_EQ(metaInterfaceRegistry::findHelper(nullptr, QStringLiteral("KEY")), nullptr);
    registry->unregisterHelper(&high);
    EXPECT_FALSE(metaInterfaceRegistry::knows(registry, QStringLiteral("KEY")));

    metaInterfaceRegistry::release(&registry);
    EXPECT_NE(registry, nullptr);
    metaInterfaceRegistry::release(&registry);
    EXPECT_EQ(registry, nullptr);
}

TEST(metaInterfaceRegistry, CustomStoragePrototypesArePerThread)
{
    metaInterfaceRegistry *registry = metaObjectCustomStorageC::registry();
    metaObjectVirtualDataBaseC *mine = metaInterfaceRegistry::findHelper(registry, QStringLiteral("MOREF"));
    ASSERT_NE(dynamic_cast<metaObjectRefC *>(mine), nullptr);
    EXPECT_EQ(metaInterfaceRegistry::findHelper(registry, QStringLiteral("MOREF")), mine);
    EXPECT_NE(dynamic_cast<metaObjectCRCC *>(metaInterfaceRegistry::findHelper(registry, QStringLiteral("MOCRC"))),
              nullptr);
    metaObjectVirtualDataBaseC *theirs = nullptr;
    std::thread([&theirs, registry] {
        theirs = metaInterfaceRegistry::findHelper(registry, QStringLiteral("MOREF"));
    }).join();
    EXPECT_NE(theirs, nullptr);
    EXPECT_NE(theirs, mine);
}
