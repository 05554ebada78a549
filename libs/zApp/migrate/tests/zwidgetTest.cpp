#include "zApp/migrate/znumslider.h"
#include "zApp/migrate/zplaintextedit.h"
#include "zApp/migrate/zsizer.h"
#include "zApp/migrate/zstyle.h"
#include "zApp/migrate/zwidget.h"
#include "zApp/migrate/zwindow.h"
#include "zApp/migrate/zwindow_p.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace zStyle;

namespace {

// Keeps every record the signal bridge hands to the window.
class BridgeWindow : public zWindow
{
public:
    explicit BridgeWindow(unsigned style = 0, int id = 21) : zWindow(nullptr, new zSizer, style, id) {}

    int dispatchEvent(zEvent *e) override
    {
        messages.append(e->message);
        codes.append(e->message == zEvent::WM_COMMAND ? e->notifyCode() : e->wParam);
        ids.append(e->commandId());
        return zWindow::dispatchEvent(e);
    }
    void clear()
    {
        messages.clear();
        codes.clear();
        ids.clear();
    }

    QList<int> messages;
    QList<int> codes;
    QList<int> ids;
};

void pressKey(QWidget *w, int key, Qt::KeyboardModifiers mods, const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
}

} // namespace

TEST(zSignalBridge, ListViewClicksAndSelection)
{
    BridgeWindow w(LBS_SORT);
    QListView *view = new QListView;
    w.attachWidget(view);
    // Sorted lists get a sorting proxy over an empty one-column model.
    auto *proxy = qobject_cast<QSortFilterProxyModel *>(view->model());
    ASSERT_NE(proxy, nullptr);
    auto *source = qobject_cast<QStandardItemModel *>(proxy->sourceModel());
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->columnCount(), 1);
    for (const char *t : {"pear", "apple", "fig"})
        source->appendRow(new QStandardItem(QString::fromLatin1(t)));
    EXPECT_EQ(proxy->index(0, 0).data().toString(), QStringLiteral("apple"));

    view->resize(200, 200);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    const QPoint row = view->visualRect(proxy->index(1, 0)).center();
    w.clear();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, row);
    EXPECT_TRUE(w.messages.contains(zEvent::WM_COMMAND));
    EXPECT_TRUE(w.codes.contains(zEvent::NotifyClicked));
    EXPECT_TRUE(w.codes.contains(zEvent::NotifySelChange));
    EXPECT_TRUE(w.ids.contains(21));

    w.clear();
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, row);
    EXPECT_TRUE(w.codes.contains(zEvent::NotifyDblClick));

    // A program filling the list blocks the selection notifications.
    w.setProperty("zBlockSignals", true);
    w.clear();
    view->selectionModel()->select(proxy->index(2, 0), QItemSelectionModel::ClearAndSelect);
    EXPECT_FALSE(w.codes.contains(zEvent::NotifySelChange));
    w.setProperty("zBlockSignals", false);
    view->selectionModel()->select(proxy->index(0, 0), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(w.codes, QList<int>{zEvent::NotifySelChange});
}

TEST(zSignalBridge, ComboBoxAndEdits)
{
    BridgeWindow combo(CBS_SORT);
    QComboBox *box = new QComboBox;
    box->setEditable(true);
    combo.attachWidget(box);
    box->addItems({QStringLiteral("b"), QStringLiteral("a")});
    EXPECT_EQ(box->itemText(0), QStringLiteral("a")); // sorted model
    combo.clear();
    box->setCurrentIndex(box->currentIndex() == 0 ? 1 : 0);
    EXPECT_EQ(combo.codes.count(zEvent::NotifySelChange), 1);
    combo.clear();
    box->setEditText(QStringLiteral("zz"));
    EXPECT_EQ(combo.codes, QList<int>{zEvent::NotifyChange});

    // Lower case only: the validator converts and never rejects.
    BridgeWindow lower(ES_LOWERCASE);
    QLineEdit *edit = new QLineEdit;
    lower.attachWidget(edit);
    QTest::keyClicks(edit, QStringLiteral("AbC"));
    EXPECT_EQ(edit->text(), QStringLiteral("abc"));
    EXPECT_EQ(lower.codes.count(zEvent::NotifyChange), 3);

    BridgeWindow multi(ES_WANTRETURN | ES_AUTOHSCROLL);
    zPlainTextEdit *text = new zPlainTextEdit;
    multi.attachWidget(text);
    EXPECT_TRUE(text->property("ES_WANTRETURN").toBool());
    EXPECT_EQ(text->lineWrapMode(), QPlainTextEdit::NoWrap);
    text->setPlainText(QStringLiteral("x"));
    EXPECT_TRUE(multi.codes.contains(zEvent::NotifyChange));
}

