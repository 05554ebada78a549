#include "TavoOpenGL/inputdevices/PInputDevices.h"

#include "TavoOpenGL/inputdevices/PresentationWidget.h"
#include "TavoOpenGL/inputdevices/QSpaceMouseThread.h"

#include "TavoCore/mzcom/mzComAtomic.h"
#include "TavoCore/qt/PConfigService.h"
#include "TavoCore/qt/PLibrary.h"
#include "TavoCore/qt/PPostRoutines.h"
#include "TavoCore/qt/PString.h"
#include "TavoCore/qt/reference.h"
#include "TavoCore/translate/ptranslate.h"
#include "TavoGui/PDockWidget.h"
#include "zApp/migrate/zevent.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace {

// The sensor library of the Wii controller and the Kinect camera. It hands
// its scene view over as a native window through sensor_scene_window (0 while
// there is none).
const char *const kSensorLibrary = "$TESSARO/bin/libdetector.so";

extern "C" {
typedef int (*SensorCallback)(quint32 kind, double *values);
typedef int (*SensorFn)();
typedef int (*SetCallbackFn)(SensorCallback callback);
typedef int (*SetParametersFn)(int index, int value);
typedef quintptr (*SceneWindowFn)();
}

template <class Fn>
Fn entry(PLibrary &library, const char *name)
{
    return reinterpret_cast<Fn>(library.resolve(name));
}

template <class Fn>
void call(Fn fn)
{
    if (fn)
        fn();
}

} // namespace

class PInputDevicesGlobalPrivate : public PPrivateData<PInputDevicesGlobal>
{
public:
    explicit PInputDevicesGlobalPrivate(PInputDevicesGlobal *owner)
        : PPrivateData(owner), spaceMouse(owner)
    {
    }

    // Without the lock; the caller holds it.
    void dropTarget(QObject *window, bool removeFilters);

    // Loads a loader once; false leaves the caller to clear its entry points.
    static bool load(PLibrary &library);
    void loadKinect();
    void loadWii();
    void loadCombined();

    // The scene window of the started Kinect; shows it in the presentation,
    // creating the presentation when needed.
    void showScene(SceneWindowFn sceneWindow);
    void createPresentation(const std::function<void(PresentationWidget *)> &prepare);
    PresentationWidget *presentation() const;
    void disableGestureTabs();

    mutable PRecursiveMutex lock;
    QList<QObject *> targets;
    QObject *receiver = nullptr;
    QSpaceMouseThread spaceMouse;

    PLibrary kinectLibrary;
    PLibrary wiiLibrary;
    PLibrary combinedLibrary;
    SensorFn sensorStart = nullptr;
    SensorFn sensorStop = nullptr;
    SetCallbackFn sensorSetCallback = nullptr;
    SetParametersFn sensorSetParameters = nullptr;
    SceneWindowFn kinectSceneWindow = nullptr;
    SensorFn wiiStart = nullptr;
    SensorFn wiiStop = nullptr;
    SetCallbackFn wiiSetCallback = nullptr;
    SensorFn combinedStart = nullptr;
    SensorFn combinedStop = nullptr;
    SceneWindowFn combinedSceneWindow = nullptr;

    bool kinectRunning = false;
    bool wiiRunning = false;
    bool sceneWindowFound = false;
    QPointer<QMainWindow> mainWindow;
    // The one presentation widget; guarded by the lock, since the sensor
    // callbacks post to it from their threads.
    PresentationWidget *presentationWidget = nullptr;
};

// ------------------------------------------------------------------ instance

struct PInputDevicesGlobalCreate {
    static PInputDevicesGlobal *create();
};

namespace {
using HubInstance = mzComLazyInstanceT<PInputDevicesGlobal, 0, PInputDevicesGlobal, PInputDevicesGlobalCreate>;
}

PInputDevicesGlobal *PInputDevicesGlobalCreate::create()
{
    qRegisterMetaType<Matrix4X4C>("Matrix4X4C");
    qRegisterMetaType<QVector<double>>("QVector<double>");
    registerPostRoutine(&HubInstance::destroy, 0);
    auto *hub = new PInputDevicesGlobal;
    // Receivers and filters live on the GUI thread, whoever asked first.
    if (QCoreApplication *app = QCoreApplication::instance())
        hub->moveToThread(app->thread());
    return hub;
}

