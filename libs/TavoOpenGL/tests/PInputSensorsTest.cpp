// Wii and Kinect control through the outside sensor library: a missing
// library, and a small fake library built here that records its calls and
// reports data through the callbacks it was given.

#include "InputDevicesTestSupport.h"

#include "TavoCore/tests/PConfigTestUtil.h"
#include "TavoOpenGL/inputdevices/PInputDevices.h"
#include "TavoOpenGL/inputdevices/PInputDevicesPart.h"
#include "TavoOpenGL/inputdevices/PresentationWidget.h"

#include <QDockWidget>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLibrary>
#include <QMainWindow>
#include <QProcess>
#include <QSlider>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

const char kFakeDetector[] = R"(
#include <stdint.h>
#include <stdio.h>
#include <string.h>
typedef int (*callback_t)(uint32_t kind, double *values);
static char calls[8192];
static callback_t kinect, wii;
static uintptr_t scene;
static void add(const char *text)
{
    if (strlen(calls) + strlen(text) + 2 < sizeof calls) { strcat(calls, text); strcat(calls, ";"); }
}
int sensor_start(void) { add("sensor_start"); return 0; }
int sensor_stop(void) { add("sensor_stop"); return 0; }
int sensor_set_callback(callback_t c) { kinect = c; add("sensor_set_callback"); return 0; }
int sensor_set_parameters(int index, int value)
{
    char text[64];
    snprintf(text, sizeof text, "sensor_set_parameters %d %d", index, value);
    add(text);
    return 0;
}
uintptr_t sensor_scene_window(void) { return scene; }
int sensorWii_start(void) { add("sensorWii_start"); return 0; }
int sensorWii_stop(void) { add("sensorWii_stop"); return 0; }
int sensorWii_set_callback(callback_t c) { wii = c; add("sensorWii_set_callback"); return 0; }
int sensorWiiKinect_start(void) { add("sensorWiiKinect_start"); return 0; }
int sensorWiiKinect_stop(void) { add("sensorWiiKinect_stop"); return 0; }

const char *fake_calls(void) { return calls; }
void fake_clear(void) { calls[0] = 0; }
void fake_set_scene(uintptr_t window) { scene = window; }
int fake_kinect(uint32_t kind, double *values) { return kinect ? kinect(kind, values) : -1; }
int fake_wii(uint32_t kind, double *values) { return wii ? wii(kind, values) : -1; }
)";

PInputDevicesGlobal *hub()
{
    return PInputDevicesGlobal::instance();
}

// The fake library's own controls, reached through a second handle.
struct FakeDetector {
    QLibrary library;
    const char *(*calls)() = nullptr;
    void (*clear)() = nullptr;
    void (*setScene)(quintptr) = nullptr;
    int (*kinect)(quint32, double *) = nullptr;
    int (*wii)(quint32, double *) = nullptr;

    bool open(const QString &file)
    {
        library.setFileName(file);
        if (!library.load())
            return false;
        calls = reinterpret_cast<const char *(*)()>(library.resolve("fake_calls"));
        clear = reinterpret_cast<void (*)()>(library.resolve("fake_clear"));
        setScene = reinterpret_cast<void (*)(quintptr)>(library.resolve("fake_set_scene"));
        kinect = reinterpret_cast<int (*)(quint32, double *)>(library.resolve("fake_kinect"));
        wii = reinterpret_cast<int (*)(quint32, double *)>(library.resolve("fake_wii"));
        return calls && clear && setScene && kinect && wii;
    }
    // The calls since the last look.
    QString take()
    {
        const QString text = QString::fromLatin1(calls());
        clear();
        return text;
    }
};

bool buildFakeDetector(const QString &binFolder)
{
    const QString compiler = QStandardPaths::findExecutable(QStringLiteral("cc"));
    if (compiler.isEmpty())
        return false;
    QDir().mkpath(binFolder);
    const QString source = QDir(binFolder).filePath(QStringLiteral("detector.c"));
    PConfigTest::writeBytes(source, QByteArray(kFakeDetector));
    QProcess cc;
    cc.start(compiler, { QStringLiteral("-shared"), QStringLiteral("-fPIC"), QStringLiteral("-o"),
                         QDir(binFolder).filePath(QStringLiteral("libdetector.so")), source });
    if (!cc.waitForFinished(60000) || cc.exitCode() != 0) {
        ADD_FAILURE() << cc.readAllStandardError().constData();
        return false;
    }
    return true;
}

Matrix4X4C rotated(double ax, double ay, double az)
{
    Matrix4X4C m;
    m.rotate(ax, ay, az);
    return m;
}

Matrix4X4C translated(double x, double y, double z)
{
    Matrix4X4C m;
    m.translate(x, y, z);
    return m;
}

} // namespace

