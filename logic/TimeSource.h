#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <memory>

// The one source of time for all clock code. By default it is the system's
// local time; HORALUX_TIME (an ISO local date-time) starts it at that moment and
// lets it run on in real time. Tests install their own source.
class TimeSource {
public:
    virtual ~TimeSource() = default;

    // Local date and time.
    virtual QDateTime now() const = 0;
    // The milliseconds of now()'s second, without making a local time.
    virtual int msInSecond() const { return now().time().msec(); }
    // Milliseconds on a monotonic clock (never jumps with the wall clock).
    virtual qint64 monotonicMs() const = 0;

    // While one lives, now() on this thread answers the moment of its first
    // call: the parts of one clock second see one time, and it is looked up
    // once (every local time Qt makes reads the zone file's status anew).
    class Held {
    public:
        Held();
        ~Held();
        Held(const Held &) = delete;
        Held &operator=(const Held &) = delete;
    };

    // The process-wide source of the tests (ScopedManualTime installs into it);
    // the clock is handed its source instead.
    static TimeSource &instance();
    // Replaces the process-wide source (tests); nullptr restores the default.
    static void install(std::unique_ptr<TimeSource> source);
    // The program's source: the system's time, or from HORALUX_TIME on.
    static std::unique_ptr<TimeSource> fromEnvironment();
};

// Real time, optionally shifted so that it started at a given local time.
class SystemTimeSource : public TimeSource {
public:
    SystemTimeSource();
    explicit SystemTimeSource(const QDateTime &startAt);

    QDateTime now() const override;
    int msInSecond() const override;
    qint64 monotonicMs() const override;

private:
    qint64 msSinceEpoch() const;

    QElapsedTimer m_monotonic;
    QDateTime m_startAt; // invalid: plain system time
    qint64 m_startMs = 0;
    quint64 m_id;        // this source among all there were (answers are kept per source)
};

// A source that only moves when told to (tests).
class ManualTimeSource : public TimeSource {
public:
    explicit ManualTimeSource(const QDateTime &start) : m_now(start) {}

    QDateTime now() const override { return m_now; }
    qint64 monotonicMs() const override { return m_monotonicMs; }

    void set(const QDateTime &t) { m_now = t; }
    void advanceMs(qint64 ms)
    {
        m_now = m_now.addMSecs(ms);
        m_monotonicMs += ms;
    }

private:
    QDateTime m_now;
    qint64 m_monotonicMs = 1000000;
};

// Installs a ManualTimeSource for the life of the object (tests).
class ScopedManualTime {
public:
    explicit ScopedManualTime(const QDateTime &start);
    ~ScopedManualTime();
    ManualTimeSource &source() { return *m_source; }

private:
    ManualTimeSource *m_source;
};
