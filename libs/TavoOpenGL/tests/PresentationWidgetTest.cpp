// The presentation panel: its stored settings, what its sliders send, and
// the tracking values, gesture and Wii help it shows.

#include "InputDevicesTestSupport.h"

#include "TavoCore/qt/PConfigService.h"
#include "TavoCore/qt/PConfigValImpl.h"
#include "TavoCore/tests/PConfigTestUtil.h"
#include "TavoOpenGL/inputdevices/PInputDevices.h"
#include "TavoOpenGL/inputdevices/PresentationWidget.h"

#include <QGroupBox>
#include <QLabel>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

const char *const kSliders[5] = { "sliderArmLength", "sliderSensitivity", "sliderMovement", "sliderParallax",
                                  "sliderBase" };

struct Stored {
    const char *key;
    const char *block;
};
const Stored kStored[5] = { { "kinectArmLength", "SettingsKinect" },
                            { "kinectSensitivity", "SettingsKinect" },
                            { "kinectMovement", "SettingsKinect" },
                            { "stereoscopyParallax", "Settings3DPane" },
                            { "stereoscopyBase", "Settings3DPane" } };

class PresentationWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The widget shares the cached user configuration "tavoopt".
        config = PConfigHandler::getConfig(PConfigService::User, PString(QStringLiteral("tavoopt")));
        ASSERT_TRUE(config);
        config->clear();
        registerInputTarget(&pane);
    }
    void TearDown() override
    {
        unregisterInputTarget(&pane);
        if (config)
            config->clear();
    }

    static QSlider *slider(PresentationWidget &w, int i)
    {
        return w.findChild<QSlider *>(QLatin1String(kSliders[i]));
    }

    PRefPtr<PConfig> config;
    FakePane pane;
};

} // namespace

TEST_F(PresentationWidgetTest, StoredValuesReachSlidersAndPanes)
{
    config->value(QStringLiteral("kinectSensitivity"), QStringLiteral("SettingsKinect"))->setValue(QStringLiteral("150"));
    config->value(QStringLiteral("kinectMovement"), QStringLiteral("SettingsKinect"))->setValue(QStringLiteral("fast"));
    config->value(QStringLiteral("stereoscopyParallax"), QStringLiteral("Settings3DPane"))->setValue(QStringLiteral("0"));
    config->value(QStringLiteral("stereoscopyBase"), QStringLiteral("Settings3DPane"))->setValue(QStringLiteral("-7.9"));

    PresentationWidget widget;
    EXPECT_EQ(widget.objectName(), QStringLiteral("mainWidgetPresentation"));
    // No arm length stored: 50; 150 shows as the end of the range; text that
    // is no number reads as 0; numbers are truncated toward zero.
    const int shown[5] = { 50, 99, 0, 0, -7 };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(slider(widget, i)->value(), shown[i]) << kSliders[i];
    // The parallax did not move its slider and reaches the pane once; the
    // base moved its slider and reaches it from the slider and the setting.
    EXPECT_EQ(pane.values(ReceivedView::Parallax), QList<int>{ 0 });
    EXPECT_EQ(pane.values(ReceivedView::Base), (QList<int>{ -7, -7 }));

    // Dragging the parallax reports each position twice, the base once.
    pane.received.clear();
    QSlider *parallax = slider(widget, 3);
    parallax->setSliderDown(true);
    parallax->setSliderPosition(1);
    parallax->setSliderDown(false);
    slider(widget, 4)->setValue(12);
    EXPECT_EQ(pane.values(ReceivedView::Parallax), (QList<int>{ 1, 1 }));
    EXPECT_EQ(pane.values(ReceivedView::Base), QList<int>{ 12 });
}