// Runs before the fake library exists in this process.
TEST(InputSensors, AMissingLibraryStartsNothing)
{
    QTemporaryDir installation;
    PConfigTest::ScopedVariables vars{ { "TESSARO", installation.path() } };
    QMainWindow window;
    hub()->setMainWindow(&window);
    FakePane pane;
    registerInputTarget(&pane);

    enableSensors(true, false);
    EXPECT_TRUE(hub()->isWiiRunning()); // asked for, though nothing started
    EXPECT_EQ(hub()->presentationWidget(), nullptr);
    EXPECT_TRUE(window.findChildren<QDockWidget *>().isEmpty());
    enableSensors(false, true);
    EXPECT_FALSE(hub()->isWiiRunning());
    EXPECT_TRUE(hub()->isKinectRunning());
    EXPECT_FALSE(hub()->isSceneWindowFound());
    enableSensors(false, false);
    EXPECT_FALSE(hub()->isKinectRunning());

    // Reports that still arrive steer the view all the same.
    double turn[1] = { 12 };
    EXPECT_EQ(onSensorData(0, turn), 0);
    ASSERT_EQ(pane.received.size(), 1);
    EXPECT_TRUE(pane.received.at(0).matrix.isEqual(rotated(0, 0, 12), 1e-12));
    unregisterInputTarget(&pane);
    hub()->setMainWindow(nullptr);
}

// The hub loads the sensor library once per process: one fake library
// serves every test.
struct FakeInstallation {
    QTemporaryDir folder;
    FakeDetector fake;
    bool built = false;

    static FakeInstallation &get()
    {
        static FakeInstallation installation;
        return installation;
    }

private:
    FakeInstallation()
    {
        const QString bin = folder.filePath(QStringLiteral("bin"));
        built = folder.isValid() && buildFakeDetector(bin)
            && fake.open(QDir(bin).filePath(QStringLiteral("libdetector.so")));
    }
};

class InputSensorsFake : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!FakeInstallation::get().built)
            GTEST_SKIP() << "no C compiler to build the fake sensor library";
        vars = std::make_unique<PConfigTest::ScopedVariables>(
            std::initializer_list<std::pair<const char *, QString>>{
                { "TESSARO", FakeInstallation::get().folder.path() } });
        fake.clear();
        fake.setScene(0);
        registerInputTarget(&pane);
    }
    void TearDown() override
    {
        enableSensors(false, false);
        unregisterInputTarget(&pane);
        hub()->setMainWindow(nullptr);
        vars.reset();
    }

    FakeDetector &fake = FakeInstallation::get().fake;
    std::unique_ptr<PConfigTest::ScopedVariables> vars;
    FakePane pane;
};

TEST_F(InputSensorsFake, SwitchingDevicesStartsAndStopsThemInTurn)
{
    QMainWindow window;
    PInputDevicesPart part;
    EXPECT_EQ(part.objectName(), QStringLiteral("InputDevices"));
    EXPECT_EQ(part.mainWindowCreated(&pane), 0); // no main window: none is kept
    EXPECT_EQ(hub()->mainWindow(), nullptr);
    part.mainWindowCreated(&window);
    ASSERT_EQ(hub()->mainWindow(), &window);

    enableSensors(true, false);
    enableSensors(true, false);
    EXPECT_EQ(fake.take(), QStringLiteral("sensorWii_start;sensorWii_set_callback;"));
    PresentationWidget *widget = hub()->presentationWidget();
    ASSERT_NE(widget, nullptr);
    auto *dock = qobject_cast<QDockWidget *>(widget->parentWidget());
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->parentWidget(), &window);
    EXPECT_EQ(window.dockWidgetArea(dock), Qt::BottomDockWidgetArea);
    EXPECT_EQ(dock->windowTitle(), QStringLiteral("Presentation"));
    EXPECT_FALSE(dock->isVisibleTo(&window)); // "showPresentationUI" defaults to false
    EXPECT_FALSE(widget->findChild<QTabWidget *>(QStringLiteral("tabWidgetErkennung"))->isEnabled());
    EXPECT_EQ(widget->findChild<QGroupBox *>(QStringLiteral("groupBoxScene"))->title(),
              QStringLiteral("Wii Bedienung"));

    // Wii only to Kinect only: the Wii stops first. The scene window makes
    // the gesture settings act on the sensor.
    QWindow scene;
    scene.create();
    fake.setScene(quintptr(scene.winId()));
    enableSensors(false, true);
    EXPECT_EQ(fake.take(), QStringLiteral("sensorWii_stop;sensor_start;sensor_set_callback;"));
    EXPECT_TRUE(hub()->isSceneWindowFound());
    EXPECT_EQ(hub()->presentationWidget(), widget); // the dock is reused
    EXPECT_TRUE(widget->findChild<QTabWidget *>(QStringLiteral("tabWidgetLegende"))->isEnabled());
    EXPECT_EQ(widget->findChild<QGroupBox *>(QStringLiteral("groupBoxScene"))->title(),
              QStringLiteral("Kinect Bedienung"));
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        EXPECT_NE(widget->findChild<QWidget *>(QStringLiteral("sceneContainer")), nullptr);
    }
    widget->findChild<QSlider *>(QStringLiteral("sliderSensitivity"))->setValue(33);
    EXPECT_EQ(fake.take(), QStringLiteral("sensor_set_parameters 1 33;"));

    // Kinect to both, both to Wii only, then off.
    enableSensors(true, true);
    EXPECT_EQ(fake.take(),
              QStringLiteral("sensor_stop;sensorWiiKinect_start;sensorWii_set_callback;sensor_set_callback;"));
    enableSensors(true, false);
    EXPECT_EQ(fake.take(), QStringLiteral("sensorWiiKinect_stop;sensorWii_start;sensorWii_set_callback;"));
    enableSensors(false, false);
    EXPECT_EQ(fake.take(), QStringLiteral("sensorWii_stop;"));
    EXPECT_FALSE(hub()->isWiiRunning());
    EXPECT_FALSE(hub()->isKinectRunning());
}

