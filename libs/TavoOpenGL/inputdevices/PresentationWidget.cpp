#include "TavoOpenGL/inputdevices/PresentationWidget.h"

#include "TavoOpenGL/inputdevices/PInputDevices.h"

#include "TavoCore/qt/PConfigService.h"
#include "TavoCore/qt/PConfigValImpl.h"
#include "TavoCore/translate/ptranslate.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QSpacerItem>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>
#include <limits>

namespace {

// Form texts go through Qt's translation in the form's context.
QString formText(const char *text)
{
    return QCoreApplication::translate("mainWidgetPresentation", text);
}

QString npoText(const char *text)
{
    return translateText(QString::fromUtf8(text), QStringLiteral("npordoscope"));
}

QLabel *label(const char *objectName, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    if (objectName)
        l->setObjectName(QLatin1String(objectName));
    return l;
}

QFrame *line(QWidget *parent)
{
    auto *f = new QFrame(parent);
    f->setFrameShape(QFrame::HLine);
    f->setFrameShadow(QFrame::Sunken);
    return f;
}

const char *const kMouseLegend[] = {
    "Maussteuerung:",
    "1. Rechte Hand auf die rechte Hosentasche legen",
    "2. Zum Aktivieren der Maussteuerung den linken\n    Arm nach vorne ausstrecken",
    "3. Der ausgestreckte linke Arm steuert die Maus\n    am Bildschirm",
    "4. Ein Mausklick wird erzeugt, indem der linke Arm\n    mehr als eine Sekunde seine Position beibehält",
    "5. Die Maussteuerung wird deaktiviert, indem der\n    linke Arm zur linken Hosentasche geführt wird",
};
const char *const kTurnLegend[] = {
    "Drehung von Objekten:",
    "1. Linke Hand auf die linke Hosentasche legen",
    "2. Zum Aktivieren der Geste den rechten Arm\n    ausstrecken",
    "3. Der ausgestreckte rechte Arm steuert die\n    Drehung des Objektes",
    "4. Mittels einer Ruderbewegung wird das Objekt\n    immer weiter gedreht",
    "5. Die Geste wird deaktiviert, indem die rechte\n    Hand zur rechten Hosentasche geführt wird",
};
const char *const kZoomLegend[] = {
    "Zoom:",
    "1. Beide Arme nach vorne ausstrecken",
    "2. Durch Verändern des Handabstandes wird\n    gezoomt",
    "3. Mittels einer Ruderbewegung wird immer weiter\n    zum Objekt gezoomt",
    "4. Durch Absenken beider Arme wird die Geste\n    deaktiviert",
};
const char *const kMoveLegend[] = {
    "Verschieben von Objekten:",
    "1. Beide Arme nach vorne ausstrecken",
    "2. Paralleles Bewegen beider Arme verschiebt das\n    Objekt",
    "3. Durch Absenken beider Arme wird die Geste\n    deaktiviert",
};
const char *const kRotationLegend[] = {
    "Rotation von Objekten:",
    "1. Beide Arme nach vorne ausstrecken",
    "2. Bewegungen wie beim Steuern eines Lenkrades\n    steuern die Rotation des Objektes",
    "3. Durch Absenken beider Arme wird die Geste\n    deaktiviert",
};
const char *const kWiiHelp[] = {
    "Bewegen des Objektes: Kreuztasten",
    "Beschleunigte Bewegung: Gedrückte Taste B",
    "Rotation Start: Taste 1 drücken und 2 Sek warten",
    "Rotation Stop: Erneutes Drücken Taste 1",
    "Rotation Reset: Taste 2",
};

// The labels of the eleven tracking values, in the order of a data message.
const char *const kDataLabels[11] = {
    "labelShoulderHipDstValue", "labelRelHandDstValue", "labelHeadValueX",      "labelHeadValueY",
    "labelHeadValueZ",          "labelLeftHandValueX",  "labelLeftHandValueY",  "labelLeftHandValueZ",
    "labelRightHandValueX",     "labelRightHandValueY", "labelRightHandValueZ",
};

enum { ArmLength, Sensitivity, Movement, Parallax, Base };

} // namespace

struct PresentationWidget::Setting {
    const char *slider;
    const char *label;
    const char *labelText;
    const char *toolTip;
    int minimum;
    int maximum;
    int preset;
    const char *block;
    const char *key;
    const char *defaultText;
    void (PresentationWidget::*signal)(int);
    void (PresentationWidget::*slot)(int);
};

