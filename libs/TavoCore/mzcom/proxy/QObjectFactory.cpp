#include "TavoCore/mzcom/proxy/QObjectFactory.h"

#include "TavoCore/qt/PRecursiveMutex.h"
#include "TavoCore/qt/reference.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMetaClassInfo>
#include <QSet>

class QObjectFactoryPrivate : public QObject, public PPrivateData<QObjectFactory>
{
public:
    explicit QObjectFactoryPrivate(QObjectFactory *owner) : PPrivateData(owner) {}

    void processPending();
    void registerClass(const QMetaObject *meta);

    QList<const QMetaObject *> pending;
    QMap<QString, const QMetaObject *> classes;
    QMap<QString, QSet<QString>> descendants;
    QMap<QString, QSet<QString>> ancestors;
    QSet<QString> creatable;
    QMap<QString, QObject *> singletons;
    PRecursiveMutex lock;
};

QObjectFactory *QObjectFactory::instance()
{
    // Static initialisers register before main; the factory lives until exit.
    static QObjectFactory *factory = new QObjectFactory;
    return factory;
}

QObjectFactory::QObjectFactory()
    : d(new QObjectFactoryPrivate(this))
{
}

QObjectFactory::~QObjectFactory()
{
    delete d;
}

void QObjectFactory::registerMetaObject(const QMetaObject *metaObject)
{
    if (!metaObject)
        return;
    PRecursiveMutexLocker guard(&d->lock);
    d->pending.append(metaObject);
}

void QObjectFactoryPrivate::processPending()
{
    PRecursiveMutexLocker guard(&lock);
    if (pending.isEmpty() || !QCoreApplication::instance())
        return;
    const QList<const QMetaObject *> entering = std::move(pending);
    pending.clear();
    for (const QMetaObject *meta : entering)
        registerClass(meta);
}

void QObjectFactoryPrivate::registerClass(const QMetaObject *meta)
{
    const QString name = QString::fromLatin1(meta->className());
    if (classes.contains(name))
        return;
    classes.insert(name, meta);
    if (meta->constructorCount() > 0)
        creatable.insert(name);
    const QMetaObject *super = meta->superClass();
    if (!super)
        return;
    const QString superName = QString::fromLatin1(super->className());
    registerClass(super);
    QSet<QString> &up = ancestors[name];
    up.insert(superName);
    up.unite(ancestors.value(superName));
    for (const QString &a : std::as_const(up))
        descendants[a].insert(name);
}

bool QObjectFactory::hasClass(const QString &className)
{
    d->processPending();
    PRecursiveMutexLocker guard(&d->lock);
    return d->classes.contains(className);
}

const QMetaObject *QObjectFactory::metaObject(const QString &className)
{
    d->processPending();
    PRecursiveMutexLocker guard(&d->lock);
    return d->classes.value(className, nullptr);
}

QStringList QObjectFactory::classNames()
{
    d->processPending();
    PRecursiveMutexLocker guard(&d->lock);
    QStringList names(d->creatable.cbegin(), d->creatable.cend());
    names.sort();
    return names;
}

bool QObjectFactory::isSingleton(const QMetaObject *metaObject)
{
    if (!metaObject)
        return false;
    const int index = metaObject->indexOfClassInfo("FactoryType");
    return index >= 0 && qstrcmp(metaObject->classInfo(index).value(), "singleton") == 0;
}

bool QObjectFactory::isSingleton(const QString &className)
{
    return isSingleton(metaObject(className));
}

QObject *QObjectFactory::singleton(const QString &className)
{
    const QMetaObject *meta = metaObject(className);
    if (!isSingleton(meta))
        return nullptr;
    PRecursiveMutexLocker guard(&d->lock);
    auto it = d->singletons.constFind(className);
    if (it != d->singletons.constEnd())
        return it.value();
    QObject *object = meta->newInstance(Q_ARG(QObject *, d));
    if (!object) {
        object = meta->newInstance();
        if (object)
            object->setParent(d);
    }
    d->singletons.insert(className, object);
    return object;
}

bool QObjectFactory::inherits(const QString &className, const QString &baseName)
{
    d->processPending();
    PRecursiveMutexLocker guard(&d->lock);
    if (!d->classes.contains(className) || !d->classes.contains(baseName))
        return false;
    return className == baseName || d->ancestors.value(className).contains(baseName);
}

QObject *QObjectFactory::create(const QString &className, QObject *parent)
{
    const QMetaObject *meta = metaObject(className);
    if (!meta)
        return nullptr;
    if (isSingleton(meta))
        return singleton(className);
    QObject *object = nullptr;
    if (parent) {
        if (parent->inherits("QWidget"))
            // QObject is QWidget's first base: the same address serves.
            object = meta->newInstance(QGenericArgument("QWidget*", &parent));
        else
            object = meta->newInstance(Q_ARG(QObject *, parent));
        if (object)
            return object;
    }
    object = meta->newInstance();
    if (object && parent && !object->isWidgetType())
        object->setParent(parent);
    return object;
}
