#include "TavoGui/PDockWidget.h"

PDockWidget::PDockWidget(QWidget *parent, Qt::WindowFlags f)
    : QDockWidget(parent, f)
{
}

PDockWidget::PDockWidget(QWidget *parent)
    : PDockWidget(parent, Qt::WindowFlags())
{
}

PDockWidget::PDockWidget()
    : PDockWidget(nullptr, Qt::WindowFlags())
{
}

PDockWidget::~PDockWidget() = default;
