#include "zApp/migrate/znumslider.h"

#include "TavoCore/qt/reference.h"

#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QSlider>

#include <cmath>

class zNumSliderPrivate : public PPrivateData<zNumSlider>
{
public:
    explicit zNumSliderPrivate(zNumSlider *owner) : PPrivateData(owner) {}

    QString valueText() const { return QString::number(double(slider->value()) / scale, 'f', decimals); }
    void refreshEdit()
    {
        const QString text = valueText();
        if (edit->text() != text)
            edit->setText(text);
    }
    // Carries range, steps and decimals over to the slider and the
    // validator.
    void apply()
    {
        slider->setRange(int(minimum * scale), int(maximum * scale));
        slider->setSingleStep(int(singleStep * scale));
        slider->setPageStep(int(pageStep * scale));
        slider->setTickInterval(int((maximum - minimum) * scale) / 10);
        validator->setRange(minimum, maximum, decimals);
        refreshEdit();
    }

    QDoubleValidator *validator = nullptr;
    QSlider *slider = nullptr;
    QLineEdit *edit = nullptr;
    double minimum = 0.0;
    double maximum = 99.0;
    double singleStep = 1.0;
    double pageStep = 10.0;
    int decimals = 0;
    int scale = 1;
};

zNumSlider::zNumSlider(QWidget *parent) : QWidget(parent), d(new zNumSliderPrivate(this))
{
    d->slider = new QSlider(Qt::Horizontal);
    d->slider->setTickPosition(QSlider::TicksAbove);
    d->slider->setTickInterval(int((d->maximum - d->minimum) * d->scale) / 10);
    d->edit = new QLineEdit;
    d->validator = new QDoubleValidator(d->minimum, d->maximum, d->decimals, d->edit);
    // The edit shows numbers in the C format, so the validator reads that.
    d->validator->setLocale(QLocale::c());
    d->edit->setValidator(d->validator);

    QHBoxLayout *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(d->slider, 2);
    layout->addWidget(d->edit, 1);
    setLayout(layout);

    connect(d->slider, &QSlider::valueChanged, this, &zNumSlider::sliderValueChanged);
    connect(d->slider, &QSlider::actionTriggered, this, &zNumSlider::sliderActionTriggered);
    connect(d->edit, &QLineEdit::editingFinished, this, &zNumSlider::editEditingFinished);
    d->refreshEdit();
}

zNumSlider::~zNumSlider()
{
    delete d;
}

double zNumSlider::value() const
{
    return double(d->slider->value()) / d->scale;
}

double zNumSlider::minimum() const
{
    return d->minimum;
}

double zNumSlider::maximum() const
{
    return d->maximum;
}

void zNumSlider::setRange(double minimum, double maximum)
{
    d->minimum = minimum;
    d->maximum = qMax(minimum, maximum);
    d->apply();
}

void zNumSlider::setSingleStep(double step)
{
    d->singleStep = step;
    d->apply();
}

double zNumSlider::singleStep() const
{
    return d->singleStep;
}

void zNumSlider::setPageStep(double step)
{
    d->pageStep = step;
    d->apply();
}

double zNumSlider::pageStep() const
{
    return d->pageStep;
}

void zNumSlider::setDecimals(int decimals)
{
    d->decimals = qMax(0, decimals);
    d->apply();
}

int zNumSlider::decimals() const
{
    return d->decimals;
}

void zNumSlider::setScale(int scale)
{
    if (scale < 1 || scale == d->scale)
        return;
    // The value stays; only its slider units change.
    const double current = value();
    d->scale = scale;
    const QSignalBlocker block(d->slider);
    d->apply();
    d->slider->setValue(int(scale * current));
    d->refreshEdit();
}

int zNumSlider::scale() const
{
    return d->scale;
}

void zNumSlider::setValue(double value)
{
    d->slider->setValue(int(d->scale * value));
    d->refreshEdit();
}

void zNumSlider::sliderValueChanged(int position)
{
    d->refreshEdit();
    emit valueChanged(double(position) / d->scale);
}

void zNumSlider::sliderActionTriggered(int action)
{
    if (action != QAbstractSlider::SliderMove && action != QAbstractSlider::SliderNoAction)
        return;
    int value = d->slider->value();
    const int position = d->slider->sliderPosition();
    if (value == position)
        return;
    if (d->singleStep < 0 || std::isnan(d->singleStep))
        return;
    const int step = int(d->scale * d->singleStep);
    if (step < 2)
        return;
    // Snap the drag position to the step grid around the value, halves
    // rounding away from zero.
    const int delta = position - value;
    const double half = delta <= 0 ? -0.5 : 0.5;
    value += step * int(double(delta) / step + half);
    if (value != position)
        d->slider->setSliderPosition(value);
}

void zNumSlider::editEditingFinished()
{
    QString text = d->edit->text();
    int pos = 0;
    if (d->validator->validate(text, pos) != QValidator::Acceptable)
        return;
    const int position = int(d->scale * d->validator->locale().toDouble(text));
    if (position != d->slider->value())
        d->slider->setValue(position);
}
