#include "TavoCore/mzcom/mzComAppLoader.h"

#include "TavoCore/mzcom/mzComDispatch.h"
#include "TavoCore/mzcom/mzComLog.h"
#include "TavoCore/mzcom/mzComModule.h"
#include "TavoCore/mzcom/mzComObject.h"
#include "TavoCore/mzcom/mzComROT.h"
#include "TavoCore/mzcom/prxAppLoaderC.h"
#include "TavoCore/mzcom/tvappLoaderEndPoint.h"
#include "TavoCore/qt/PConfigCache.h"
#include "TavoCore/qt/PConfigValImpl.h"
#include "TavoCore/qt/PPathName.h"
#include "TavoCore/qt/PString.h"
#include "TavoCore/win/PProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <csignal>

MZCOM_LOG_CATEGORY(s_log, "tessaro.libs.TavoCore.apploader");

namespace {

const char kSuffix[] = ".Application";
const int kDefaultStartTimeout = 90;

PRefPtr<PConfig> setupConfig()
{
    return PConfigCache::instance()->getConfig(QStringLiteral("$TESSARO_SETUP/ordomain.cfg"));
}

QString itemText(const PRefPtr<PConfig> &config, const char *key, const QString &block)
{
    return config->value(QLatin1String(key), block)->toString();
}

// The running application object under the id (as "mzIDispatch"), or null.
mzComPtrT<mzIDispatch> activeApplication(const QByteArray &id)
{
    mzComPtrC found;
    if (mzComGetActiveObject(id.constData(), mzIDispatch::interfaceId(), mzComROTOtherProcesses, found) != 0)
        return mzComPtrT<mzIDispatch>();
    return mzComPtrT<mzIDispatch>(found);
}

// The executable of a block: EXE64 on a 64-bit system when the file exists,
// else EXE, else EXE3D.
QString executableOf(const PRefPtr<PConfig> &config, const QString &block)
{
    QString executable;
    if (QSysInfo::currentCpuArchitecture().contains(QLatin1String("64"))) {
        executable = PPathName(expandVariables(itemText(config, "EXE64", block))).toString();
        if (!executable.isEmpty() && !QFile::exists(executable))
            executable.clear();
    }
    if (executable.isEmpty())
        executable = expandVariables(itemText(config, "EXE", block));
    if (executable.isEmpty())
        executable = expandVariables(itemText(config, "EXE3D", block));
    return executable;
}

} // namespace

bool StartApp(const QString &name, const QString &instance, const QString &arguments, qint64 &processId)
{
    MZCOM_LOG(s_log, mzComLogTrace, QStringLiteral("starting app %1, %2, %3").arg(name, instance, arguments));
    const PRefPtr<PConfig> config = setupConfig();
    const QString executable = config ? executableOf(config, name) : QString();
    MZCOM_LOG(s_log, mzComLogTrace, QStringLiteral("exe is %1").arg(executable));
    if (executable.isEmpty())
        return false;
    const QString folder = QDir::toNativeSeparators(QFileInfo(executable).absolutePath());

    QString command;
    if (!instance.isEmpty())
        command = QStringLiteral("-comname ") + name + QLatin1Char('.') + instance;
    if (!arguments.isEmpty())
        command += (command.isEmpty() ? QString() : QStringLiteral(" ")) + arguments;
    QStringList words = PProcess::splitCommandLine(command);
    for (const QString &word : PProcess::splitCommandLine(itemText(config, "ARGS", name)))
        words.append(expandVariables(word));
    MZCOM_LOG(s_log, mzComLogTrace, QStringLiteral("commandline is %1").arg(words.join(QLatin1Char(' '))));
    return PProcess::startDetached(QDir::toNativeSeparators(executable), words, folder, &processId, 0);
}

bool TestAppRunning(qint64 processId)
{
    bool running = true;
    if (processId >= 1) {
        // A process that ended but was not yet reaped is gone as well.
        QFile stat(QStringLiteral("/proc/%1/stat").arg(processId));
        if (!stat.open(QIODevice::ReadOnly)) {
            running = false;
        } else {
            const QByteArray line = stat.readAll();
            const int close = line.lastIndexOf(')');
            running = close >= 0 && close + 2 < line.size() && line.at(close + 2) != 'Z' && line.at(close + 2) != 'X';
        }
    }
    MZCOM_LOG(s_log, mzComLogTrace, QStringLiteral("testrunning %1 is %2").arg(processId).arg(running ? 1 : 0));
    return running;
}

bool isAppRegistered(const QByteArray &id)
{
    return bool(activeApplication(id));
}

int queryStartupComplete(const QByteArray &id)
{
    mzComPtrT<mzIDispatch> application = activeApplication(id);
    if (!application)
        return -1;
    mzIDispatchC caller(application.get());
    mzComVariantC result;
    if (caller.invokeByName(mzComStringC("isStartupComplete"), mzComCallMethod, mzComVariantArrayC(), result) != 0)
        return -1;
    int complete = 0;
    if (result.getExt(complete) != 0) {
        mzIDispatchC::conversionError(mzComStringC("isStartupComplete"));
        return -1;
    }
    return complete != 0 ? 1 : 0;
}

