#pragma once
// A slider with a numeric edit field beside it. The slider works on
// integers: a value x sits at slider position int(x * scale). Dragging the
// handle snaps to the single-step grid; the edit field shows the value with
// the configured number of decimals and takes typed values within range.

#include <QString>
#include <QWidget>

class zNumSliderPrivate;

class zNumSlider : public QWidget
{
    Q_OBJECT

public:
    explicit zNumSlider(QWidget *parent = nullptr);
    ~zNumSlider() override;

    double value() const;
    double minimum() const;
    double maximum() const;
    // Range, steps and decimals of the value; the slider and the edit
    // field's validator follow.
    void setRange(double minimum, double maximum);
    void setSingleStep(double step);
    double singleStep() const;
    void setPageStep(double step);
    double pageStep() const;
    void setDecimals(int decimals);
    int decimals() const;
    // Slider units per value unit.
    void setScale(int scale);
    int scale() const;

public slots:
    void setValue(double value);

signals:
    void valueChanged(double value);
    void valueChanged(const QString &text);

private slots:
    void sliderValueChanged(int position);
    void sliderActionTriggered(int action);
    void editEditingFinished();

private:
    zNumSliderPrivate *d;
    friend class zNumSliderPrivate;
};