TEST_F(InputSensorsFake, ReportsSteerTheViewAndFillThePresentation)
{
    QMainWindow window;
    hub()->setMainWindow(&window);
    QWindow scene;
    scene.create();
    fake.setScene(quintptr(scene.winId()));
    enableSensors(true, true);
    PresentationWidget *widget = hub()->presentationWidget();
    ASSERT_NE(widget, nullptr);

    struct Report {
        bool wii;
        quint32 kind;
        double v[3];
        int views; // 0: nothing reaches the pane
        ReceivedView::Kind expectedKind;
        Matrix4X4C expected;
        bool absolute;
    };
    const Report reports[] = {
        { false, 0, { 7, 0, 0 }, 1, ReceivedView::Rotation, rotated(0, 0, 7), false },
        { false, 1, { 2, 3, 0 }, 1, ReceivedView::Translation, translated(2, 3, 0), false },
        { false, 2, { 5, 0, 0 }, 1, ReceivedView::Translation, translated(0, 0, 5), false },
        { false, 3, { 4, 9, 0 }, 1, ReceivedView::Rotation, rotated(9, 4, 0), false },
        { false, 4, { 1, 1, 1 }, 0, ReceivedView::Rotation, Matrix4X4C(), false },
        { true, 0, { 30, 0, 0 }, 1, ReceivedView::Rotation, rotated(30, 0, 0), false },
        { true, 2, { 6, 0, 0 }, 1, ReceivedView::Translation, translated(6, 0, 0), false },
        { true, 8, { 6, 0, 0 }, 1, ReceivedView::Translation, translated(0, 6, 0), false },
        { true, 10, { 1, 2, 3 }, 1, ReceivedView::Translation, translated(2, 0, 1), false },
        { true, 11, { 1, 2, 3 }, 1, ReceivedView::Rotation, rotated(2, 3, 1), true },
        { true, 3, { 1, 2, 3 }, 0, ReceivedView::Rotation, Matrix4X4C(), false },
    };
    for (const Report &r : reports) {
        SCOPED_TRACE(testing::Message() << (r.wii ? "wii " : "kinect ") << r.kind);
        pane.received.clear();
        double values[3] = { r.v[0], r.v[1], r.v[2] };
        // From a thread of the library's own, as the real one calls.
        std::thread library([&] { EXPECT_EQ(r.wii ? fake.wii(r.kind, values) : fake.kinect(r.kind, values), 0); });
        library.join();
        QCoreApplication::processEvents();
        ASSERT_EQ(pane.received.size(), r.views);
        if (!r.views)
            continue;
        EXPECT_EQ(pane.received.at(0).kind, r.expectedKind);
        EXPECT_TRUE(pane.received.at(0).matrix.isEqual(r.expected, 1e-12));
        EXPECT_EQ(pane.received.at(0).absolute, r.absolute);
        EXPECT_TRUE(pane.received.at(0).onGuiThread);
    }

    // Body data: eleven values in the library's order; gestures by number.
    double body[11] = { 101.9, 22, -12.7, 0.9, 3.0, 5, 6, 7, 8, 9, -10.5 };
    std::thread([&] { fake.kinect(5, body); }).join();
    QCoreApplication::processEvents();
    const char *const labels[11] = { "labelShoulderHipDstValue", "labelRelHandDstValue", "labelHeadValueX",
                                     "labelHeadValueY", "labelHeadValueZ", "labelLeftHandValueX",
                                     "labelLeftHandValueY", "labelLeftHandValueZ", "labelRightHandValueX",
                                     "labelRightHandValueY", "labelRightHandValueZ" };
    const char *const shown[11] = { "101", "22", "-12", "0", "3", "5", "6", "7", "8", "9", "-10" };
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(widget->findChild<QLabel *>(QLatin1String(labels[i]))->text(), QLatin1String(shown[i])) << i;

    auto *gesture = widget->findChild<QLabel *>(QStringLiteral("labelGestureValue"));
    double number[1] = { 2.7 };
    fake.kinect(6, number);
    QCoreApplication::processEvents();
    EXPECT_EQ(gesture->text(), QStringLiteral("Drehung"));
    number[0] = 7;
    fake.kinect(6, number);
    QCoreApplication::processEvents();
    EXPECT_EQ(gesture->text(), QString());

    // Stopping the Kinect disables the gesture tabs; the dock stays.
    enableSensors(false, false);
    EXPECT_FALSE(widget->findChild<QTabWidget *>(QStringLiteral("tabWidgetErkennung"))->isEnabled());
    EXPECT_EQ(hub()->presentationWidget(), widget);
}