PInputDevicesGlobal *PInputDevicesGlobal::instance()
{
    return HubInstance::instance();
}

PInputDevicesGlobal *PInputDevicesGlobal::existing()
{
    return HubInstance::existing();
}

PInputDevicesGlobal::PInputDevicesGlobal()
    : d(new PInputDevicesGlobalPrivate(this))
{
}

PInputDevicesGlobal::~PInputDevicesGlobal()
{
    startSensors(false, false);
    enableDevice(SpaceMouse, false);
    d->spaceMouse.wait();
    {
        PRecursiveMutexLocker guard(&d->lock);
        for (QObject *target : std::as_const(d->targets)) {
            disconnect(target, &QObject::destroyed, this, nullptr);
            if (zWindow *window = qobject_cast<zWindow *>(target))
                window->removeEvFilter(this);
        }
        d->targets.clear();
        d->receiver = nullptr;
        // The widget belongs to its dock; it only forgets the hub.
        d->presentationWidget = nullptr;
    }
    delete d;
}

// -------------------------------------------------------------- registration

void PInputDevicesGlobal::registerTarget(QObject *window)
{
    if (!window)
        return;
    PRecursiveMutexLocker guard(&d->lock);
    const bool known = d->targets.removeOne(window);
    d->targets.prepend(window);
    d->receiver = window;
    if (known)
        return;
    if (window->isWidgetType())
        window->installEventFilter(this);
    else if (zWindow *w = qobject_cast<zWindow *>(window))
        w->addEvFilter(this);
    // A target destroyed without unregistering must not stay the receiver.
    connect(window, &QObject::destroyed, this, [this](QObject *gone) {
        PRecursiveMutexLocker guard(&d->lock);
        d->dropTarget(gone, false);
    }, Qt::DirectConnection);
}

void PInputDevicesGlobal::unregisterTarget(QObject *window)
{
    if (!window)
        return;
    PRecursiveMutexLocker guard(&d->lock);
    if (!d->targets.contains(window))
        return;
    disconnect(window, &QObject::destroyed, this, nullptr);
    d->dropTarget(window, true);
}

void PInputDevicesGlobalPrivate::dropTarget(QObject *window, bool removeFilters)
{
    targets.removeAll(window);
    if (receiver == window)
        receiver = targets.value(0, nullptr);
    if (!removeFilters)
        return;
    if (window->isWidgetType())
        window->removeEventFilter(m_owner);
    else if (zWindow *w = qobject_cast<zWindow *>(window))
        w->removeEvFilter(m_owner);
}

QObject *PInputDevicesGlobal::receiver() const
{
    PRecursiveMutexLocker guard(&d->lock);
    return d->receiver;
}

QList<QObject *> PInputDevicesGlobal::targets() const
{
    PRecursiveMutexLocker guard(&d->lock);
    return d->targets;
}

bool PInputDevicesGlobal::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseMove) {
        PRecursiveMutexLocker guard(&d->lock);
        if (d->targets.contains(watched))
            d->receiver = watched;
    }
    return false;
}

bool PInputDevicesGlobal::filterEvent(zWindow *window, zEvent *event)
{
    if (event && event->qEvent && event->qEvent->type() == QEvent::FocusIn) {
        PRecursiveMutexLocker guard(&d->lock);
        if (d->targets.contains(window))
            d->receiver = window;
    }
    return false;
}

// ---------------------------------------------------------------- forwarding

void PInputDevicesGlobal::forward(const char *slot, QGenericArgument a0, QGenericArgument a1)
{
    PRecursiveMutexLocker guard(&d->lock);
    if (d->receiver)
        QMetaObject::invokeMethod(d->receiver, slot, Qt::AutoConnection, a0, a1);
}

void PInputDevicesGlobal::on_InputTranslationChanged(const Matrix4X4C &matrix)
{
    forward("on_InputTranslationChanged", Q_ARG(Matrix4X4C, matrix));
}

void PInputDevicesGlobal::on_InputRotationChanged(const Matrix4X4C &matrix, bool absolute)
{
    forward("on_InputRotationChanged", Q_ARG(Matrix4X4C, matrix), Q_ARG(bool, absolute));
}

void PInputDevicesGlobal::on_InputResetButtonClicked()
{
    forward("on_InputResetButtonClicked");
}

