#pragma once
// The application's progress observer for its GUI thread. For the outermost
// progress it shows a PWorkingDialog over the application's window, keeps it
// up to date while nested progresses come and go, and closes it when the
// outermost progress finishes. The GUI thread is busy while a progress runs,
// so the dialog is painted synchronously on every change, and the event loop
// runs only when a cancellable progress asks whether it was cancelled.

#include "TavoCore/qt/PProgress.h"

#include <QObject>

class DefaultObserverDelegatePrivate;
class PWorkingDialog;
class QWidget;

class DefaultObserverDelegate : public QObject, public PProgressObserverBase
{
    Q_OBJECT

public:
    // The window that dialogs are shown over, or null when there is none.
    typedef QWidget *(*ParentWindowFinder)();

    DefaultObserverDelegate();
    ~DefaultObserverDelegate() override;

    // Returns the previous state. Switching off closes an open dialog, and a
    // switched-off delegate opens none.
    bool setEnabled(bool on);
    bool isEnabled() const;

    // The application hands in its dialog-parent lookup; without one, the
    // active modal widget or else the active window is taken.
    void setParentWindowFinder(ParentWindowFinder finder);

    // The open dialog, or null.
    PWorkingDialog *workingDialog() const;
    // Set by OnCancel; the cancel query itself reads the dialog's own flag.
    bool isCancelRequested() const;

    using PProgressObserverBase::isCanceled;
    using PProgressObserverBase::setText;
    using PProgressObserverBase::setValue;
    bool setText(const QString &text, PProgress *progress) override;
    bool isCanceled(bool &canceled, PProgress *progress) override;
    bool setValue(double percent, PProgress *progress) override;
    bool started(PProgress *progress) override;
    bool finished(PProgress *progress) override;

public slots:
    void OnCancel();

private:
    Q_DISABLE_COPY(DefaultObserverDelegate)
    bool onOwnThread() const;
    friend class DefaultObserverDelegatePrivate;
    DefaultObserverDelegatePrivate *d;
};