const PresentationWidget::Setting PresentationWidget::kSettings[5] = {
    { "sliderArmLength", "labelLength", "Armstreckung:", "Armstreckung, bei der Gesten erkannt werden", 0, 99, 51,
      "SettingsKinect", "kinectArmLength", "50", &PresentationWidget::cfgValueArmLength,
      &PresentationWidget::on_sliderArmLength_valueChanged },
    { "sliderSensitivity", "labelSensivity", "Empfindlichkeit:",
      "Ermöglicht die Robusheit der Gestenerkennung bei unterschiedlichen Beleuchtungsverhältnissen", 0, 99, 51,
      "SettingsKinect", "kinectSensitivity", "50", &PresentationWidget::cfgValueSensitivity,
      &PresentationWidget::on_sliderSensitivity_valueChanged },
    { "sliderMovement", "labelMovement", "Geschwindigkeit:", "Geschwindigkeit des Objektes bei erkannter Geste", 0, 99,
      51, "SettingsKinect", "kinectMovement", "50", &PresentationWidget::cfgValueMovement,
      &PresentationWidget::on_sliderMovement_valueChanged },
    { "sliderParallax", "label_11", "Parallaxe:", "Änderung der stereoskopischen Tiefenwahrnehmung", -50, 50, 0,
      "Settings3DPane", "stereoscopyParallax", "0", &PresentationWidget::cfgValueParallax,
      &PresentationWidget::on_sliderParallax_valueChanged },
    { "sliderBase", "label_12", "Stereobasis:", "Änderung der Stärke des stereoskopischen Effektes", -50, 50, 0,
      "Settings3DPane", "stereoscopyBase", "0", &PresentationWidget::cfgValueBase,
      &PresentationWidget::on_sliderBase_valueChanged },
};

PresentationWidget::PresentationWidget(QWidget *parent)
    : QWidget(parent)
{
    setupUi();
    m_config = PConfigHandler::getConfig(PConfigService::User, PString(QStringLiteral("tavoopt")));
    if (!m_config)
        return;
    for (int i = 0; i < 5; ++i) {
        const Setting &s = kSettings[i];
        const int value =
            m_config->value(QLatin1String(s.key), QLatin1String(s.block), QLatin1String(s.defaultText))->toInt();
        // The slider shows the value clamped to its range and reports that
        // through its own change signal; the change slot then gets the value
        // as stored.
        connect(this, s.signal, m_sliders[i], &QSlider::setValue);
        connect(this, s.signal, this, s.slot);
        emit(this->*s.signal)(value);
    }
}

PresentationWidget::~PresentationWidget()
{
    if (PInputDevicesGlobal *hub = PInputDevicesGlobal::existing())
        hub->presentationGone(this);
}

QSlider *PresentationWidget::slider(int setting) const
{
    return m_sliders[setting];
}

void PresentationWidget::setupUi()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("mainWidgetPresentation"));
    resize(727, 395);
    setWindowTitle(formText("Form"));

    for (int i = 0; i < 5; ++i) {
        const Setting &s = kSettings[i];
        auto *slider = new QSlider(Qt::Horizontal, this);
        slider->setObjectName(QLatin1String(s.slider));
        slider->setRange(s.minimum, s.maximum);
        slider->setSingleStep(1);
        slider->setPageStep(10);
        slider->setTickPosition(QSlider::TicksAbove);
        slider->setTickInterval(10);
        slider->setValue(s.preset);
        slider->setToolTip(formText(s.toolTip));
        m_sliders[i] = slider;
    }

    auto *top = new QVBoxLayout(this);
    auto *saveRow = new QHBoxLayout;
    m_saveButton = new QToolButton(this);
    m_saveButton->setObjectName(QStringLiteral("toolButtonSave"));
    m_saveButton->setText(QStringLiteral("..."));
    QIcon icon(QStringLiteral(":/bitmaps/saveButton.png"));
    if (icon.availableSizes().isEmpty())
        icon = style()->standardIcon(QStyle::SP_DialogSaveButton);
    m_saveButton->setIcon(icon);
    saveRow->addWidget(m_saveButton);
    saveRow->addStretch();
    top->addLayout(saveRow);
    top->addStretch();

    auto *bottom = new QHBoxLayout;
    top->addLayout(bottom);

    auto *stereo = new QGroupBox(formText("Stereoskopie"), this);
    stereo->setObjectName(QStringLiteral("groupBoxStereoskopie"));
    stereo->setMaximumWidth(300);
    auto *stereoLayout = new QVBoxLayout(stereo);
    auto *stereoBox = new QWidget(stereo);
    stereoBox->setObjectName(QStringLiteral("widgetBoxStereo"));
    stereoLayout->addWidget(stereoBox);
    auto *boxLayout = new QVBoxLayout(stereoBox);
    for (int i : { Parallax, Base }) {
        boxLayout->addWidget(label(kSettings[i].label, formText(kSettings[i].labelText), stereoBox));
        m_sliders[i]->setParent(stereoBox);
        boxLayout->addWidget(m_sliders[i]);
    }
    boxLayout->addStretch();
    bottom->addWidget(stereo);

    auto *kinect = new QGroupBox(formText("Kinect"), this);
    kinect->setObjectName(QStringLiteral("groupBoxKinectWii"));
    auto *kinectLayout = new QHBoxLayout(kinect);
    bottom->addWidget(kinect);

    m_tabRecognition = new QTabWidget(kinect);
    m_tabRecognition->setObjectName(QStringLiteral("tabWidgetErkennung"));
    m_tabRecognition->setMaximumWidth(300);
    m_tabRecognition->addTab(buildSettingsPage(), formText("Einstellungen"));
    m_tabRecognition->addTab(buildDataPage(), formText("Datenanzeige"));
    m_tabRecognition->setCurrentIndex(0);
    kinectLayout->addWidget(m_tabRecognition);

    m_tabLegend = new QTabWidget(kinect);
    m_tabLegend->setObjectName(QStringLiteral("tabWidgetLegende"));
    m_tabLegend->setMaximumWidth(300);
    m_tabLegend->addTab(buildLegendPage("tabWidgetLegendePage1", kMouseLegend, 6), formText("Maus"));
    m_tabLegend->addTab(buildLegendPage("tab", kTurnLegend, 6), formText("Drehung"));
    m_tabLegend->addTab(buildLegendPage("tab_2", kZoomLegend, 5), formText("Zoom"));
    m_tabLegend->addTab(buildLegendPage("tab_3", kMoveLegend, 4), formText("Verschieben"));
    m_tabLegend->addTab(buildLegendPage("tab_4", kRotationLegend, 4), formText("Rotation"));
    m_tabLegend->setCurrentIndex(2);
    kinectLayout->addWidget(m_tabLegend);

    m_groupScene = new QGroupBox(formText("Szene"), kinect);
    m_groupScene->setObjectName(QStringLiteral("groupBoxScene"));
    auto *sceneLayout = new QVBoxLayout(m_groupScene);
    m_scene = new QLabel(m_groupScene);
    m_scene->setObjectName(QStringLiteral("widgetScene"));
    m_scene->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sceneLayout->addWidget(m_scene);
    kinectLayout->addWidget(m_groupScene);

    QMetaObject::connectSlotsByName(this);
}

