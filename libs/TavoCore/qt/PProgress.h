#pragma once
// Progress reporting. A long operation creates a PProgress on the stack; the
// progress draws nothing itself but tells the progress observers registered
// for its thread (or, when none of those handles a notification, the ones
// registered for all threads) when it starts, changes text or value, is asked
// whether the user cancelled, and finishes.
//
// Progresses created on one thread nest: the inner one fills the current step
// of the enclosing one, and observers always receive one overall percentage
// for the whole nest.

#include "TavoCore/qt/reference.h"

#include <QString>
#include <QVariant>

class PProgress;
class PProgressPrivate;

// The base of progress observers. Every notification returns true when the
// observer handled it, which ends the pass; false hands it on to the next
// observer. A subclass overrides either the forms that receive the progress or
// the shorter ones that the defaults of the former call.
class PProgressObserverBase
{
public:
    enum Scope { ThisThread = 1, AllThreads = 2 };

    // Does not register.
    PProgressObserverBase() = default;
    // Unregisters the observer.
    virtual ~PProgressObserverBase();

    virtual bool setText(const QString &text, PProgress *progress);
    virtual bool setText(const QString &text);
    // The observer that ends the pass may write the flag; the others leave it.
    virtual bool isCanceled(bool &canceled, PProgress *progress);
    virtual bool isCanceled(bool &canceled);
    // percent: the overall percentage of the progress's nest.
    virtual bool setValue(double percent, PProgress *progress);
    virtual bool setValue(double percent);
    virtual bool started(PProgress *progress);
    // Runs while the progress is still on its thread's stack, so
    // PProgress::parent still answers.
    virtual bool finished(PProgress *progress);

    // Moves the observer to the front of the all-threads list (AllThreads) or
    // of the calling thread's list (any other scope).
    void registerObserver(int scope);
    void unregisterObserver();

private:
    Q_DISABLE_COPY(PProgressObserverBase)
};

class PProgress
{
public:
    enum ModeFlag {
        Range = 1,          // a range with a percentage
        Text = 2,           // text only
        AlternateText = 3,  // text only, the second kind
        Cancelable = 0x80,  // the user may cancel
    };

    // Range progress: mode Range, plus Cancelable when asked.
    PProgress(double minimum, double maximum, double stepSize, bool cancelable);
    // Any mode, stored unchanged.
    PProgress(double minimum, double maximum, double stepSize, int mode);
    // Text progress: range 0 to 100, step 1, mode kind (plus Cancelable), then
    // setText(text).
    explicit PProgress(const QString &text, bool cancelable = false, ModeFlag kind = Text);
    // Finishes the progress when nobody did.
    ~PProgress();

    // Hands the text to the observers; the progress does not keep it.
    void setText(const QString &text);
    // Clamped to the upper bound; reports the overall percentage.
    void setValue(double value);
    void step();
    // The next nested progress fills exactly the section from..to.
    void setSection(double from, double to);
    bool isCanceled();
    // Completes the progress once: the value goes to the upper bound, the
    // observers are told, and the progress leaves its thread's stack.
    void finish();

    // The progress directly enclosing this one on its thread, or null.
    PProgress *parent() const;
    int mode() const;
    bool isCancelable() const { return mode() & Cancelable; }

    // While set, texts of progresses nested inside this one reach no observer.
    void setTextLocked(bool locked);

    // Free-form annotations for observers ("exporter", "sourcefile",
    // "destinationfile").
    void setProperty(const QString &name, const QVariant &value);
    QVariant property(const QString &name) const;

    double value() const;
    double minimum() const;
    double maximum() const;
    double stepSize() const;

private:
    Q_DISABLE_COPY(PProgress)
    friend class PProgressPrivate;
    friend class PProgressRegistry;
    PProgressPrivate *d;
};

// Working-dialog progresses for code that cannot own a PProgress (scripts).
// Each thread keeps its own list; the functions act on the newest entry of the
// calling thread's list.
void showWorkingDialog(const QString &text, int mode);
void hideWorkingDialog();
void updateWorkingDialog(double value);
void updateWorkingDialog(const QString &text);
bool isWorkingDialogCancelled();
