#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <memory>

// The one source of time for all clock code. By default it is the system's
// local time; HORALUX_TIME (an ISO local date-time) starts it at that moment and
// lets it run on in real time, or HORALUX_TIME_RATE times as fast. Tests
// install their own source.
class TimeSource {
public:
    virtual ~TimeSource() = default;

    // Local date and time.
    virtual QDateTime now() const = 0;
    // The milliseconds of now()'s second, without making a local time.
    virtual int msInSecond() const { return now().time().msec(); }
    // Milliseconds on a monotonic clock (never jumps with the wall clock).
    virtual qint64 monotonicMs() const = 0;
    // How many times as fast as real time this clock runs (both now() and
    // monotonicMs()); rules about lateness are meant in real time.
    virtual int rate() const { return 1; }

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
    // The program's source: the system's time, or from HORALUX_TIME on, at
    // HORALUX_TIME_RATE times real time (1 to MaxRate).
    static std::unique_ptr<TimeSource> fromEnvironment();
    static constexpr int MaxRate = 3600;
};

// Real time, optionally shifted so that it started at a given local time,
// and from there running rate times as fast.
class SystemTimeSource : public TimeSource {
public:
    SystemTimeSource();
    explicit SystemTimeSource(const QDateTime &startAt, int rate = 1);

    QDateTime now() const override;
    int msInSecond() const override;
    qint64 monotonicMs() const override;
    int rate() const override { return m_rate; }

private:
    qint64 msSinceEpoch() const;

    QElapsedTimer m_monotonic;
    QDateTime m_startAt; // invalid: plain system time
    qint64 m_startMs = 0;
    int m_rate = 1;
    quint64 m_id;        // this source among all there were (answers are kept per source)
};

// A source that only moves when told to (tests).
class ManualTimeSource : public TimeSource {
public:
    explicit ManualTimeSource(const QDateTime &start) : m_now(start) {}

    QDateTime now() const override { return m_now; }
    qint64 monotonicMs() const override { return m_monotonicMs; }
    int rate() const override { return m_rate; }

    void set(const QDateTime &t) { m_now = t; }
    // As a fast clock (HORALUX_TIME_RATE) would answer; the test still moves it.
    void setRate(int rate) { m_rate = rate; }
    void advanceMs(qint64 ms)
    {
        m_now = m_now.addMSecs(ms);
        m_monotonicMs += ms;
    }

private:
    QDateTime m_now;
    qint64 m_monotonicMs = 1000000;
    int m_rate = 1;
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