void PInputDevicesGlobal::on_InputButtonClicked(const QString &name)
{
    forward("on_InputButtonClicked", Q_ARG(QString, name));
}

void PInputDevicesGlobal::on_InputStereoscopicBaseChanged(int value)
{
    forward("on_InputStereoscopicBaseChanged", Q_ARG(int, value));
}

void PInputDevicesGlobal::on_InputStereoscopicParallaxChanged(int value)
{
    forward("on_InputStereoscopicParallaxChanged", Q_ARG(int, value));
}

// ------------------------------------------------------------------ 3D mouse

void PInputDevicesGlobal::enableDevice(int kind, bool on)
{
    if (kind != SpaceMouse || d->spaceMouse.isRunning() == on)
        return;
    if (on) {
        d->spaceMouse.start();
        return;
    }
    d->spaceMouse.quit();
    d->spaceMouse.wait(500);
}

bool PInputDevicesGlobal::isDeviceRunning(int kind) const
{
    return kind == SpaceMouse && d->spaceMouse.isRunning();
}

// ------------------------------------------------------------------- sensors

bool PInputDevicesGlobalPrivate::load(PLibrary &library)
{
    library.setFileName(expandVariables(QString::fromLatin1(kSensorLibrary)));
    return library.load();
}

void PInputDevicesGlobalPrivate::loadKinect()
{
    if (kinectLibrary.isLoaded())
        return;
    if (load(kinectLibrary)) {
        sensorStart = entry<SensorFn>(kinectLibrary, "sensor_start");
        sensorStop = entry<SensorFn>(kinectLibrary, "sensor_stop");
        sensorSetCallback = entry<SetCallbackFn>(kinectLibrary, "sensor_set_callback");
        sensorSetParameters = entry<SetParametersFn>(kinectLibrary, "sensor_set_parameters");
        kinectSceneWindow = entry<SceneWindowFn>(kinectLibrary, "sensor_scene_window");
    } else {
        sensorStart = sensorStop = nullptr;
        sensorSetCallback = nullptr;
        sensorSetParameters = nullptr;
        kinectSceneWindow = nullptr;
    }
}

void PInputDevicesGlobalPrivate::loadWii()
{
    if (wiiLibrary.isLoaded())
        return;
    if (load(wiiLibrary)) {
        wiiStart = entry<SensorFn>(wiiLibrary, "sensorWii_start");
        wiiStop = entry<SensorFn>(wiiLibrary, "sensorWii_stop");
        wiiSetCallback = entry<SetCallbackFn>(wiiLibrary, "sensorWii_set_callback");
    } else {
        wiiStart = wiiStop = nullptr;
        wiiSetCallback = nullptr;
    }
}

void PInputDevicesGlobalPrivate::loadCombined()
{
    if (combinedLibrary.isLoaded())
        return;
    if (load(combinedLibrary)) {
        combinedStart = entry<SensorFn>(combinedLibrary, "sensorWiiKinect_start");
        combinedStop = entry<SensorFn>(combinedLibrary, "sensorWiiKinect_stop");
        wiiSetCallback = entry<SetCallbackFn>(combinedLibrary, "sensorWii_set_callback");
        sensorSetCallback = entry<SetCallbackFn>(combinedLibrary, "sensor_set_callback");
        sensorSetParameters = entry<SetParametersFn>(combinedLibrary, "sensor_set_parameters");
        combinedSceneWindow = entry<SceneWindowFn>(combinedLibrary, "sensor_scene_window");
    } else {
        combinedStart = combinedStop = nullptr;
        wiiStart = wiiStop = nullptr;
        wiiSetCallback = nullptr;
        sensorSetCallback = nullptr;
        combinedSceneWindow = nullptr;
    }
}

PresentationWidget *PInputDevicesGlobalPrivate::presentation() const
{
    PRecursiveMutexLocker guard(&lock);
    return presentationWidget;
}

void PInputDevicesGlobalPrivate::disableGestureTabs()
{
    if (PresentationWidget *widget = presentation())
        widget->disableGestureTabs();
}

