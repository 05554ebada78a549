#pragma once
// The input-devices hub. Besides mouse and keyboard a 3D view can be driven
// by a 3D mouse, a Wii controller and a Kinect camera. The hub is the one
// place that knows which window gets that input: windows register with it,
// the one that last got the focus or the mouse is the receiver, and every
// view change from a device is forwarded to the receiver's slot of the same
// name. Devices call the forwarding slots from threads of their own; with the
// receiver on the GUI thread the calls arrive there queued.
//
// Wii and Kinect are read by an outside sensor library loaded at run time;
// the hub switches them, turns their reports into view changes and shows the
// presentation dock that goes with them.

#include "TavoCore/qt/PRecursiveMutex.h"
#include "math/matrixC4x4.h"
#include "zApp/migrate/zwindow.h"

#include <QObject>
#include <QVector>

class QMainWindow;
class PresentationWidget;
class PInputDevicesGlobalPrivate;
struct PInputDevicesGlobalCreate;

class PInputDevicesGlobal : public QObject, public zWindow::zEvFilter
{
    Q_OBJECT

public:
    // Device kinds of enableDevice.
    enum { SpaceMouse = 1 };

    // The hub, made on first use and deleted when the application ends.
    static PInputDevicesGlobal *instance();
    // The hub when it exists; never creates it.
    static PInputDevicesGlobal *existing();
    ~PInputDevicesGlobal() override;

    // The window goes to the front of the targets and becomes the receiver;
    // from then on focus and mouse moves in it make it the receiver again.
    void registerTarget(QObject *window);
    void unregisterTarget(QObject *window);
    QObject *receiver() const;
    QList<QObject *> targets() const;

    // Only the 3D mouse (kind 1) is switched here.
    void enableDevice(int kind, bool on);
    bool isDeviceRunning(int kind) const;

    // Switches Wii and Kinect control; a request that holds already does
    // nothing.
    void startSensors(bool wii, bool kinect);
    bool isWiiRunning() const;
    bool isKinectRunning() const;
    // Whether the sensor library's scene window was found when the Kinect
    // started; the Kinect settings act on the sensor only then.
    bool isSceneWindowFound() const;

    // Parent of the presentation dock; set by the input-devices part.
    void setMainWindow(QMainWindow *window);
    QMainWindow *mainWindow() const;
    PresentationWidget *presentationWidget() const;

    // A gesture-recognition parameter (0 arm length, 1 sensitivity,
    // 2 movement; values 0 to 99) for the sensor, while its scene is shown.
    void setSensorParameter(int index, int value);

    // The reports of the sensor library, from any thread.
    void sensorData(quint32 kind, const double *values);
    void wiiData(quint32 kind, const double *values);

    bool eventFilter(QObject *watched, QEvent *event) override;
    bool filterEvent(zWindow *window, zEvent *event) override;

public slots:
    void on_InputTranslationChanged(const Matrix4X4C &matrix);
    void on_InputRotationChanged(const Matrix4X4C &matrix, bool absolute);
    void on_InputResetButtonClicked();
    void on_InputButtonClicked(const QString &name);
    void on_InputStereoscopicBaseChanged(int value);
    void on_InputStereoscopicParallaxChanged(int value);

private:
    PInputDevicesGlobal();
    Q_DISABLE_COPY(PInputDevicesGlobal)

    void forward(const char *slot, QGenericArgument a0 = QGenericArgument(nullptr),
                 QGenericArgument a1 = QGenericArgument(nullptr));
    void presentationGone(PresentationWidget *widget);

    PInputDevicesGlobalPrivate *d;
    friend class PInputDevicesGlobalPrivate;
    friend class PresentationWidget;
    friend struct PInputDevicesGlobalCreate;
};

void registerInputTarget(QObject *window);
void unregisterInputTarget(QObject *window);
void enableInputDevice(int kind, bool on);
void enableSensors(bool wii, bool kinect);

// The callbacks handed to the sensor library: (report kind, values); they
// answer 0.
extern "C" int onSensorData(quint32 kind, double *values);
extern "C" int onWiiData(quint32 kind, double *values);
