#pragma once
// Creates Qt objects by class name. Classes make themselves known by handing
// in their meta object (from static initialisers, before any application
// object exists); a class with invokable constructors can then be created by
// name, as a new object or, when its class info "FactoryType" says
// "singleton", as the one shared instance owned by the factory.

#include <QObject>
#include <QStringList>

class QObjectFactoryPrivate;

class QObjectFactory
{
public:
    static QObjectFactory *instance();

    // Entered once a Qt application object exists.
    void registerMetaObject(const QMetaObject *metaObject);

    bool hasClass(const QString &className);
    // Null when the class is not registered.
    const QMetaObject *metaObject(const QString &className);
    // The classes that can be created.
    QStringList classNames();
    bool isSingleton(const QString &className);
    static bool isSingleton(const QMetaObject *metaObject);
    // Made on first request; null for unknown and non-singleton classes.
    QObject *singleton(const QString &className);
    // Equal names or the base among the class's ancestors.
    bool inherits(const QString &className, const QString &baseName);
    // A new object (the singleton for a singleton class); null on failure.
    QObject *create(const QString &className, QObject *parent = nullptr);

private:
    QObjectFactory();
    ~QObjectFactory();
    Q_DISABLE_COPY(QObjectFactory)

    QObjectFactoryPrivate *d;
};

// Registers a class with the factory while the library loads.
#define P_REGISTER_QOBJECT_CLASS(Class)                                                            \
    static const bool Class##_qobjectFactoryRegistered =                                           \
        (QObjectFactory::instance()->registerMetaObject(&Class::staticMetaObject), true)
