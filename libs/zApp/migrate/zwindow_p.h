#pragma once
// The private part of every window: its Qt widgets, state and lists. It is
// the event filter of the window's widgets and the receiver of their signals.

#include "TavoCore/qt/reference.h"
#include "zApp/migrate/zgeometry.h"
#include "zApp/migrate/zsizer.h"
#include "zApp/migrate/zwindow.h"

#include <QCursor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVector>

class QItemSelection;
class QModelIndex;
class QScrollBar;
class zDisplay;
class zFont;
class zNotifyNode;
class zWidget;
class zWinDisplay;

class zWindowPrivate : public QObject, public PPrivateData<zWindow>
{
    Q_OBJECT

public:
    explicit zWindowPrivate(zWindow *owner);
    ~zWindowPrivate() override;

    // Hooks a widget up: event filter, signal connections by widget class,
    // mouse tracking. Nothing for a null widget or window.
    static void connectWidget(zWindowPrivate *d, QWidget *widget, zWindow *window);
    // Undoes connectWidget for one widget (signals, filter, mouse tracking).
    void disconnectWidget(QWidget *widget, bool keepMouseTracking = false);

    // 0 horizontal, 1 vertical bar of the scroll area; 2 the widget when it
    // is a scroll bar itself.
    QScrollBar *scrollBar(int index) const;

    bool eventFilter(QObject *watched, QEvent *event) override;

    QWidget *outerWidget() const;
    // Moves the private part to another window (a control's take-over).
    void setOwner(zWindow *window) { m_owner = window; }

    QWidget *parentWidget = nullptr;
    QCursor cursor;
    QPointer<QWidget> frameWidget;
    QPointer<QWidget> mainWindowWidget;
    QPointer<zWidget> scrollArea;
    QPointer<QWidget> widget;
    zSizer *childSizer = nullptr; // counted
    zDisplay *display = nullptr;
    QVector<zDisplay *> displayStack; // owned; display is its top
    bool inStyleUpdate = false;
    quint16 stateFlags = 0;
    zFont *font = nullptr; // counted
    QString text;
    int id = 0;
    unsigned notifyMask = 0;
    zSizer *sizer = nullptr; // counted
    unsigned style = 0;
    unsigned extFlags = 0;
    QString className = QStringLiteral("WindowCL");
    zTDList<zNotifyNode> *notifyList = nullptr;
    zTDList<zNotifyNode> *ctrlNotifyList = nullptr;
    QList<zWindow::zEvFilter *> evFilters;
    zSizerHints sizeHints;
    zRect margins;
    bool sizeHintsValid = false;
    QObject *ownedObject = nullptr;
    unsigned fieldFlags = 0;
    int kind = 0;
    zSize sizeInChars;

public slots:
    void widgetDestroyed();
    void clicked();
    void selectionChanged();
    void textChanged();
    void currentIndexChanged(int index);
    void editTextChanged(const QString &text);
    void listClicked(const QModelIndex &index);
    void listDoubleClicked(const QModelIndex &index);
    void listSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void sliderActionTriggered(int action);
    void postNotifyMessage(int id, int code);

private:
    void sendCommand(int code);
};
