#pragma once
// Stops worker threads: asks each to quit and counts those still running.
// The caller waits until the count is 0.

#include <QObject>

#include <atomic>

class QThread;

class QThreadStopper : public QObject
{
    Q_OBJECT
public:
    explicit QThreadStopper(QObject *parent = nullptr);

    // Asks the thread's event loop to quit.
    void stop(QThread *thread);
    // Threads asked to stop that have not finished yet.
    int pending() const { return m_pending.load(); }
    // Waits in 50 ms sleeps until every stopped thread has finished.
    void wait();

private slots:
    void onFinished();

private:
    std::atomic<int> m_pending{0};
};