TEST(zSignalBridge, ScrollAreaActionsBecomeScrollMessages)
{
    BridgeWindow w;
    zWidget *area = new zWidget;
    area->resize(120, 90);
    w.attachWidget(area);
    EXPECT_EQ(w.widget(), area->innerWidget());
    EXPECT_EQ(w.outerWidget(), area);
    EXPECT_EQ(w.windowPrivate()->scrollBar(1), area->verticalScrollBar());
    EXPECT_EQ(zWindow::findWindow(area), &w);
    EXPECT_EQ(zWindow::findWindow(area->innerWidget()), &w);

    struct Case {
        QScrollBar *bar;
        QAbstractSlider::SliderAction action;
        int message;
        int code;
    } cases[] = {
        {area->verticalScrollBar(), QAbstractSlider::SliderPageStepAdd, zEvent::WM_VSCROLL, 3},
        {area->verticalScrollBar(), QAbstractSlider::SliderSingleStepSub, zEvent::WM_VSCROLL, 0},
        {area->horizontalScrollBar(), QAbstractSlider::SliderSingleStepAdd, zEvent::WM_HSCROLL, 1},
        {area->horizontalScrollBar(), QAbstractSlider::SliderPageStepSub, zEvent::WM_HSCROLL, 2},
        {area->horizontalScrollBar(), QAbstractSlider::SliderToMinimum, zEvent::WM_HSCROLL, 6},
        {area->verticalScrollBar(), QAbstractSlider::SliderToMaximum, zEvent::WM_VSCROLL, 7},
    };
    for (const Case &c : cases) {
        c.bar->setRange(0, 100);
        w.clear();
        c.bar->triggerAction(c.action);
        ASSERT_EQ(w.messages.size(), 1) << c.action;
        EXPECT_EQ(w.messages.first(), c.message) << c.action;
        EXPECT_EQ(w.codes.first(), c.code) << c.action;
    }

    // Keys of the scroll area reach the window; its other events do not.
    w.clear();
    pressKey(area, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(area, &press);
    EXPECT_EQ(w.messages, QList<int>{zEvent::WM_KEYDOWN});

    // A scroll bar that is the window's own widget reports horizontal.
    BridgeWindow barWindow;
    QScrollBar *bar = new QScrollBar(Qt::Vertical);
    barWindow.attachWidget(bar);
    EXPECT_EQ(barWindow.windowPrivate()->scrollBar(2), bar);
}

TEST(zSignalBridge, DestroyingTheScrollAreaDeletesTheWindow)
{
    auto *w = new BridgeWindow;
    QPointer<zWindow> guard(w);
    zWidget *area = new zWidget;
    w->attachWidget(area);
    BridgeWindow other;
    other.attachWidget(new QWidget);
    delete area;
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(zWindow::findWindow(other.widget()), &other);

    // Replacing a scroll area puts the new widget at its place in the layout.
    QWidget host;
    QVBoxLayout *layout = new QVBoxLayout(&host);
    BridgeWindow replaced;
    zWidget *old = new zWidget(&host);
    layout->addWidget(old);
    replaced.attachWidget(old);
    QWidget *fresh = new QWidget(&host);
    replaced.attachWidget(fresh);
    EXPECT_EQ(layout->indexOf(fresh), 0);
    EXPECT_EQ(layout->count(), 1);
    EXPECT_EQ(replaced.outerWidget(), fresh);
}

TEST(zWidgets, ScrollAreaInnerFollowsTheViewport)
{
    zWidget area;
    area.resize(200, 150);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    QWidget *inner = area.innerWidget();
    EXPECT_EQ(inner->parentWidget(), area.viewport());
    EXPECT_EQ(inner->size(), area.viewport()->size());
    EXPECT_EQ(inner->contextMenuPolicy(), Qt::PreventContextMenu);
    EXPECT_TRUE(inner->testAttribute(Qt::WA_NoMousePropagation));

    area.resize(300, 260);
    QCoreApplication::processEvents();
    EXPECT_EQ(inner->size(), area.viewport()->size());

    area.verticalScrollBar()->setRange(0, 500);
    area.verticalScrollBar()->setValue(200);
    EXPECT_EQ(inner->pos(), QPoint(0, 0)); // scrolling is the window's business
}

TEST(zWidgets, NumSliderDefaultsAndEdit)
{
    zNumSlider slider;
    QSlider *bar = slider.findChild<QSlider *>();
    QLineEdit *edit = slider.findChild<QLineEdit *>();
    ASSERT_TRUE(bar && edit);
    EXPECT_EQ(edit->text(), QStringLiteral("0"));
    EXPECT_EQ(bar->tickInterval(), 9);
    EXPECT_EQ(bar->tickPosition(), QSlider::TicksAbove);

    QSignalSpy changed(&slider, qOverload<double>(&zNumSlider::valueChanged));
    slider.setValue(42.7);
    EXPECT_EQ(bar->value(), 42);
    EXPECT_EQ(edit->text(), QStringLiteral("42"));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_DOUBLE_EQ(changed.first().first().toDouble(), 42.0);

    // Only acceptable text moves the slider.
    for (const char *typed : {"150", "-1", "abc"}) {
        edit->setText(QString::fromLatin1(typed));
        emit edit->editingFinished();
        EXPECT_EQ(bar->value(), 42) << typed;
    }
    edit->setText(QStringLiteral("17"));
    emit edit->editingFinished();
    EXPECT_EQ(bar->value(), 17);
    EXPECT_DOUBLE_EQ(slider.value(), 17.0);

    slider.setScale(10);
    slider.setDecimals(1);
    slider.setRange(0, 10);
    slider.setValue(2.55);
    EXPECT_EQ(bar->value(), 25);
    EXPECT_EQ(edit->text(), QStringLiteral("2.5"));
}

TEST(zWidgets, NumSliderDragSnapsToSteps)
{
    struct Case {
        int scale;
        double step;
        int drag;
        int expected;
    } cases[] = {
        {10, 1.0, 23, 20},  // step 10 around 0
        {10, 1.0, 25, 30},  // halves away from zero
        {10, 1.0, 14, 10},
        {10, 0.1, 23, 23},  // step 1: below 2, no snapping
        {1, 1.0, 23, 23},   // the defaults never snap
        {10, -1.0, 23, 23}, // a negative step does not snap
    };
    for (const Case &c : cases) {
        zNumSlider slider;
        slider.setScale(c.scale);
        slider.setSingleStep(c.step);
        QSlider *bar = slider.findChild<QSlider *>();
        bar->setSliderPosition(c.drag);
        EXPECT_EQ(bar->value(), c.expected) << c.scale << " " << c.step << " " << c.drag;
    }

    // Dragging back below the value snaps downward.
    zNumSlider slider;
    slider.setScale(10);
    slider.setValue(5);
    QSlider *bar = slider.findChild<QSlider *>();
    bar->setSliderPosition(36);
    EXPECT_EQ(bar->value(), 40);
}

TEST(zWidgets, PlainTextEditReturnHandling)
{
    zPlainTextEdit edit;
    EXPECT_FALSE(edit.property("ES_WANTRETURN").toBool());
    EXPECT_TRUE(edit.tabChangesFocus());
    QSignalSpy returns(&edit, &zPlainTextEdit::returnPressed);

    pressKey(&edit, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    pressKey(&edit, Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r"));
    EXPECT_EQ(returns.size(), 2);
    EXPECT_EQ(edit.blockCount(), 1);

    pressKey(&edit, Qt::Key_Return, Qt::ShiftModifier, QStringLiteral("\r"));
    EXPECT_EQ(edit.toPlainText(), QString()); // swallowed
    pressKey(&edit, Qt::Key_Return, Qt::ControlModifier, QStringLiteral("\r"));
    EXPECT_EQ(edit.blockCount(), 2);
    EXPECT_EQ(returns.size(), 2);

    edit.clear();
    edit.setProperty("ES_WANTRETURN", true);
    pressKey(&edit, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    pressKey(&edit, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(edit.blockCount(), 2);
    EXPECT_EQ(returns.size(), 2);
    EXPECT_TRUE(edit.tabChangesFocus());
}