void PInputDevicesGlobalPrivate::createPresentation(const std::function<void(PresentationWidget *)> &prepare)
{
    if (!mainWindow)
        return;
    delete presentation();
    auto *dock = new PDockWidget(mainWindow, Qt::WindowFlags());
    dock->setWindowTitle(translateText(QStringLiteral("Presentation"), QStringLiteral("npordoscope")));
    auto *widget = new PresentationWidget(nullptr);
    {
        PRecursiveMutexLocker guard(&lock);
        presentationWidget = widget;
    }
    dock->setWidget(widget);
    prepare(widget);
    mainWindow->addDockWidget(Qt::BottomDockWidgetArea, dock);
    bool show = false;
    if (PRefPtr<PConfig> config = PConfigHandler::getConfig(PConfigService::User, PString()))
        show = config->value(QStringLiteral("showPresentationUI"), QStringLiteral("PresentationUI"),
                             QStringLiteral("false"))
                   ->toBool();
    dock->setVisible(show);
}

void PInputDevicesGlobalPrivate::showScene(SceneWindowFn sceneWindow)
{
    const quintptr window = sceneWindow ? sceneWindow() : 0;
    // Known whether the presentation is made now or exists from an earlier
    // start, so that the Kinect settings reach the sensor in both cases.
    sceneWindowFound = window != 0;
    if (!sceneWindowFound)
        return;
    auto prepare = [window](PresentationWidget *widget) {
        widget->enableGestureTabs();
        widget->showKinectScene(WId(window));
    };
    if (PresentationWidget *widget = presentation())
        prepare(widget);
    else
        createPresentation(prepare);
}

void PInputDevicesGlobal::startSensors(bool wii, bool kinect)
{
    // The library is called without the hub's lock: its callbacks take it on
    // threads that stop may wait for.
    auto stopRunning = [this](bool keepWii, bool keepKinect) {
        if (d->wiiRunning && d->kinectRunning) {
            call(d->combinedStop);
            d->wiiRunning = d->kinectRunning = false;
        } else if (d->wiiRunning && !keepWii) {
            call(d->wiiStop);
            d->wiiRunning = false;
        } else if (d->kinectRunning && !keepKinect) {
            call(d->sensorStop);
            d->kinectRunning = false;
        }
    };

    if (wii && kinect) {
        if (d->wiiRunning != d->kinectRunning)
            stopRunning(false, false);
        d->loadCombined();
        if (d->wiiRunning || d->kinectRunning)
            return;
        d->wiiRunning = d->kinectRunning = true;
        call(d->combinedStart);
        d->showScene(d->combinedSceneWindow);
        if (d->wiiSetCallback)
            d->wiiSetCallback(&onWiiData);
        if (d->sensorSetCallback)
            d->sensorSetCallback(&onSensorData);
    } else if (wii) {
        stopRunning(true, false);
        d->loadWii();
        if (d->wiiRunning)
            return;
        d->wiiRunning = true;
        if (d->wiiStart) {
            auto prepare = [](PresentationWidget *widget) {
                widget->disableGestureTabs();
                widget->showWiiHelp();
            };
            if (PresentationWidget *widget = d->presentation())
                prepare(widget);
            else
                d->createPresentation(prepare);
            d->wiiStart();
        }
        if (d->wiiSetCallback)
            d->wiiSetCallback(&onWiiData);
    } else if (kinect) {
        stopRunning(false, true);
        d->loadKinect();
        if (d->kinectRunning)
            return;
        d->kinectRunning = true;
        if (d->sensorStart) {
            d->sensorStart();
            d->showScene(d->kinectSceneWindow);
        }
        if (d->sensorSetCallback)
            d->sensorSetCallback(&onSensorData);
    } else if (d->wiiRunning && d->kinectRunning) {
        call(d->combinedStop);
        if (d->combinedStop)
            d->disableGestureTabs();
        d->wiiRunning = d->kinectRunning = false;
    } else if (d->wiiRunning) {
        call(d->wiiStop);
        d->wiiRunning = false;
    } else if (d->kinectRunning) {
        call(d->sensorStop);
        if (d->sensorStop)
            d->disableGestureTabs();
        d->kinectRunning = false;
    }
}

bool PInputDevicesGlobal::isWiiRunning() const
{
    return d->wiiRunning;
}

bool PInputDevicesGlobal::isKinectRunning() const
{
    return d->kinectRunning;
}

bool PInputDevicesGlobal::isSceneWindowFound() const
{
    return d->sceneWindowFound;
}