int ensureStartupComplete(const QByteArray &id)
{
    int complete = queryStartupComplete(id);
    while (complete == 0) {
        MZCOM_LOG(s_log, mzComLogTrace, QStringLiteral("isStartupComplete returned 0"));
        mzComSleep(500);
        complete = queryStartupComplete(id);
    }
    return complete;
}

mzComPtrT<mzIDispatch> GetAppObject(const QString &fullName, const QString &arguments, bool skipRunningCheck)
{
    MZCOM_LOG(s_log, mzComLogTrace, QStringLiteral("getAppObject %1").arg(fullName));
    // The id keeps the whole name; a text id keeps 31 characters.
    const QByteArray id = (fullName.toLatin1() + kSuffix).left(31);
    QString name = fullName;
    QString instance;
    const int dot = fullName.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        instance = fullName.mid(dot + 1);
        name = fullName.left(dot);
    }
    MZCOM_LOG(s_log, mzComLogTrace, QStringLiteral("mzComGetActiveObject %1").arg(QString::fromLatin1(id)));
    if (!skipRunningCheck && isAppRegistered(id) && ensureStartupComplete(id) == 1) {
        MZCOM_LOG(s_log, mzComLogTrace, QStringLiteral("calling ensureStartupComplete wiht %1").arg(QString::fromLatin1(id)));
        return activeApplication(id);
    }

    MZCOM_LOG(s_log, mzComLogTrace, QStringLiteral("not running -> must start"));
    const PRefPtr<PConfig> config = setupConfig();
    if (!config || !config->hasBlock(name)) {
        MZCOM_LOG(s_log, mzComLogTrace, QStringLiteral("no block named %1 in ordomain.cfg").arg(name));
        return mzComPtrT<mzIDispatch>();
    }
    int timeout = itemText(config, "TIMEOUTSTART", QStringLiteral("COM")).toInt();
    if (timeout <= 0)
        timeout = kDefaultStartTimeout;

    qint64 processId = 0;
    if (!StartApp(name, instance, arguments, processId))
        return mzComPtrT<mzIDispatch>();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < qint64(timeout) * 1000) {
        if (ensureStartupComplete(id) == 1)
            return activeApplication(id);
        if (!TestAppRunning(processId)) {
            MZCOM_LOG(s_log, mzComLogTrace, QStringLiteral("process killed, stopping..."));
            return mzComPtrT<mzIDispatch>();
        }
        mzComSleep(500);
    }
    return mzComPtrT<mzIDispatch>();
}

unsigned appStartlassFactoryC::createInstance(mzIUnknown *, const mzIIDS &classId, mzComPtrC &out)
{
    out.clear();
    const QString text = classId.isText() ? classId.toString().toQString().mid(5) : QString();
    const QString key = text.toLower();
    if (key == QLatin1String("qrvtools.apploader")) {
        auto *loader = new prxAppLoaderC;
        mzComPtrC keep(static_cast<mzIUnknown *>(loader));
        loader->setFreeThreaded();
        return loader->getControllingUnknown()->queryInterface(mzIUnknown::interfaceId(), out);
    }
    if (key.endsWith(QLatin1String(".application"))) {
        mzComPtrT<mzIDispatch> application = GetAppObject(text.left(text.size() - 12), QString(), false);
        if (application)
            application->queryInterface(mzIUnknown::interfaceId(), out);
        return out ? 0 : 1;
    }
    QString exporter;
    {
        QMutexLocker guard(&m_lock);
        exporter = m_exportedObjects.value(text);
    }
    if (exporter.isEmpty())
        return 1;
    mzComPtrT<mzIDispatch> application = GetAppObject(exporter, QString(), false);
    if (!application)
        return 1;
    mzComVariantArrayC arguments;
    arguments.append(mzComVariantC(text));
    mzComVariantC result;
    mzComPtrC object;
    if (mzIDispatchC(application.get()).invoke(mzComStringC("CreateObject"), arguments, result) != 0
        || result.getExt(object) != 0 || !object)
        return 1;
    return object->queryInterface(mzIUnknown::interfaceId(), out);
}

unsigned appStartlassFactoryC::enumClasses(mzIClassFactoryEnumerator *receiver, volatile int32_t *)
{
    if (!receiver)
        return 1;
    const mzComStringC path(ownModulePath());
    receiver->addClass(unknownInterface(), mzIIDS("qrvtools.apploader"), path);
    receiver->addClass(unknownInterface(), mzIIDS("[0-9a-z.]+.Application"), path);
    loadExportedObjects();
    QStringList names;
    {
        QMutexLocker guard(&m_lock);
        names = m_exportedObjects.keys();
    }
    for (const QString &name : qAsConst(names))
        receiver->addPreferredClass(unknownInterface(), mzIIDS(name.toLatin1().constData()));
    return 0;
}

void appStartlassFactoryC::loadExportedObjects()
{
    QMap<QString, QString> exported;
    mzComReadExportedObjects(QStringLiteral("ExportedObjects"), exported);
    QMutexLocker guard(&m_lock);
    for (auto it = exported.constBegin(); it != exported.constEnd(); ++it)
        m_exportedObjects.insert(it.key(), it.value());
}

mzComPtrC createAppLoaderFactory()
{
    tvappLoaderEndPoint::instance();
    return mzComPtrC((new appStartlassFactoryC)->unknownInterface());
}
