#include "TavoOpenGL/inputdevices/QSpaceMouseThread.h"

#include "TavoOpenGL/inputdevices/PInputDevices.h"

#include "TavoCore/mzcom/mzComLog.h"
#include "TavoCore/qt/PLibrary.h"
#include "math/matrixC4x4.h"

#include <QAtomicPointer>
#include <QLocale>
#include <QTimer>

#include <cmath>

MZCOM_LOG_CATEGORY(s_log, "tessaro.libs.TavoInputDevices.spacemouse");

namespace {

const char *const kRunFunction = "void __cdecl QSpaceMouseThread::run(void)";
const char *const kTimerFunction = "void __cdecl QSpaceMouseThread::onTimer(void)";

void trace(const char *function, int line, const QString &text)
{
    if (mzComLogEnabled(&s_log, mzComLogTrace))
        mzComLogWrite(&s_log, mzComLogTrace, __FILE__, function, line, mzComStringC(text));
}

QString number(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// ------------------------------------------------------------ default driver

// The client library of the space navigator daemon. Its motion events carry
// integer deflections of about +-350 at full travel; its button events a
// press flag and a button number from 0.
namespace spnav {

enum { EventMotion = 1, EventButton = 2 };

struct MotionEvent {
    int type;
    int x, y, z;
    int rx, ry, rz;
    unsigned int period;
    int *data;
};

struct ButtonEvent {
    int type;
    int press;
    int bnum;
};

// Newer library versions have larger event records; room for all of them.
union Event {
    int type;
    MotionEvent motion;
    ButtonEvent button;
    char reserve[256];
};

typedef int (*OpenFn)();
typedef int (*CloseFn)();
typedef int (*PollEventFn)(Event *event);
typedef int (*DeviceButtonsFn)();

} // namespace spnav

// Full travel gives a translation of length 8 and a turn of 16 degrees per
// poll, before the thread's damping.
constexpr double kTranslationPerUnit = 8.0 / 350.0;
constexpr double kDegreesPerUnit = 16.0 / 350.0;
// The daemon does not say how many keys a device has before version 1.
constexpr int kDefaultKeyCount = 2;

class SpaceNavigatorDevice : public PSpaceMouseDeviceI
{
public:
    bool load()
    {
        m_library.setFileName(QStringLiteral("spnav"));
        if (!m_library.load()) {
            m_library.setFileNameAndVersion(QStringLiteral("spnav"), 0);
            if (!m_library.load())
                return false;
        }
        m_open = reinterpret_cast<spnav::OpenFn>(m_library.resolve("spnav_open"));
        m_close = reinterpret_cast<spnav::CloseFn>(m_library.resolve("spnav_close"));
        m_poll = reinterpret_cast<spnav::PollEventFn>(m_library.resolve("spnav_poll_event"));
        m_buttons = reinterpret_cast<spnav::DeviceButtonsFn>(m_library.resolve("spnav_dev_buttons"));
        return m_open && m_close && m_poll;
    }

    bool connect() override
    {
        m_connected = m_open() == 0;
        return m_connected;
    }

    void disconnect() override
    {
        if (m_connected)
            m_close();
        m_connected = false;
    }

    bool keyCount(int *count, int *programmable) override
    {
        const int n = m_buttons ? m_buttons() : -1;
        *count = n > 0 ? n : kDefaultKeyCount;
        *programmable = 0;
        m_down.fill(false, *count);
        return true;
    }

    bool keyName(int key, QString *name) override
    {
        *name = QStringLiteral("Button%1").arg(key);
        return true;
    }

    bool keyLabel(int key, QString *label) override
    {
        *label = QString::number(key);
        return true;
    }

    // The poll of the first key reads the events that arrived since the last
    // poll; the motion is the last one reported.
    bool isKeyDown(int key, bool *down) override
    {
        if (key == 1)
            drainEvents();
        *down = key >= 1 && key <= m_down.size() && m_down.at(key - 1);
        return true;
    }

    bool translation(vectorC3d *vector) override
    {
        if (m_down.isEmpty())
            drainEvents();
        *vector = m_translation * kTranslationPerUnit;
        return true;
    }

    bool rotation(vectorC3d *axis, double *angle) override
    {
        const double length = m_rotation.length();
        *angle = length * kDegreesPerUnit;
        *axis = length > 0 ? m_rotation / length : vectorC3d(0, 0, 1);
        return true;
    }

private:
    void drainEvents()
    {
        spnav::Event event;
        while (m_poll(&event) > 0) {
            if (event.type == spnav::EventMotion) {
                m_translation = vectorC3d(event.motion.x, event.motion.y, event.motion.z);
                m_rotation = vectorC3d(event.motion.rx, event.motion.ry, event.motion.rz);
            } else if (event.type == spnav::EventButton) {
                const int index = event.button.bnum;
                if (index >= 0 && index < m_down.size())
                    m_down[index] = event.button.press != 0;
            }
        }
    }

    PLibrary m_library;
    spnav::OpenFn m_open = nullptr;
    spnav::CloseFn m_close = nullptr;
    spnav::PollEventFn m_poll = nullptr;
    spnav::DeviceButtonsFn m_buttons = nullptr;
    bool m_connected = false;
    QVector<bool> m_down;
    vectorC3d m_translation;
    vectorC3d m_rotation;
};

QAtomicPointer<std::remove_pointer_t<PSpaceMouseDeviceFactory>> s_factory;

} // namespace

std::unique_ptr<PSpaceMouseDeviceI> QSpaceMouseThread::createDefaultDevice()
{
    auto device = std::make_unique<SpaceNavigatorDevice>();
    if (!device->load())
        return nullptr;
    return device;
}

PSpaceMouseDeviceFactory QSpaceMouseThread::setDeviceFactory(PSpaceMouseDeviceFactory factory)
{
    return s_factory.fetchAndStoreOrdered(factory);
}

QSpaceMouseThread::QSpaceMouseThread(PInputDevicesGlobal *hub)
    : m_hub(hub)
{
}

QSpaceMouseThread::~QSpaceMouseThread()
{
    quit();
    wait();
}

void QSpaceMouseThread::run()
{
    PSpaceMouseDeviceFactory factory = s_factory.loadAcquire();
    m_device = factory ? factory() : createDefaultDevice();
    if (!m_device)
        return;
    if (!m_device->connect()) {
        m_device.reset();
        return;
    }
    m_keyNames.clear();
    m_keyLabels.clear();
    m_pressedKeys.clear();
    m_keyCount = 0;
    m_programmableKeyCount = 0;
    bool ok = m_device->keyCount(&m_keyCount, &m_programmableKeyCount);
    if (ok) {
        trace(kRunFunction, __LINE__,
              QStringLiteral("keys: %1, programmable: %2").arg(m_keyCount).arg(m_programmableKeyCount));
        for (int n = 1; ok && n <= m_keyCount; ++n) {
            QString name;
            QString label;
            ok = m_device->keyName(n, &name) && m_device->keyLabel(n, &label);
            m_keyNames.append(name);
            m_keyLabels.append(label);
            trace(kRunFunction, __LINE__, QStringLiteral("key: %1, label: %2, code: %3").arg(name, label).arg(n));
        }
    }
    if (ok) {
        QTimer timer;
        timer.setInterval(50);
        // The timer lives on this thread; the slot runs here, not on the
        // thread that owns this object.
        QObject::connect(&timer, &QTimer::timeout, &timer, [this] { onTimer(); }, Qt::DirectConnection);
        timer.start();
        exec();
        timer.stop();
    }
    m_device->disconnect();
    m_device.reset();
}

void QSpaceMouseThread::onTimer()
{
    if (!m_device)
        return;
    for (int n = 1; n <= m_keyCount; ++n) {
        bool down = false;
        if (!m_device->isKeyDown(n, &down)) {
            exit(1);
            return;
        }
        if (!down) {
            m_pressedKeys.remove(n);
            continue;
        }
        if (m_pressedKeys.contains(n))
            continue;
        m_pressedKeys.insert(n);
        trace(kTimerFunction, __LINE__,
              QStringLiteral("press: key=%1, name=%2, label=%3")
                  .arg(n)
                  .arg(m_keyNames.value(n - 1), m_keyLabels.value(n - 1)));
        if (n == 4 || n == 15)
            m_hub->on_InputResetButtonClicked();
    }

    vectorC3d move;
    vectorC3d axis;
    double angle = 0;
    if (!m_device->translation(&move) || !m_device->rotation(&axis, &angle)) {
        exit(1);
        return;
    }
    const double length = move.length();
    if (!(angle > 0) && !(length > 0))
        return;
    trace(kTimerFunction, __LINE__,
          QStringLiteral("trans=%1,%2,%3,%4").arg(number(move.x), number(move.y), number(move.z), number(length)));
    trace(kTimerFunction, __LINE__,
          QStringLiteral("rot  =%1,%2,%3,%4").arg(number(axis.x), number(axis.y), number(axis.z), number(angle)));

    // Damped so that a held cap moves the view smoothly.
    move = move * 0.25;
    angle *= 0.0625;

    Matrix4X4C rotation;
    rotation.rotate(-angle * axis.x, angle * axis.y, -angle * axis.z);
    Matrix4X4C translation;
    translation.translate(move.x, move.y, move.z);
    m_hub->on_InputRotationChanged(rotation, false);
    m_hub->on_InputTranslationChanged(translation);
}
