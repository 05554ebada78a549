#pragma once
// The registry of plug-in classes. Static initialisers register classes (by
// their meta object) and object records; PPluginRegistry::plugins hands out
// one shared instance of every plug-in that provides an interface.
//
// An interface is a plain name ("PFrameworkInterface", "PSettingsInterface");
// a class lists what it provides in its class info "Interfaces", separated by
// spaces:
//
//     class PMyPreferences : public QObject, public PPreferenceFactory
//     {
//         Q_OBJECT
//         Q_CLASSINFO("Interfaces", "PPreferenceFactory PSettingsInterface")
//     public:
//         Q_INVOKABLE PMyPreferences();
//     };
//     P_REGISTER_PLUGIN_CLASS(PMyPreferences);

#include "TavoCore/mzcom/mzComAtomic.h"

#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>

// A plug-in object that is not a class of its own: a name, the interfaces it
// provides (Latin-1, space-separated) and a function that makes it.
struct PluginObjectRecord {
    const char *name;
    const char *interfaces;
    QObject *(*create)();
};

class PPluginRegistryPrivate;

class PPluginRegistry : public QObject
{
    Q_OBJECT

public:
    static PPluginRegistry *instance();

    // Both only queue the registration; the next scan takes it in.
    void registerClass(const QMetaObject *metaObject);
    void registerObject(const PluginObjectRecord *record);

    // The shared instances of every registered class and object that
    // provides the interface: classes first, then objects, each by name. The
    // registry owns them until the application ends (applicationTerminated).
    QList<QObject *> plugins(const QString &interfaceName);

    // Takes the pending registrations in.
    static void rescan();

signals:
    void pluginRegistered(const QString &name);

public slots:
    // Deletes the shared instances; later requests create new ones.
    void applicationTerminated();

private:
    template <class T, int32_t Priority, class Tag, class Create>
    friend class mzComLazyInstanceT;
    friend struct mzComLazyDefaultCreate<PPluginRegistry>;
    friend class PPluginRegistryPrivate;
    PPluginRegistry();
    ~PPluginRegistry() override;
    Q_DISABLE_COPY(PPluginRegistry)

    PPluginRegistryPrivate *d;
};

// Registers a plug-in class when the library is loaded.
#define P_REGISTER_PLUGIN_CLASS(Class)                                                             \
    static const bool Class##_pluginRegistered =                                                   \
        (PPluginRegistry::instance()->registerClass(&Class::staticMetaObject), true)

// Registers a static PluginObjectRecord when the library is loaded.
#define P_REGISTER_PLUGIN_OBJECT(record)                                                           \
    static const bool record##_pluginRegistered =                                                  \
        (PPluginRegistry::instance()->registerObject(&record), true)
