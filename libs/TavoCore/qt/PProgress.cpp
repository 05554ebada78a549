#include "TavoCore/qt/PProgress.h"

#include "TavoCore/mzcom/mzComAtomic.h"
#include "TavoCore/qt/PRecursiveMutex.h"

#include <QHash>
#include <QList>
#include <QThread>
#include <QVariantMap>

// ------------------------------------------------------------- PProgressPrivate

class PProgressPrivate : public PPrivateData<PProgress>
{
public:
    PProgressPrivate(PProgress *owner, double minimum, double maximum, double stepSize, int mode)
        : PPrivateData(owner),
          lower(minimum > 0 ? minimum : 0),
          upper(maximum > minimum ? maximum : minimum + 1),
          value(minimum),
          stepSize(stepSize),
          thread(QThread::currentThread()),
          mode(mode)
    {
    }

    double lower;
    double upper;
    // Starts at the given minimum, which may lie below the lower bound.
    double value;
    double stepSize;
    QVariantMap properties;
    // The constructing thread: it selects the stack and the thread observers
    // for the whole life of the progress.
    QThread *const thread;
    bool finished = false;
    bool started = false;
    const int mode;
    mutable PRecursiveMutex lock; // guards properties
    bool textLocked = false;
};

// ------------------------------------------------------------ PProgressRegistry

// The process-wide lists of observers, running progresses and working-dialog
// progresses. It owns only the latter.
class PProgressRegistry
{
public:
    typedef QList<PProgressObserverBase *> ObserverList;
    typedef QList<PProgress *> ProgressList;

    ~PProgressRegistry();

    static PProgressRegistry *instance() { return Instance::instance(); }
    // Null before the first progress or observer and after shut-down: then
    // there is nobody to tell and nothing to list.
    static PProgressRegistry *existing() { return Instance::existing(); }

    ObserverList observersOf(QThread *thread)
    {
        PRecursiveMutexLocker locker(&lock);
        return observers.value(thread);
    }

    ProgressList stackOf(QThread *thread)
    {
        PRecursiveMutexLocker locker(&lock);
        return stacks.value(thread);
    }

    void removeObserver(PProgressObserverBase *observer);
    void removeFromStack(PProgress *progress);

    // Calls fn on the observers of the thread, newest first, then on the
    // all-threads observers, until one returns true.
    template <class Fn>
    static bool ask(QThread *thread, Fn fn);

    PRecursiveMutex lock;
    // Key null: the observers of all threads. Every list newest first.
    QHash<QThread *, ObserverList> observers;
    QHash<QThread *, ProgressList> stacks;
    QHash<QThread *, ProgressList> workingDialogs;

private:
    typedef mzComLazyInstanceT<PProgressRegistry, 0> Instance;
};

PProgressRegistry::~PProgressRegistry()
{
    // Working-dialog progresses still open at exit: the observers are gone,
    // so they are freed without being finished.
    for (const ProgressList &list : qAsConst(workingDialogs)) {
        for (PProgress *progress : list) {
            progress->d->finished = true;
            delete progress;
        }
    }
}

void PProgressRegistry::removeObserver(PProgressObserverBase *observer)
{
    PRecursiveMutexLocker locker(&lock);
    for (auto it = observers.begin(); it != observers.end();) {
        it->removeAll(observer);
        it = it->isEmpty() ? observers.erase(it) : std::next(it);
    }
}

void PProgressRegistry::removeFromStack(PProgress *progress)
{
    PRecursiveMutexLocker locker(&lock);
    auto it = stacks.find(progress->d->thread);
    if (it == stacks.end())
        return;
    it->removeAll(progress);
    if (it->isEmpty())
        stacks.erase(it);
}

template <class Fn>
bool PProgressRegistry::ask(QThread *thread, Fn fn)
{
    PProgressRegistry *registry = existing();
    if (!registry)
        return false;
    // Observers run without the lock (unless the caller holds it), so they
    // may use progresses themselves.
    for (QThread *key : { thread, static_cast<QThread *>(nullptr) }) {
        const ObserverList list = registry->observersOf(key);
        for (PProgressObserverBase *observer : list)
            if (fn(observer))
                return true;
    }
    return false;
}

