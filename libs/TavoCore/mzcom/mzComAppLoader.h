#pragma once
// The application loader: applications of the installation (separate
// programs, one block each in "$TESSARO_SETUP/ordomain.cfg") publish their
// application object in the running object table under "<name>.Application".
// The loader starts such a program when it does not run, waits until its
// application object is registered and reports its start-up complete, and
// hands the object out. Its class factory serves "qrvtools.apploader" (the
// script object prxAppLoaderC), every id that ends in ".Application" and
// the object names applications export ("ExportedObjects").

#include "TavoCore/mzcom/mzComEngine.h"

#include <QHash>
#include <QMutex>
#include <QString>

struct mzIDispatch;

// The application object of the application (a name, or "name.instance");
// the program is started when it does not run. Null on failure.
mzComPtrT<mzIDispatch> GetAppObject(const QString &name, const QString &arguments, bool skipRunningCheck);
// Starts the application's program detached (see the configuration block).
bool StartApp(const QString &name, const QString &instance, const QString &arguments, qint64 &processId);
// Whether the process still runs; ids below 1 count as running.
bool TestAppRunning(qint64 processId);
// 1 complete, -1 no object or the query failed; waits while the object says 0.
int ensureStartupComplete(const QByteArray &id);
bool isAppRegistered(const QByteArray &id);
// 1 complete, 0 not yet, -1 no object or the query failed.
int queryStartupComplete(const QByteArray &id);

class appStartlassFactoryC : public mzComObjectT<mzIClassFactory>
{
public:
    unsigned createInstance(mzIUnknown *outer, const mzIIDS &classId, mzComPtrC &out) override;
    unsigned enumClasses(mzIClassFactoryEnumerator *receiver, volatile int32_t *changeCounter) override;
    // Object names that other applications export, with their application.
    void loadExportedObjects();

private:
    QMutex m_lock;
    QHash<QString, QString> m_exportedObjects;
};

// The creator callback of the core library's class module.
mzComPtrC createAppLoaderFactory();
