#pragma once
// Reads a 3D mouse (a six-axis controller with keys) on a thread of its own.
// Every 50 ms the thread asks the device for its keys and its motion and
// hands the damped motion to the input-devices hub, which forwards it to the
// window that has the input.
//
// The device driver lies outside the system. PSpaceMouseDeviceI is what the
// thread needs of it; the default driver speaks to the space navigator
// daemon through its client library, loaded at run time. Without driver or
// device the thread ends at once and nothing is reported.

#include "math/vectorC3d.h"

#include <QSet>
#include <QStringList>
#include <QThread>

#include <memory>

class PInputDevicesGlobal;

class PSpaceMouseDeviceI
{
public:
    virtual ~PSpaceMouseDeviceI() = default;

    virtual bool connect() = 0;
    virtual void disconnect() = 0;
    // Keys are numbered from 1.
    virtual bool keyCount(int *count, int *programmable) = 0;
    virtual bool keyName(int key, QString *name) = 0;
    virtual bool keyLabel(int key, QString *label) = 0;
    virtual bool isKeyDown(int key, bool *down) = 0;
    // The motion of this poll: a translation vector and a rotation as an axis
    // with an angle in degrees.
    virtual bool translation(vectorC3d *vector) = 0;
    virtual bool rotation(vectorC3d *axis, double *angle) = 0;
};

// Creates the device object; null when no driver is there.
typedef std::unique_ptr<PSpaceMouseDeviceI> (*PSpaceMouseDeviceFactory)();

class QSpaceMouseThread : public QThread
{
    Q_OBJECT

public:
    explicit QSpaceMouseThread(PInputDevicesGlobal *hub);
    ~QSpaceMouseThread() override;

    // The driver in use for threads started afterwards; null restores the
    // default driver. Returns the previous factory.
    static PSpaceMouseDeviceFactory setDeviceFactory(PSpaceMouseDeviceFactory factory);
    static std::unique_ptr<PSpaceMouseDeviceI> createDefaultDevice();

public slots:
    void onTimer();

protected:
    void run() override;

private:
    PInputDevicesGlobal *m_hub;
    std::unique_ptr<PSpaceMouseDeviceI> m_device;
    QStringList m_keyNames;
    QStringList m_keyLabels;
    QSet<int> m_pressedKeys;
    int m_keyCount = 0;
    int m_programmableKeyCount = 0;
};
