#pragma once

#include "TavoCore/qt/PRecursiveMutex.h"
#include "TavoCore/qt/reference.h"
#include "TavoGui/tools/DefaultObserverDelegate.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class DefaultObserverDelegatePrivate : public QObject, public PPrivateData<DefaultObserverDelegate>
{
    Q_OBJECT

public:
    explicit DefaultObserverDelegatePrivate(DefaultObserverDelegate *owner);
    ~DefaultObserverDelegatePrivate() override;

    // Cancel button and bar range for a progress mode.
    void applyFlags(int flags);
    // Opens the dialog when there is a visible parent window, then applies
    // the flags.
    void showDialog(int flags);
    void closeDialog();
    void showText(const QString &text);

    // Centres the widget over its parent (or its screen) and paints it now.
    static void centerAndPaint(QWidget *widget);

    PWorkingDialog *dialog = nullptr;
    bool enabled = true;
    QPointer<QWidget> parentWindow;
    double lastPercent = 0;
    QString currentText;
    QStringList textStack;
    DefaultObserverDelegate::ParentWindowFinder finder = nullptr;
    mutable PRecursiveMutex lock;
    bool cancelRequested = false; // guarded by lock

public slots:
    void on_destroyed(QObject *object);
};