QWidget *PresentationWidget::buildSettingsPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tabWidgetErkennungPage1"));
    auto *pageLayout = new QVBoxLayout(page);
    auto *settings = new QWidget(page);
    settings->setObjectName(QStringLiteral("widgetSettings"));
    pageLayout->addWidget(settings);
    auto *layout = new QVBoxLayout(settings);
    for (int i : { ArmLength, Sensitivity, Movement }) {
        layout->addWidget(label(kSettings[i].label, formText(kSettings[i].labelText), settings));
        m_sliders[i]->setParent(settings);
        layout->addWidget(m_sliders[i]);
        layout->addSpacing(4);
    }
    layout->addStretch();
    return page;
}

QWidget *PresentationWidget::buildDataPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tab_5"));
    auto *layout = new QVBoxLayout(page);

    auto row = [&](const char *name, const char *text, const char *valueName, const QString &value) {
        auto *r = new QHBoxLayout;
        r->addWidget(label(name, formText(text), page));
        QLabel *v = label(valueName, value, page);
        r->addWidget(v);
        layout->addLayout(r);
        return v;
    };
    m_gestureValue = row("labelGesture_4", "Aktuelle Geste:", "labelGestureValue", QString());
    layout->addWidget(line(page));
    m_dataValues[0] = row("labelShoulderHipDst", "Distanz Schulter-Hüfte:", kDataLabels[0], QStringLiteral("0"));
    layout->addWidget(line(page));
    m_dataValues[1] = row("labelRelHandDst", "Distanz Hände:", kDataLabels[1], QStringLiteral("0"));
    layout->addWidget(line(page));

    auto *boxes = new QHBoxLayout;
    layout->addLayout(boxes);
    const struct {
        const char *name;
        const char *title;
    } groups[3] = { { "groupBoxHead", "Kopf" }, { "groupBoxLeftHand", "Linke Hand" },
                    { "groupBoxRightHand", "Rechte Hand" } };
    QFont small = font();
    small.setPointSize(7);
    for (int g = 0; g < 3; ++g) {
        auto *box = new QGroupBox(formText(groups[g].title), page);
        box->setObjectName(QLatin1String(groups[g].name));
        box->setFont(small);
        auto *grid = new QGridLayout(box);
        const char *const axes[3] = { "x:", "y:", "z:" };
        for (int a = 0; a < 3; ++a) {
            const int index = 2 + 3 * g + a;
            grid->addWidget(label(nullptr, formText(axes[a]), box), a, 0);
            m_dataValues[index] = label(kDataLabels[index], QStringLiteral("0"), box);
            grid->addWidget(m_dataValues[index], a, 1);
        }
        boxes->addWidget(box);
    }
    layout->addStretch();
    return page;
}

