// Qt objects created by class name: known classes, their bases, singletons
// and parents.

#include "TavoCore/mzcom/proxy/QObjectFactory.h"

#include <gtest/gtest.h>

class FactoryBaseObject : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit FactoryBaseObject(QObject *parent = nullptr) : QObject(parent) {}
};

class FactoryDerivedObject : public FactoryBaseObject
{
    Q_OBJECT
public:
    Q_INVOKABLE FactoryDerivedObject() = default;
};

class FactorySharedObject : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("FactoryType", "singleton")
public:
    Q_INVOKABLE explicit FactorySharedObject(QObject *parent) : QObject(parent) {}
};

// Known, but not creatable.
class FactoryPlainObject : public FactoryDerivedObject
{
    Q_OBJECT
};

P_REGISTER_QOBJECT_CLASS(FactoryDerivedObject);
P_REGISTER_QOBJECT_CLASS(FactoryPlainObject);
P_REGISTER_QOBJECT_CLASS(FactorySharedObject);

TEST(QObjectFactory, CreatesRegisteredClassesByName)
{
    QObjectFactory *factory = QObjectFactory::instance();
    // The base became known with the derived class.
    EXPECT_TRUE(factory->hasClass(QStringLiteral("FactoryBaseObject")));
    EXPECT_TRUE(factory->hasClass(QStringLiteral("QObject")));
    EXPECT_FALSE(factory->hasClass(QStringLiteral("NoSuchClass")));
    EXPECT_TRUE(factory->inherits(QStringLiteral("FactoryDerivedObject"), QStringLiteral("QObject")));
    EXPECT_FALSE(factory->inherits(QStringLiteral("FactoryBaseObject"), QStringLiteral("FactoryDerivedObject")));
    const QStringList names = factory->classNames();
    EXPECT_TRUE(names.contains(QStringLiteral("FactoryDerivedObject")));
    EXPECT_TRUE(factory->hasClass(QStringLiteral("FactoryPlainObject")));
    EXPECT_FALSE(names.contains(QStringLiteral("FactoryPlainObject"))); // no invokable constructor
    EXPECT_EQ(factory->create(QStringLiteral("FactoryPlainObject")), nullptr);

    QObject parent;
    // With a parent: the parent constructor when there is one, else the
    // default one and the parent set afterwards.
    QObject *base = factory->create(QStringLiteral("FactoryBaseObject"), &parent);
    QObject *derived = factory->create(QStringLiteral("FactoryDerivedObject"), &parent);
    ASSERT_TRUE(base && derived);
    EXPECT_EQ(base->parent(), &parent);
    EXPECT_EQ(derived->parent(), &parent);
    EXPECT_STREQ(derived->metaObject()->className(), "FactoryDerivedObject");
    EXPECT_EQ(factory->create(QStringLiteral("NoSuchClass")), nullptr);

    QObject *shared = factory->create(QStringLiteral("FactorySharedObject"), &parent);
    ASSERT_NE(shared, nullptr);
    EXPECT_TRUE(factory->isSingleton(QStringLiteral("FactorySharedObject")));
    EXPECT_EQ(factory->singleton(QStringLiteral("FactorySharedObject")), shared);
    EXPECT_NE(shared->parent(), &parent); // owned by the factory
    EXPECT_EQ(factory->singleton(QStringLiteral("FactoryDerivedObject")), nullptr);
}

#include "QObjectFactoryTest.moc"