namespace {

// The overall percentage of a thread's nest: each progress maps its own range
// onto the window of one step of the progress that encloses it.
double overallPercent(const PProgressRegistry::ProgressList &stack)
{
    double percent = 0;
    double width = 100;
    for (auto it = stack.crbegin(); it != stack.crend(); ++it) {
        const PProgress *p = *it;
        const double range = p->maximum() - p->minimum();
        // Only a negative minimum with a maximum of 0 gets here; such a
        // progress neither advances nor narrows the window.
        if (range == 0)
            continue;
        const double f = (p->value() - p->minimum()) / range * 100;
        percent += f / 100 * width;
        width = ((p->value() + p->stepSize() - p->minimum()) / range * 100 - f) / 100 * width;
    }
    return percent;
}

} // namespace

// --------------------------------------------------------- PProgressObserverBase

PProgressObserverBase::~PProgressObserverBase()
{
    unregisterObserver();
}

bool PProgressObserverBase::setText(const QString &text, PProgress *)
{
    return setText(QString(text));
}

bool PProgressObserverBase::setText(const QString &)
{
    return true;
}

bool PProgressObserverBase::isCanceled(bool &canceled, PProgress *)
{
    return isCanceled(canceled);
}

bool PProgressObserverBase::isCanceled(bool &)
{
    return true;
}

bool PProgressObserverBase::setValue(double percent, PProgress *)
{
    return setValue(percent);
}

bool PProgressObserverBase::setValue(double)
{
    return true;
}

bool PProgressObserverBase::started(PProgress *)
{
    return true;
}

bool PProgressObserverBase::finished(PProgress *)
{
    return true;
}

void PProgressObserverBase::registerObserver(int scope)
{
    PProgressRegistry *registry = PProgressRegistry::instance();
    PRecursiveMutexLocker locker(&registry->lock);
    registry->removeObserver(this);
    QThread *key = scope == AllThreads ? nullptr : QThread::currentThread();
    registry->observers[key].prepend(this);
}

void PProgressObserverBase::unregisterObserver()
{
    if (PProgressRegistry *registry = PProgressRegistry::existing())
        registry->removeObserver(this);
}

// -------------------------------------------------------------------- PProgress

PProgress::PProgress(double minimum, double maximum, double stepSize, bool cancelable)
    : PProgress(minimum, maximum, stepSize, Range | (cancelable ? Cancelable : 0))
{
}

PProgress::PProgress(double minimum, double maximum, double stepSize, int mode)
    : d(new PProgressPrivate(this, minimum, maximum, stepSize, mode))
{
    PProgressRegistry *registry = PProgressRegistry::instance();
    // The start notification runs under the lock, so nothing sees the stack
    // with the progress on it before its observers heard of it.
    PRecursiveMutexLocker locker(&registry->lock);
    registry->stacks[d->thread].prepend(this);
    if (!d->started) {
        d->started = true;
        PProgressRegistry::ask(d->thread, [this](PProgressObserverBase *o) { return o->started(this); });
    }
}

PProgress::PProgress(const QString &text, bool cancelable, ModeFlag kind)
    : PProgress(0, 100, 1, kind | (cancelable ? Cancelable : 0))
{
    setText(text);
}

PProgress::~PProgress()
{
    finish();
    delete d;
}

void PProgress::setText(const QString &text)
{
    if (PProgressRegistry *registry = PProgressRegistry::existing()) {
        const PProgressRegistry::ProgressList stack = registry->stackOf(d->thread);
        // An enclosing progress with a locked text keeps its own text up.
        for (qsizetype i = stack.indexOf(this) + 1; i > 0 && i < stack.size(); ++i)
            if (stack.at(i)->d->textLocked)
                return;
    }
    PProgressRegistry::ask(d->thread, [&](PProgressObserverBase *o) { return o->setText(text, this); });
}

