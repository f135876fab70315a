#pragma once

#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QWaitCondition>
#include <functional>
#include <memory>

// The clock's heartbeat: every 250 ms it has the GUI thread run the face update
// and then the title-strip update, and waits until they ran.
//
// Shutdown: the wait for the GUI thread gives up as soon as a stop is
// requested, and the queued run is bound to the target object, so a window
// that is destroyed meanwhile is never called and the GUI thread may join this
// thread without a deadlock.
class TTimeCountThread : public QThread {
    Q_OBJECT
public:
    static constexpr int PeriodMs = 250;

    // Starts at once (never created suspended). `work` runs in target's thread.
    TTimeCountThread(QObject *target, std::function<void()> work);
    ~TTimeCountThread() override;

    // Sets the stop flag; never cleared again.
    void requestStop();
    bool stopRequested() const;

    // A paused heartbeat sleeps until it is resumed (or stopped); the resting
    // clock draws its face itself meanwhile. Resuming runs it at once.
    void setPaused(bool paused);

    // Runs done in the GUI thread so far (tests).
    int runs() const;

protected:
    void run() override;

private:
    // Shared with the queued runs, which may outlive this object in the queue.
    struct State {
        std::function<void()> work;
        QMutex mutex;
        QWaitCondition wake;
        bool stop = false;
        bool paused = false;
        bool runDone = false;
        int runs = 0;
    };
    QPointer<QObject> m_target;
    std::shared_ptr<State> m_state;
};
