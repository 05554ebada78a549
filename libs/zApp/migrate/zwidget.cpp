#include "zApp/migrate/zwidget.h"

#include <QResizeEvent>

zWidget::zWidget(QWidget *parent) : QAbstractScrollArea(parent)
{
    setViewport(new QWidget);
    inner = new QWidget(viewport());
    inner->setContextMenuPolicy(Qt::PreventContextMenu);
    // Mouse events the window does not take stay with the window instead of
    // reaching the scroll area.
    inner->setAttribute(Qt::WA_NoMousePropagation);
}

zWidget::~zWidget() = default;

bool zWidget::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Resize)
        inner->resize(static_cast<QResizeEvent *>(event)->size());
    // The viewport handles every event as the plain widget it is.
    return false;
}

void zWidget::scrollContentsBy(int, int) {}
