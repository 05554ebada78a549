#include "zApp/migrate/zchildwin.h"

#include "zApp/migrate/zstyle.h"

zChildWin::zChildWin(QObject *parent, zSizer *sizer, unsigned style, const int &id) : zWindow(parent, sizer, style)
{
    setClassBit(ClassChildWin);
    if (!(style & zStyle::WS_POPUP))
        addStyle(zStyle::WS_CHILD);
    setId(id);
}

zChildWin::zChildWin(QObject *parent) : zWindow(parent)
{
    setClassBit(ClassChildWin);
    addStyle(zStyle::WS_CHILD);
    setId(0);
}

zChildWin::~zChildWin() = default;
