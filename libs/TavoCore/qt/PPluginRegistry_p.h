#pragma once

#include "TavoCore/qt/PPluginRegistry.h"
#include "TavoCore/qt/PRecursiveMutex.h"
#include "TavoCore/qt/reference.h"

#include <QMap>
#include <QPointer>

class QCoreApplication;

class PPluginRegistryPrivate : public PPrivateData<PPluginRegistry>
{
public:
    explicit PPluginRegistryPrivate(PPluginRegistry *owner);
    ~PPluginRegistryPrivate() override;

    // Takes pending registrations in and records them in their modules'
    // configurations. Runs under lock.
    void scan();

    // Whether the class (or one of its bases) is the interface or names it
    // in its class info "Interfaces".
    static bool classProvides(const QMetaObject *metaObject, const QString &interfaceName);
    static bool objectProvides(const PluginObjectRecord *record, const QString &interfaceName);

    // Puts name = interfaces into block "PLUGINOBJECTS" of the configuration
    // of the module that holds address, and saves it when that changed
    // anything. The library's own core module and programs are not recorded.
    static bool recordPlugin(const void *address, const QString &name, const QString &interfaces);
    static bool recordInModuleConfig(const QString &modulePath, const QString &name, const QString &interfaces);

    PRecursiveMutex lock;
    QCoreApplication *application = nullptr;
    // Ordered by name, so plugins() answers in a stable order.
    QMap<QString, const QMetaObject *> classes;
    QMap<QString, QPointer<QObject>> instances;
    QList<const QMetaObject *> pendingClasses;
    QMap<QString, const PluginObjectRecord *> objects;
    QList<const PluginObjectRecord *> pendingObjects;
};
