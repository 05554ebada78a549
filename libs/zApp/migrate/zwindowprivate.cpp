#include "zApp/migrate/zwindow_p.h"

#include "TavoCore/mzcom/mzComLog.h"
#include "zApp/migrate/PCaseConverterValidator.h"
#include "zApp/migrate/zfont.h"
#include "zApp/migrate/zitemmodels.h"
#include "zApp/migrate/zstyle.h"
#include "zApp/migrate/zwidget.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QScrollBar>

MZCOM_LOG_CATEGORY(s_log, "tessaro.libs.TavoGui.zApp.window");

zWindowPrivate::zWindowPrivate(zWindow *owner) : QObject(nullptr), PPrivateData(owner) {}

zWindowPrivate::~zWindowPrivate()
{
    for (QPointer<QWidget> *slot : {&frameWidget, &widget}) {
        if (QWidget *w = slot->data()) {
            QObject::disconnect(w, nullptr, this, nullptr);
            w->deleteLater();
        }
    }
    if (zWidget *area = scrollArea.data()) {
        QObject::disconnect(area, nullptr, this, nullptr);
        area->deleteLater();
    }
    zRefAssign(font, static_cast<zFont *>(nullptr));
    zRefAssign(childSizer, static_cast<zSizer *>(nullptr));
    zRefAssign(sizer, static_cast<zSizer *>(nullptr));
}

QWidget *zWindowPrivate::outerWidget() const
{
    if (frameWidget)
        return frameWidget;
    if (scrollArea)
        return scrollArea;
    return widget;
}

QScrollBar *zWindowPrivate::scrollBar(int index) const
{
    switch (index) {
    case 0:
        return scrollArea ? scrollArea->horizontalScrollBar() : nullptr;
    case 1:
        return scrollArea ? scrollArea->verticalScrollBar() : nullptr;
    case 2:
        return qobject_cast<QScrollBar *>(widget.data());
    default:
        return nullptr;
    }
}

void zWindowPrivate::connectWidget(zWindowPrivate *d, QWidget *widget, zWindow *window)
{
    if (!d || !widget || !window)
        return;
    const unsigned style = d->style;
    using namespace zStyle;

    if (zWidget *area = qobject_cast<zWidget *>(widget)) {
        // The window draws on the inner widget; the scroll area reports its
        // scroll-bar actions and its keys.
        d->scrollArea = area;
        widget = area->innerWidget();
        d->widget = widget;
        widget->resize(area->size());
        connect(area, &QObject::destroyed, d, &zWindowPrivate::widgetDestroyed);
        connect(area->horizontalScrollBar(), &QScrollBar::actionTriggered, d, &zWindowPrivate::sliderActionTriggered);
        connect(area->verticalScrollBar(), &QScrollBar::actionTriggered, d, &zWindowPrivate::sliderActionTriggered);
        area->installEventFilter(d);
    } else if (qobject_cast<QAbstractButton *>(widget)) {
        connect(static_cast<QAbstractButton *>(widget), &QAbstractButton::clicked, d, &zWindowPrivate::clicked);
    } else if (QGroupBox *box = qobject_cast<QGroupBox *>(widget)) {
        connect(box, &QGroupBox::clicked, d, &zWindowPrivate::clicked);
    } else if (QLineEdit *edit = qobject_cast<QLineEdit *>(widget)) {
        if (style & ES_UPPERCASE)
            edit->setValidator(new PCaseConverterValidator(true, edit));
        else if (style & ES_LOWERCASE)
            edit->setValidator(new PCaseConverterValidator(false, edit));
        connect(edit, &QLineEdit::textChanged, d, &zWindowPrivate::textChanged);
        connect(edit, &QLineEdit::selectionChanged, d, &zWindowPrivate::selectionChanged);
    } else if (QPlainTextEdit *text = qobject_cast<QPlainTextEdit *>(widget)) {
        if (style & ES_WANTRETURN)
            text->setProperty("ES_WANTRETURN", true);
        if (style & ES_AUTOHSCROLL)
            text->setLineWrapMode(QPlainTextEdit::NoWrap);
        connect(text, &QPlainTextEdit::textChanged, d, &zWindowPrivate::textChanged);
        connect(text, &QPlainTextEdit::selectionChanged, d, &zWindowPrivate::selectionChanged);
    } else if (QComboBox *combo = qobject_cast<QComboBox *>(widget)) {
        if (style & CBS_SORT)
            makeSortedComboModel(combo);
        connect(combo, &QComboBox::currentIndexChanged, d, &zWindowPrivate::currentIndexChanged);
        connect(combo, &QComboBox::editTextChanged, d, &zWindowPrivate::editTextChanged);
    } else if (QListView *list = qobject_cast<QListView *>(widget)) {
        ensureListModel(list, style & LBS_SORT);
        connect(list, &QListView::clicked, d, &zWindowPrivate::listClicked);
        connect(list, &QListView::doubleClicked, d, &zWindowPrivate::listDoubleClicked);
        if (QItemSelectionModel *selection = list->selectionModel())
            connect(selection, &QItemSelectionModel::selectionChanged, d, &zWindowPrivate::listSelectionChanged);
    }

    widget->setAttribute(Qt::WA_MouseTracking);
    widget->installEventFilter(d);
    connect(widget, &QObject::destroyed, d, &zWindowPrivate::widgetDestroyed);
}

