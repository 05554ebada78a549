#pragma once
// A counted font value of the window framework.

#include "zApp/migrate/zrefableobj.h"

#include <QFont>

class zFont : public zRefableObj
{
public:
    explicit zFont(const QFont &font) : qfont(font) {}
    ~zFont() override;

    QFont qFont() const { return qfont; }

private:
    QFont qfont;
};
