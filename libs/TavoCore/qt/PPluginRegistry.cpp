#include "TavoCore/qt/PPluginRegistry.h"

#include "TavoCore/mzcom/mzComAtomic.h"
#include "TavoCore/mzcom/mzComModule.h"
#include "TavoCore/qt/PPluginLoader.h"
#include "TavoCore/qt/PPluginRegistry_p.h"

#include <QCoreApplication>
#include <QMetaClassInfo>

#include <utility>

namespace {

typedef mzComLazyInstanceT<PPluginRegistry, -4000> RegistryInstance;

const char kInterfacesInfo[] = "Interfaces";
const QString kPluginObjectsBlock = QStringLiteral("PLUGINOBJECTS");

// The class info "Interfaces" of this level of the class, not of its bases.
QString ownInterfaces(const QMetaObject *metaObject)
{
    for (int i = metaObject->classInfoOffset(); i < metaObject->classInfoCount(); ++i) {
        const QMetaClassInfo info = metaObject->classInfo(i);
        if (qstrcmp(info.name(), kInterfacesInfo) == 0)
            return QString::fromLatin1(info.value());
    }
    return QString();
}

void terminateRegistry()
{
    if (PPluginRegistry *registry = RegistryInstance::existing())
        registry->applicationTerminated();
}

} // namespace

// ------------------------------------------------------- PPluginRegistryPrivate

PPluginRegistryPrivate::PPluginRegistryPrivate(PPluginRegistry *owner) : PPrivateData(owner) {}

PPluginRegistryPrivate::~PPluginRegistryPrivate()
{
    // Instances made without an application were never handed to a post routine.
    for (const QPointer<QObject> &object : qAsConst(instances))
        delete object.data();
}

bool PPluginRegistryPrivate::classProvides(const QMetaObject *metaObject, const QString &interfaceName)
{
    for (const QMetaObject *level = metaObject; level; level = level->superClass()) {
        if (QLatin1String(level->className()) == interfaceName)
            return true;
        if (ownInterfaces(level).contains(interfaceName))
            return true;
    }
    return false;
}

bool PPluginRegistryPrivate::objectProvides(const PluginObjectRecord *record, const QString &interfaceName)
{
    return QLatin1String(record->name) == interfaceName
        || QString::fromLatin1(record->interfaces).contains(interfaceName);
}

bool PPluginRegistryPrivate::recordPlugin(const void *address, const QString &name, const QString &interfaces)
{
    const QString modulePath = modulePathOfAddress(address);
    if (modulePath.isEmpty())
        return false;
    const QString fileName = moduleFileNameOf(modulePath);
    const QString baseName = fileName.left(fileName.indexOf(QLatin1Char('.')));
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : fileName.mid(dot + 1);
    if (baseName.contains(QLatin1String("TavoCore")) || extension.endsWith(QLatin1String("exe"), Qt::CaseInsensitive))
        return false;
    return recordInModuleConfig(modulePath, name, interfaces);
}

bool PPluginRegistryPrivate::recordInModuleConfig(const QString &modulePath, const QString &name,
                                                  const QString &interfaces)
{
    PRefPtr<PConfig> config = PPluginLoader::instance()->getModuleConfig(modulePath, true);
    if (!config)
        return false;
    PRefPtr<PConfigItem> item = config->getItem(name, kPluginObjectsBlock);
    if (item) {
        PRefPtr<PConfigValImpl> value = item->value();
        if (value->toString() == interfaces)
            return false;
        value->setValue(interfaces);
    } else {
        config->addItem(name, kPluginObjectsBlock, interfaces);
    }
    // A folder that cannot be written leaves the record in memory only.
    config->save();
    return true;
}

void PPluginRegistryPrivate::scan()
{
    const QList<const QMetaObject *> classesToScan = pendingClasses;
    for (const QMetaObject *metaObject : classesToScan) {
        const QString name = QLatin1String(metaObject->className());
        if (name.isEmpty())
            continue; // stays pending
        if (!classes.contains(name))
            classes.insert(name, metaObject);
        pendingClasses.removeOne(metaObject);
        const int info = metaObject->indexOfClassInfo(kInterfacesInfo);
        if (info >= 0)
            recordPlugin(metaObject, name, QString::fromLatin1(metaObject->classInfo(info).value()));
    }
    const QList<const PluginObjectRecord *> objectsToScan = pendingObjects;
    for (const PluginObjectRecord *record : objectsToScan) {
        const QString name = QLatin1String(record->name);
        if (name.isEmpty())
            continue;
        if (!objects.contains(name))
            objects.insert(name, record);
        pendingObjects.removeOne(record);
        recordPlugin(record, name, QString::fromLatin1(record->interfaces));
    }
}

// -------------------------------------------------------------- PPluginRegistry

PPluginRegistry::PPluginRegistry() : d(new PPluginRegistryPrivate(this)) {}

PPluginRegistry::~PPluginRegistry()
{
    delete d;
}

PPluginRegistry *PPluginRegistry::instance()
{
    return RegistryInstance::instance();
}

void PPluginRegistry::registerClass(const QMetaObject *metaObject)
{
    if (!metaObject)
        return;
    PRecursiveMutexLocker locker(&d->lock);
    d->pendingClasses.append(metaObject);
}

void PPluginRegistry::registerObject(const PluginObjectRecord *record)
{
    if (!record || !record->name)
        return;
    PRecursiveMutexLocker locker(&d->lock);
    d->pendingObjects.append(record);
}

void PPluginRegistry::rescan()
{
    PPluginRegistry *registry = instance();
    PRecursiveMutexLocker locker(&registry->d->lock);
    registry->d->scan();
}

QList<QObject *> PPluginRegistry::plugins(const QString &interfaceName)
{
    PRecursiveMutexLocker locker(&d->lock);
    d->scan();

    QStringList names;
    for (auto it = d->classes.constBegin(); it != d->classes.constEnd(); ++it)
        if (PPluginRegistryPrivate::classProvides(it.value(), interfaceName))
            names << it.key();
    for (auto it = d->objects.constBegin(); it != d->objects.constEnd(); ++it)
        if (PPluginRegistryPrivate::objectProvides(it.value(), interfaceName))
            names << it.key();

    QCoreApplication *app = QCoreApplication::instance();
    if (app != d->application) {
        d->application = app;
        if (app)
            qAddPostRoutine(&terminateRegistry);
    }

    QList<QObject *> result;
    for (const QString &name : qAsConst(names)) {
        QObject *object = nullptr;
        const auto known = d->instances.constFind(name);
        if (known != d->instances.constEnd()) {
            // A failed creation or an object deleted elsewhere stays null.
            object = known->data();
        } else if (const QMetaObject *metaObject = d->classes.value(name)) {
            object = metaObject->newInstance();
            d->instances.insert(name, object);
        } else if (const PluginObjectRecord *record = d->objects.value(name)) {
            object = record->create ? record->create() : nullptr;
            d->instances.insert(name, object);
        }
        if (object)
            result << object;
    }
    return result;
}

void PPluginRegistry::applicationTerminated()
{
    PRecursiveMutexLocker locker(&d->lock);
    d->scan();
    const QMap<QString, QPointer<QObject>> gone = std::exchange(d->instances, {});
    d->application = nullptr;
    for (const QPointer<QObject> &object : gone)
        delete object.data();
}
