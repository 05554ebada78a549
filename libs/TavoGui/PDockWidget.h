#pragma once
// The framework's dock window.

#include <QDockWidget>

class PDockWidget : public QDockWidget
{
    Q_OBJECT
    Q_CLASSINFO("FactoryType", "normal")

public:
    Q_INVOKABLE PDockWidget(QWidget *parent, Qt::WindowFlags f);
    Q_INVOKABLE explicit PDockWidget(QWidget *parent);
    Q_INVOKABLE PDockWidget();
    ~PDockWidget() override;
};
