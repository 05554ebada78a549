#pragma once
// A window that lives inside another window.

#include "zApp/migrate/zwindow.h"

class zChildWin : public zWindow
{
    Q_OBJECT

public:
    // WS_CHILD is added unless the style asks for a popup.
    zChildWin(QObject *parent, zSizer *sizer, unsigned style, const int &id);
    // With a sizer of its own; always WS_CHILD.
    explicit zChildWin(QObject *parent);
    ~zChildWin() override;
};
