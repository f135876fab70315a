/*
 * A worker thread that, every PeriodMs, queues the work to the target's thread and blocks until
 * that run is done, then sleeps. All flags live in the shared State, guarded by one mutex and
 * signalled by one wait condition; requestStop and setPaused set their flag and wake every waiter,
 * so a wait or sleep ends at once. The destructor stops and joins the thread.
 */
#include "TimeCountThread.h"

#include <QDeadlineTimer>
#include <QMetaObject>

TTimeCountThread::TTimeCountThread(QObject *target, std::function<void()> work)
    : m_target(target), m_state(std::make_shared<State>())
{
    m_state->work = std::move(work);
    start(QThread::NormalPriority);
}

TTimeCountThread::~TTimeCountThread()
{
    // The stop must come before wait(): otherwise the thread could stay blocked waiting for a run
    // from the very thread that is now blocked here.
    requestStop();
    wait();
}

void TTimeCountThread::requestStop()
{
    QMutexLocker lock(&m_state->mutex);
    m_state->stop = true;
    m_state->wake.wakeAll();
}

bool TTimeCountThread::stopRequested() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->stop;
}

void TTimeCountThread::setPaused(bool paused)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->paused = paused;
    m_state->wake.wakeAll();
}

int TTimeCountThread::runs() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->runs;
}

void TTimeCountThread::run()
{
    const std::shared_ptr<State> state = m_state;
    for (;;) {
        {
            QMutexLocker lock(&state->mutex);
            if (state->stop)
                return;
            // Cleared before queuing, so the wait below cannot take the previous run's completion
            // for this one.
            state->runDone = false;
        }
        QObject *target = m_target.data();
        if (!target)
            return;
        // Queued to the target: Qt drops it if the target is destroyed first.
        QMetaObject::invokeMethod(
            target,
            [state] {
                {
                    QMutexLocker lock(&state->mutex);
                    // A run taken from the queue after a stop skips the work but still reports
                    // done, so nothing waits on it.
                    if (state->stop) {
                        state->runDone = true;
                        state->wake.wakeAll();
                        return;
                    }
                }
                state->work();
                QMutexLocker lock(&state->mutex);
                ++state->runs;
                state->runDone = true;
                state->wake.wakeAll();
            },
            Qt::QueuedConnection);
        QMutexLocker lock(&state->mutex);
        // Wait for the GUI thread, but never past a stop request.
        while (!state->runDone && !state->stop)
            state->wake.wait(&state->mutex);
        if (state->stop)
            return;
        // Sleep; a stop request ends the sleep without another run. Paused,
        // sleep until resumed; the sleep's time is then long over.
        QDeadlineTimer deadline(PeriodMs);
        // While paused the wait has no deadline; after setPaused(false) the deadline has usually
        // expired, so the loop exits and the next run is queued at once.
        while (!state->stop && (state->paused || !deadline.hasExpired())) {
            if (state->paused)
                state->wake.wait(&state->mutex);
            else
                state->wake.wait(&state->mutex, deadline);
        }
    }
}
