#pragma once
// The panel that goes with presenting a model through a Kinect camera or a
// Wii remote: the two stereoscopy values of the 3D panes and the three
// gesture-recognition parameters of the Kinect, saved in the user
// configuration "tavoopt"; the recognised gesture and the body-tracking
// values; a legend of the gestures; and the sensor's live scene (Kinect) or
// a help page for the Wii remote's buttons.
//
// The input-devices hub creates the widget, puts it into its dock and drives
// it; the sliders act at once (sensor or 3D pane), the save button stores
// them.

#include "TavoCore/qt/reference.h"

#include <QVector>
#include <QWidget>

class PConfig;
class QGroupBox;
class QLabel;
class QSlider;
class QTabWidget;
class QToolButton;

class PresentationWidget : public QWidget
{
    Q_OBJECT

public:
    explicit PresentationWidget(QWidget *parent = nullptr);
    ~PresentationWidget() override;

    // Embeds the sensor library's scene window.
    void showKinectScene(WId sceneWindow);
    void enableGestureTabs();
    void disableGestureTabs();
    void showWiiHelp();

signals:
    void cfgValueArmLength(int value);
    void cfgValueSensitivity(int value);
    void cfgValueMovement(int value);
    void cfgValueParallax(int value);
    void cfgValueBase(int value);

public slots:
    void on_toolButtonSave_clicked();
    void on_sliderArmLength_valueChanged(int value);
    void on_sliderSensitivity_valueChanged(int value);
    void on_sliderMovement_valueChanged(int value);
    void on_sliderParallax_valueChanged(int value);
    void on_sliderParallax_sliderMoved(int value);
    void on_sliderBase_valueChanged(int value);
    void showGestureMessage(const QString &text);
    void showDataMessage(const QVector<double> &values);

private:
    struct Setting;
    static const Setting kSettings[5];

    void setupUi();
    QWidget *buildSettingsPage();
    QWidget *buildDataPage();
    QWidget *buildLegendPage(const char *objectName, const char *const *texts, int count);
    QSlider *slider(int setting) const;

    PRefPtr<PConfig> m_config;
    QToolButton *m_saveButton = nullptr;
    QSlider *m_sliders[5] = {};
    QTabWidget *m_tabRecognition = nullptr;
    QTabWidget *m_tabLegend = nullptr;
    QGroupBox *m_groupScene = nullptr;
    QLabel *m_scene = nullptr;
    QWidget *m_sceneContainer = nullptr;
    QWidget *m_wiiHelp = nullptr;
    QLabel *m_gestureValue = nullptr;
    QLabel *m_dataValues[11] = {};
};