void zWindowPrivate::disconnectWidget(QWidget *w, bool keepMouseTracking)
{
    if (!w)
        return;
    QObject::disconnect(w, nullptr, this, nullptr);
    if (QListView *list = qobject_cast<QListView *>(w)) {
        if (QItemSelectionModel *selection = list->selectionModel())
            QObject::disconnect(selection, nullptr, this, nullptr);
    }
    w->removeEventFilter(this);
    if (!keepMouseTracking)
        w->setAttribute(Qt::WA_MouseTracking, false);
}

bool zWindowPrivate::eventFilter(QObject *watched, QEvent *event)
{
    const int type = int(event->type());
    if (type == zFindWindowEvt::Type) {
        static_cast<zFindWindowEvt *>(event)->answer = owner();
        event->accept();
        return true;
    }
    if (scrollArea && watched == scrollArea.data()) {
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
            return false;
        if (!owner())
            return false;
        MZCOM_LOG(s_log, mzComLogTrace,
                  QStringLiteral("key press/release for %1 on subctrl %2")
                      .arg(className, QString::fromLatin1(watched->metaObject()->className())));
        return owner()->qEventProc(event);
    }
    if (frameWidget && watched == frameWidget.data())
        return type == QEvent::Close && owner() ? owner()->qEventProc(event) : false;
    // The size of an MDI area belongs to the MDI frame that holds it, not to
    // the window's own size handling.
    if (type == QEvent::Resize && qobject_cast<QMdiArea *>(watched))
        return false;
    if (!owner())
        return false;
    if (widget && !widget->isEnabled()) {
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TabletMove:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
            return false; // Qt handles them as for any disabled widget
        default:
            break;
        }
    }
    return owner()->qEventProc(event);
}

void zWindowPrivate::sendCommand(int code)
{
    zWindow *window = owner();
    if (!window)
        return;
    zEvent ev = zEvent::command(window, id, code);
    window->dispatchEvent(&ev);
}

void zWindowPrivate::widgetDestroyed()
{
    widget.clear();
    mainWindowWidget.clear();
    frameWidget.clear();
    scrollArea.clear();
    // The window does not outlive its widget.
    delete owner();
}

void zWindowPrivate::clicked()
{
    sendCommand(zEvent::NotifyClicked);
}

void zWindowPrivate::selectionChanged() {}

void zWindowPrivate::textChanged()
{
    sendCommand(zEvent::NotifyChange);
}

void zWindowPrivate::currentIndexChanged(int)
{
    sendCommand(zEvent::NotifySelChange);
}

void zWindowPrivate::editTextChanged(const QString &)
{
    sendCommand(zEvent::NotifyChange);
}

void zWindowPrivate::listClicked(const QModelIndex &)
{
    sendCommand(zEvent::NotifyClicked);
}

void zWindowPrivate::listDoubleClicked(const QModelIndex &)
{
    sendCommand(zEvent::NotifyDblClick);
}

void zWindowPrivate::listSelectionChanged(const QItemSelection &, const QItemSelection &)
{
    // A program filling a list can block the change notifications.
    if (zWindow *window = owner()) {
        const QVariant block = window->property("zBlockSignals");
        if (block.isValid() && block.toBool())
            return;
    }
    sendCommand(zEvent::NotifySelChange);
}

void zWindowPrivate::sliderActionTriggered(int action)
{
    zWindow *window = owner();
    if (!window)
        return;
    QObject *bar = sender();
    int message = zEvent::WM_HSCROLL;
    if (scrollArea && bar != scrollArea->horizontalScrollBar() && bar == scrollArea->verticalScrollBar())
        message = zEvent::WM_VSCROLL;
    int code;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        code = 1;
        break;
    case QAbstractSlider::SliderSingleStepSub:
        code = 0;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        code = 3;
        break;
    case QAbstractSlider::SliderPageStepSub:
        code = 2;
        break;
    case QAbstractSlider::SliderToMinimum:
        code = 6;
        break;
    case QAbstractSlider::SliderToMaximum:
        code = 7;
        break;
    case QAbstractSlider::SliderMove:
        code = 5;
        break;
    default:
        code = 0;
        break;
    }
    zEvent ev(message, window);
    ev.wParam = code;
    window->dispatchEvent(&ev);
}

void zWindowPrivate::postNotifyMessage(int notifyId, int code)
{
    zWindow *window = owner();
    if (!window)
        return;
    zEvent ev = zEvent::command(window, notifyId, code);
    window->dispatch(&ev);
}