void PInputDevicesGlobal::setMainWindow(QMainWindow *window)
{
    d->mainWindow = window;
}

QMainWindow *PInputDevicesGlobal::mainWindow() const
{
    return d->mainWindow;
}

PresentationWidget *PInputDevicesGlobal::presentationWidget() const
{
    return d->presentation();
}

void PInputDevicesGlobal::presentationGone(PresentationWidget *widget)
{
    PRecursiveMutexLocker guard(&d->lock);
    if (d->presentationWidget == widget)
        d->presentationWidget = nullptr;
}

void PInputDevicesGlobal::setSensorParameter(int index, int value)
{
    if (d->sceneWindowFound && d->sensorSetParameters)
        d->sensorSetParameters(index, value);
}

void PInputDevicesGlobal::sensorData(quint32 kind, const double *v)
{
    switch (kind) {
    case 0: {
        Matrix4X4C m;
        m.rotate(0, 0, v[0]);
        on_InputRotationChanged(m, false);
        break;
    }
    case 1: {
        Matrix4X4C m;
        m.translate(v[0], v[1], 0);
        on_InputTranslationChanged(m);
        break;
    }
    case 2: {
        Matrix4X4C m;
        m.translate(0, 0, v[0]);
        on_InputTranslationChanged(m);
        break;
    }
    case 3: {
        Matrix4X4C m;
        m.rotate(v[1], v[0], 0);
        on_InputRotationChanged(m, false);
        break;
    }
    case 5: {
        const QVector<double> values(v, v + 11);
        PRecursiveMutexLocker guard(&d->lock);
        if (d->presentationWidget)
            QMetaObject::invokeMethod(d->presentationWidget, "showDataMessage", Qt::AutoConnection,
                                      Q_ARG(QVector<double>, values));
        break;
    }
    case 6: {
        static const char *const gestures[] = { "Rotation", "Maus", "Drehung", "Verschiebung", "Zoom" };
        const double g = v[0];
        // Truncated toward zero; anything outside the table is no gesture.
        const QString text = g > -1 && g < 5
            ? translateText(QString::fromLatin1(gestures[int(g)]), QStringLiteral("npordoscope"))
            : QString();
        PRecursiveMutexLocker guard(&d->lock);
        if (d->presentationWidget)
            QMetaObject::invokeMethod(d->presentationWidget, "showGestureMessage", Qt::AutoConnection,
                                      Q_ARG(QString, text));
        break;
    }
    default:
        break;
    }
}

void PInputDevicesGlobal::wiiData(quint32 kind, const double *v)
{
    const double x = v[0];
    const double y = v[1];
    const double z = v[2];
    Matrix4X4C m;
    switch (kind) {
    case 0:
        m.rotate(x, 0, 0);
        on_InputRotationChanged(m, false);
        break;
    case 1:
    case 2:
        m.translate(x, 0, 0);
        on_InputTranslationChanged(m);
        break;
    case 4:
    case 8:
        m.translate(0, x, 0);
        on_InputTranslationChanged(m);
        break;
    case 10:
        m.translate(y, 0, x);
        on_InputTranslationChanged(m);
        break;
    case 11:
        m.rotate(y, z, x);
        on_InputRotationChanged(m, true);
        break;
    default:
        break;
    }
}

// ------------------------------------------------------------ free functions

void registerInputTarget(QObject *window)
{
    PInputDevicesGlobal::instance()->registerTarget(window);
}

void unregisterInputTarget(QObject *window)
{
    if (PInputDevicesGlobal *hub = PInputDevicesGlobal::existing())
        hub->unregisterTarget(window);
}

void enableInputDevice(int kind, bool on)
{
    PInputDevicesGlobal::instance()->enableDevice(kind, on);
}

void enableSensors(bool wii, bool kinect)
{
    PInputDevicesGlobal::instance()->startSensors(wii, kinect);
}

extern "C" int onSensorData(quint32 kind, double *values)
{
    if (values)
        if (PInputDevicesGlobal *hub = PInputDevicesGlobal::existing())
            hub->sensorData(kind, values);
    return 0;
}

extern "C" int onWiiData(quint32 kind, double *values)
{
    if (values)
        if (PInputDevicesGlobal *hub = PInputDevicesGlobal::existing())
            hub->wiiData(kind, values);
    return 0;
}
