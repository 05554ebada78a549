#include "TavoGui/tools/DefaultObserverDelegate.h"

#include "TavoCore/translate/ptranslate.h"
#include "TavoGui/tools/DefaultObserverDelegate_p.h"
#include "TavoGui/tools/PWorkingDialog.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QThread>

namespace {

QWidget *defaultParentWindow()
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

} // namespace

// ---------------------------------------------- DefaultObserverDelegatePrivate

DefaultObserverDelegatePrivate::DefaultObserverDelegatePrivate(DefaultObserverDelegate *owner)
    : PPrivateData(owner)
{
}

DefaultObserverDelegatePrivate::~DefaultObserverDelegatePrivate() = default;

void DefaultObserverDelegatePrivate::applyFlags(int flags)
{
    if (!dialog)
        return;
    dialog->cancelButton()->setEnabled(flags & PProgress::Cancelable);
    // The cancel bit does not choose the bar: a cancellable range progress
    // gets its percentage bar too.
    switch (flags & 0x7f) {
    case PProgress::Range:
        dialog->bar()->setRange(0, 100);
        break;
    case PProgress::Text:
    case PProgress::AlternateText:
        dialog->bar()->setRange(0, 0); // busy indicator
        break;
    default:
        return;
    }
    dialog->bar()->show();
}

void DefaultObserverDelegatePrivate::showDialog(int flags)
{
    if (!dialog && enabled) {
        parentWindow = finder ? finder() : defaultParentWindow();
        QWidget *parent = parentWindow.data();
        if (parent && parent->isVisible() && !parent->isMinimized()) {
            dialog = new PWorkingDialog(parent);
            connect(dialog, &QObject::destroyed, this, &DefaultObserverDelegatePrivate::on_destroyed);
            dialog->setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint);
            dialog->setAttribute(Qt::WA_ShowWithoutActivating);
            dialog->setWindowModality(Qt::WindowModal);
            dialog->textLabel()->setText(translateText(QStringLiteral("Vorgang läuft..."), QStringLiteral("npordoscope")));
            dialog->bar()->setValue(0);
            lastPercent = 0;
            centerAndPaint(dialog);
            dialog->show();
        }
    }
    applyFlags(flags);
}

void DefaultObserverDelegatePrivate::closeDialog()
{
    if (!dialog)
        return;
    PWorkingDialog *gone = dialog;
    dialog = nullptr;
    gone->hide();
    delete gone;
}

void DefaultObserverDelegatePrivate::showText(const QString &text)
{
    if (!text.isEmpty()) {
        dialog->textLabel()->setText(text);
        currentText = text;
    }
}

void DefaultObserverDelegatePrivate::centerAndPaint(QWidget *widget)
{
    if (PWorkingDialog *working = qobject_cast<PWorkingDialog *>(widget))
        working->textLabel()->updateGeometry();
    const QSize size = widget->layout() ? widget->layout()->totalMinimumSize() : widget->minimumSizeHint();
    QPoint position;
    if (QWidget *parent = widget->parentWidget()) {
        position = parent->mapToGlobal(
            QPoint((parent->width() - size.width()) / 2, (parent->height() - size.height()) / 2));
    } else if (const QScreen *screen = widget->screen()) {
        const QRect area = screen->geometry();
        position = QPoint(area.left() + (area.width() - size.width()) / 2,
                          area.top() + (area.height() - size.height()) / 2);
    }
    widget->move(position);
    widget->update();
    QCoreApplication::sendPostedEvents(widget);
    // The event loop does not run during the operation: paint now.
    widget->repaint();
    QCoreApplication::sendPostedEvents(widget);
}

void DefaultObserverDelegatePrivate::on_destroyed(QObject *object)
{
    if (object == dialog)
        dialog = nullptr;
}

// ----------------------------------------------------- DefaultObserverDelegate

DefaultObserverDelegate::DefaultObserverDelegate() : d(new DefaultObserverDelegatePrivate(this)) {}

DefaultObserverDelegate::~DefaultObserverDelegate()
{
    unregisterObserver();
    d->closeDialog();
    delete d;
}

bool DefaultObserverDelegate::setEnabled(bool on)
{
    const bool was = d->enabled;
    d->enabled = on;
    if (!on)
        d->closeDialog();
    return was;
}

bool DefaultObserverDelegate::isEnabled() const
{
    return d->enabled;
}

void DefaultObserverDelegate::setParentWindowFinder(ParentWindowFinder finder)
{
    d->finder = finder;
}

PWorkingDialog *DefaultObserverDelegate::workingDialog() const
{
    return d->dialog;
}

bool DefaultObserverDelegate::isCancelRequested() const
{
    PRecursiveMutexLocker locker(&d->lock);
    return d->cancelRequested;
}

void DefaultObserverDelegate::OnCancel()
{
    PRecursiveMutexLocker locker(&d->lock);
    d->cancelRequested = true;
}

// Widgets live on the GUI thread only: progresses of other threads (through an
// all-threads registration) are passed on to the other observers.
bool DefaultObserverDelegate::onOwnThread() const
{
    return QThread::currentThread() == thread();
}

bool DefaultObserverDelegate::started(PProgress *progress)
{
    if (!onOwnThread())
        return false;
    d->textStack.push_back(d->currentText);
    if (progress->parent())
        d->applyFlags(progress->mode());
    else
        d->showDialog(progress->mode());
    return true;
}

bool DefaultObserverDelegate::setText(const QString &text, PProgress *)
{
    if (!onOwnThread())
        return false;
    if (!d->dialog)
        return true;
    d->showText(text);
    QProgressBar *bar = d->dialog->bar();
    bar->setValue(bar->value());
    DefaultObserverDelegatePrivate::centerAndPaint(d->dialog);
    if (d->dialog && d->dialog->isHidden())
        d->dialog->show();
    return true;
}

bool DefaultObserverDelegate::setValue(double percent, PProgress *)
{
    if (!onOwnThread())
        return false;
    // Unchanged percentages are dropped before any painting.
    if (percent == d->lastPercent)
        return true;
    d->lastPercent = percent;
    if (d->dialog) {
        d->dialog->bar()->setValue(int(percent));
        DefaultObserverDelegatePrivate::centerAndPaint(d->dialog);
    }
    return true;
}

bool DefaultObserverDelegate::isCanceled(bool &canceled, PProgress *progress)
{
    if (!onOwnThread())
        return false;
    if (d->dialog && progress->isCancelable()) {
        QCoreApplication::processEvents();
        // The events may have destroyed the dialog.
        if (d->dialog)
            canceled = d->dialog->isCancelled();
    }
    return true;
}

bool DefaultObserverDelegate::finished(PProgress *progress)
{
    if (!onOwnThread())
        return false;
    if (PProgress *enclosing = progress->parent()) {
        d->applyFlags(enclosing->mode());
        if (d->dialog && !d->textStack.isEmpty()) {
            d->showText(d->textStack.takeLast());
            DefaultObserverDelegatePrivate::centerAndPaint(d->dialog);
        }
    } else {
        d->closeDialog();
        // The next outermost progress starts from a clean slate.
        d->textStack.clear();
        d->currentText.clear();
        d->lastPercent = 0;
    }
    return true;
}