void PProgress::setValue(double value)
{
    d->value = qMin(value, d->upper);
    PProgressRegistry *registry = PProgressRegistry::existing();
    if (!registry)
        return;
    const double percent = overallPercent(registry->stackOf(d->thread));
    PProgressRegistry::ask(d->thread, [&](PProgressObserverBase *o) { return o->setValue(percent, this); });
}

void PProgress::step()
{
    setValue(d->value + d->stepSize);
}

void PProgress::setSection(double from, double to)
{
    setValue(from);
    d->stepSize = to - from;
}

bool PProgress::isCanceled()
{
    bool canceled = false;
    PProgressRegistry::ask(d->thread, [&](PProgressObserverBase *o) { return o->isCanceled(canceled, this); });
    return canceled;
}

void PProgress::finish()
{
    if (d->finished || !d->started)
        return;
    d->finished = true;
    if (d->value < d->upper)
        setValue(d->upper);
    PProgressRegistry::ask(d->thread, [this](PProgressObserverBase *o) { return o->finished(this); });
    if (PProgressRegistry *registry = PProgressRegistry::existing())
        registry->removeFromStack(this);
}

PProgress *PProgress::parent() const
{
    PProgressRegistry *registry = PProgressRegistry::existing();
    if (!registry)
        return nullptr;
    PRecursiveMutexLocker locker(&registry->lock);
    const auto it = registry->stacks.constFind(d->thread);
    if (it == registry->stacks.constEnd())
        return nullptr;
    const qsizetype i = it->indexOf(const_cast<PProgress *>(this));
    return i >= 0 && i + 1 < it->size() ? it->at(i + 1) : nullptr;
}

int PProgress::mode() const
{
    return d->mode;
}

void PProgress::setTextLocked(bool locked)
{
    d->textLocked = locked;
}

void PProgress::setProperty(const QString &name, const QVariant &value)
{
    PRecursiveMutexLocker locker(&d->lock);
    d->properties.insert(name, value);
}

QVariant PProgress::property(const QString &name) const
{
    PRecursiveMutexLocker locker(&d->lock);
    return d->properties.value(name);
}

double PProgress::value() const
{
    return d->value;
}

double PProgress::minimum() const
{
    return d->lower;
}

double PProgress::maximum() const
{
    return d->upper;
}

double PProgress::stepSize() const
{
    return d->stepSize;
}

// ------------------------------------------------------------- working dialogs

namespace {

// Runs fn on the newest working-dialog progress of the calling thread, with
// the registry lock held throughout; false when the thread has none.
template <class Fn>
bool withWorkingDialog(Fn fn)
{
    PProgressRegistry *registry = PProgressRegistry::existing();
    if (!registry)
        return false;
    PRecursiveMutexLocker locker(&registry->lock);
    const auto it = registry->workingDialogs.constFind(QThread::currentThread());
    if (it == registry->workingDialogs.constEnd())
        return false;
    fn(it->first());
    return true;
}

} // namespace

void showWorkingDialog(const QString &text, int mode)
{
    PProgressRegistry *registry = PProgressRegistry::instance();
    PRecursiveMutexLocker locker(&registry->lock);
    PProgress *progress = new PProgress(0, 100, 1, mode);
    registry->workingDialogs[QThread::currentThread()].prepend(progress);
    progress->setText(text);
}

void hideWorkingDialog()
{
    PProgressRegistry *registry = PProgressRegistry::existing();
    if (!registry)
        return;
    PRecursiveMutexLocker locker(&registry->lock);
    const auto it = registry->workingDialogs.find(QThread::currentThread());
    if (it == registry->workingDialogs.end())
        return;
    PProgress *progress = it->takeFirst();
    if (it->isEmpty())
        registry->workingDialogs.erase(it);
    progress->finish();
    delete progress;
}

void updateWorkingDialog(double value)
{
    withWorkingDialog([value](PProgress *p) { p->setValue(value); });
}

void updateWorkingDialog(const QString &text)
{
    withWorkingDialog([&text](PProgress *p) { p->setText(text); });
}

bool isWorkingDialogCancelled()
{
    bool canceled = false;
    withWorkingDialog([&canceled](PProgress *p) { canceled = p->isCanceled(); });
    return canceled;
}