QWidget *PresentationWidget::buildLegendPage(const char *objectName, const char *const *texts, int count)
{
    auto *page = new QWidget;
    page->setObjectName(QLatin1String(objectName));
    auto *layout = new QVBoxLayout(page);
    QFont heading(QStringLiteral("MS Shell Dlg 2"), 8, QFont::Bold);
    heading.setUnderline(true);
    for (int i = 0; i < count; ++i) {
        QLabel *l = label(nullptr, formText(texts[i]), page);
        if (i == 0)
            l->setFont(heading);
        layout->addWidget(l);
    }
    layout->addStretch();
    return page;
}

// ----------------------------------------------------------------- slots

void PresentationWidget::on_toolButtonSave_clicked()
{
    if (!m_config)
        return;
    for (int i = 0; i < 5; ++i) {
        const Setting &s = kSettings[i];
        m_config->value(QLatin1String(s.key), QLatin1String(s.block), QLatin1String(s.defaultText))
            ->setInt(m_sliders[i]->value());
    }
}

void PresentationWidget::on_sliderArmLength_valueChanged(int value)
{
    if (PInputDevicesGlobal *hub = PInputDevicesGlobal::existing())
        hub->setSensorParameter(0, value);
}

void PresentationWidget::on_sliderSensitivity_valueChanged(int value)
{
    if (PInputDevicesGlobal *hub = PInputDevicesGlobal::existing())
        hub->setSensorParameter(1, value);
}

void PresentationWidget::on_sliderMovement_valueChanged(int value)
{
    if (PInputDevicesGlobal *hub = PInputDevicesGlobal::existing())
        hub->setSensorParameter(2, value);
}

void PresentationWidget::on_sliderParallax_valueChanged(int value)
{
    PInputDevicesGlobal::instance()->on_InputStereoscopicParallaxChanged(value);
}

void PresentationWidget::on_sliderParallax_sliderMoved(int value)
{
    PInputDevicesGlobal::instance()->on_InputStereoscopicParallaxChanged(value);
}

void PresentationWidget::on_sliderBase_valueChanged(int value)
{
    PInputDevicesGlobal::instance()->on_InputStereoscopicBaseChanged(value);
}

void PresentationWidget::showGestureMessage(const QString &text)
{
    m_gestureValue->setText(text);
}

void PresentationWidget::showDataMessage(const QVector<double> &values)
{
    const int n = std::min<int>(values.size(), 11);
    for (int i = 0; i < n; ++i) {
        // Truncated toward zero; values beyond the int range stop at its ends.
        const double v = values.at(i);
        int shown = 0;
        if (v >= double(std::numeric_limits<int>::max()))
            shown = std::numeric_limits<int>::max();
        else if (v <= double(std::numeric_limits<int>::min()))
            shown = std::numeric_limits<int>::min();
        else if (!std::isnan(v))
            shown = int(v);
        m_dataValues[i]->setText(QStringLiteral("%1").arg(shown));
    }
}

// ------------------------------------------------------- sensor operations

void PresentationWidget::showKinectScene(WId sceneWindow)
{
    m_groupScene->setTitle(npoText("Kinect Bedienung"));
    if (m_wiiHelp)
        m_wiiHelp->hide();
    delete m_sceneContainer;
    m_sceneContainer = nullptr;
    QWindow *window = QWindow::fromWinId(sceneWindow);
    if (!window)
        return;
    m_sceneContainer = QWidget::createWindowContainer(window, m_scene);
    m_sceneContainer->setObjectName(QStringLiteral("sceneContainer"));
    if (!m_scene->layout())
        new QVBoxLayout(m_scene);
    m_scene->layout()->addWidget(m_sceneContainer);
}

void PresentationWidget::enableGestureTabs()
{
    m_tabRecognition->setEnabled(true);
    m_tabLegend->setEnabled(true);
}

void PresentationWidget::disableGestureTabs()
{
    m_tabRecognition->setEnabled(false);
    m_tabLegend->setEnabled(false);
}

void PresentationWidget::showWiiHelp()
{
    if (!m_wiiHelp) {
        m_wiiHelp = new QWidget(m_scene);
        m_wiiHelp->setObjectName(QStringLiteral("wiiHelp"));
        auto *column = new QVBoxLayout(m_wiiHelp);
        for (const char *text : kWiiHelp)
            column->addWidget(label(nullptr, npoText(text), m_wiiHelp));
        column->addItem(new QSpacerItem(0, 100));
        if (!m_scene->layout())
            new QVBoxLayout(m_scene);
        m_scene->layout()->addWidget(m_wiiHelp);
    }
    delete m_sceneContainer;
    m_sceneContainer = nullptr;
    m_wiiHelp->show();
    m_groupScene->setTitle(npoText("Wii Bedienung"));
}