TEST_F(PresentationWidgetTest, SaveStoresTheSliderValues)
{
    {
        PresentationWidget widget;
        const int values[5] = { 10, 20, 30, -40, 50 };
        for (int i = 0; i < 5; ++i)
            slider(widget, i)->setValue(values[i]);
        // Moving a slider takes effect but stores nothing yet.
        EXPECT_FALSE(config->hasItem(QStringLiteral("kinectArmLength"), QStringLiteral("SettingsKinect")));
        widget.findChild<QToolButton *>(QStringLiteral("toolButtonSave"))->click();
    }
    // Written out and read back as the configuration file would be.
    PRefPtr<PConfig> readBack = PConfigTest::fromBytes(PConfigTest::toBytes(config));
    const char *const expected[5] = { "10", "20", "30", "-40", "50" };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(readBack->value(QLatin1String(kStored[i].key), QLatin1String(kStored[i].block))->toString(),
                  QLatin1String(expected[i]))
            << kStored[i].key;

    // A new panel shows what was saved.
    PresentationWidget again;
    const int shown[5] = { 10, 20, 30, -40, 50 };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(slider(again, i)->value(), shown[i]) << kSliders[i];
}

TEST_F(PresentationWidgetTest, FormAndMessages)
{
    PresentationWidget widget;
    struct Range {
        int minimum, maximum, page;
    };
    const Range ranges[5] = { { 0, 99, 10 }, { 0, 99, 10 }, { 0, 99, 10 }, { -50, 50, 10 }, { -50, 50, 10 } };
    for (int i = 0; i < 5; ++i) {
        QSlider *s = slider(widget, i);
        ASSERT_NE(s, nullptr) << kSliders[i];
        EXPECT_EQ(s->minimum(), ranges[i].minimum);
        EXPECT_EQ(s->maximum(), ranges[i].maximum);
        EXPECT_EQ(s->pageStep(), ranges[i].page);
        EXPECT_EQ(s->tickInterval(), 10);
    }
    auto *recognition = widget.findChild<QTabWidget *>(QStringLiteral("tabWidgetErkennung"));
    auto *legend = widget.findChild<QTabWidget *>(QStringLiteral("tabWidgetLegende"));
    ASSERT_TRUE(recognition && legend);
    EXPECT_EQ(recognition->currentIndex(), 0);
    EXPECT_EQ(legend->count(), 5);
    EXPECT_EQ(legend->tabText(legend->currentIndex()), QStringLiteral("Zoom"));

    widget.showGestureMessage(QStringLiteral("Zoom"));
    EXPECT_EQ(widget.findChild<QLabel *>(QStringLiteral("labelGestureValue"))->text(), QStringLiteral("Zoom"));
    // Fewer values than eleven fill what they have; huge values stop at the
    // ends of the int range.
    widget.showDataMessage({ 1e300, -2.5 });
    EXPECT_EQ(widget.findChild<QLabel *>(QStringLiteral("labelShoulderHipDstValue"))->text(),
              QString::number(std::numeric_limits<int>::max()));
    EXPECT_EQ(widget.findChild<QLabel *>(QStringLiteral("labelRelHandDstValue"))->text(), QStringLiteral("-2"));
    EXPECT_EQ(widget.findChild<QLabel *>(QStringLiteral("labelHeadValueX"))->text(), QStringLiteral("0"));

    widget.disableGestureTabs();
    EXPECT_FALSE(recognition->isEnabled() || legend->isEnabled());
    widget.enableGestureTabs();
    EXPECT_TRUE(recognition->isEnabled() && legend->isEnabled());

    widget.showWiiHelp();
    widget.showWiiHelp();
    auto *scene = widget.findChild<QLabel *>(QStringLiteral("widgetScene"));
    ASSERT_NE(scene, nullptr);
    QStringList lines;
    for (QLabel *l : scene->findChildren<QLabel *>())
        lines << l->text();
    EXPECT_EQ(lines, (QStringList{ QStringLiteral("Bewegen des Objektes: Kreuztasten"),
                                   QStringLiteral("Beschleunigte Bewegung: Gedrückte Taste B"),
                                   QStringLiteral("Rotation Start: Taste 1 drücken und 2 Sek warten"),
                                   QStringLiteral("Rotation Stop: Erneutes Drücken Taste 1"),
                                   QStringLiteral("Rotation Reset: Taste 2") }));
    EXPECT_EQ(widget.findChild<QGroupBox *>(QStringLiteral("groupBoxScene"))->title(), QStringLiteral("Wii Bedienung"));
}
