#pragma once
// The scroll area that hosts a window's drawing when the window has scroll
// bars; forms use it for every plain "QWidget". The window draws on the inner
// widget, which always covers the viewport: scrolling moves the window's
// scroll origin through scroll messages, never the inner widget.

#include <QAbstractScrollArea>

class zWidget : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit zWidget(QWidget *parent = nullptr);
    ~zWidget() override;

    // The widget the window draws on.
    QWidget *innerWidget() const { return inner; }

protected:
    bool viewportEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    QWidget *inner;
};
