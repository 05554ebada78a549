#pragma once

#include "TavoCore/qt/reference.h"
#include "zApp/migrate/zdisplay.h"

#include <QPainter>
#include <QPixmap>
#include <QPointer>

class QStyle;
class QWidget;

class zDisplayPrivate : public PPrivateData<zDisplay>
{
public:
    zDisplayPrivate() : PPrivateData(nullptr) {}
    ~zDisplayPrivate() override;

    void setOwner(zDisplay *owner) { m_owner = owner; }
    bool painting() const { return painter.isActive(); }

    QPaintDevice *device = nullptr;
    QPainter painter;
    QPointer<QWidget> widget;
    QStyle *style = nullptr;
    QPixmap scratch;
    int lockCount = 0;
    QColor backColor = Qt::white;
    QColor textColor = Qt::black;
    QBrush *currentBrush = nullptr;
    zBrushStack brushes;
    QPen *currentPen = nullptr;
    zPenStack pens;
    zFont *currentFont = nullptr;
    zFontStack fonts;
    zPoint origin;
    int opaque = 1;
    // Odd-even, the device-context default.
    int fillRule = 0;
    zPoint position;
    int kind = zDisplay::KindPlain;
};

class zWinDisplayPrivate : public zDisplayPrivate
{
public:
    zWindow *window = nullptr;
};
