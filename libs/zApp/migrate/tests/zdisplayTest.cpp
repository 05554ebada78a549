#include "zApp/migrate/zcontrol.h"
#include "zApp/migrate/zdisplay.h"
#include "zApp/migrate/zsizer.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Draws through its window display in the paint message.
class DrawingWindow : public zControl
{
public:
    DrawingWindow() : zControl(nullptr, new zSizer(0, 0, 40, 30), 0, QString(), 1) {}

    int onDraw(zEvent *) override
    {
        zDisplay *d = getDisplay();
        lockCountInDraw = d->lockCount();
        painterOnWidget = d->painter()->device() == widget();
        QBrush red(Qt::red);
        d->fillRect(zRect(5, 5, 15, 10), &red);
        // A line along y = 20 that stops short of its end point.
        d->pushPen(new QPen(Qt::blue, 1));
        d->moveTo(0, 20);
        d->lineTo(10, 20);
        delete d->popPen();
        return 1;
    }

    int lockCountInDraw = 0;
    bool painterOnWidget = false;
};

} // namespace

TEST(zDisplay, PaintMessageDrawsOnTheWidget)
{
    DrawingWindow w;
    QWidget *widget = new QWidget;
    widget->setAttribute(Qt::WA_OpaquePaintEvent);
    w.attachWidget(widget);
    // Without a display the paint message reaches only the default handler.
    widget->grab();
    EXPECT_EQ(w.lockCountInDraw, 0);

    w.getDisplay();
    const QImage img = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(w.lockCountInDraw, 1);
    EXPECT_TRUE(w.painterOnWidget);
    EXPECT_EQ(QColor(img.pixel(5, 5)), QColor(Qt::red));
    EXPECT_EQ(QColor(img.pixel(14, 9)), QColor(Qt::red));
    EXPECT_NE(QColor(img.pixel(15, 10)), QColor(Qt::red)); // right and bottom are exclusive
    EXPECT_EQ(QColor(img.pixel(0, 20)), QColor(Qt::blue));
    EXPECT_NE(QColor(img.pixel(10, 20)), QColor(Qt::blue));
    EXPECT_EQ(w.getDisplay()->lockCount(), 0);
}

TEST(zDisplay, LockNestsAndStateDefaults)
{
    DrawingWindow w;
    w.attachWidget(new QWidget);
    zDisplay *d = w.getDisplay();
    EXPECT_EQ(d->backColor(), QColor(Qt::white));
    EXPECT_EQ(d->textColor(), QColor(Qt::black));
    EXPECT_EQ(d->kind(), zDisplay::KindWindow);
    d->lock();
    d->lock();
    // Outside a paint event the display paints on its stand-by pixmap, so
    // measuring still works.
    EXPECT_TRUE(d->painter()->isActive());
    EXPECT_GT(d->getTextExtent(QStringLiteral("Wg")).height, 0);
    d->unlock();
    EXPECT_TRUE(d->painter()->isActive());
    d->unlock();
    EXPECT_FALSE(d->painter()->isActive());
    d->unlock();
    EXPECT_EQ(d->lockCount(), 0);

    // The popped display is not deleted by popDisplay; the window's stack
    // keeps ownership of what is left on it.
    EXPECT_EQ(w.popDisplay(false), nullptr);
    delete d;
}
