#include "TimeSource.h"

#include <atomic>

#include <QtGlobal>

namespace {
std::unique_ptr<TimeSource> &slot()
{
    static std::unique_ptr<TimeSource> source;
    return source;
}
} // namespace

TimeSource &TimeSource::instance()
{
    auto &s = slot();
    if (!s)
        s = std::make_unique<SystemTimeSource>();
    return *s;
}

void TimeSource::install(std::unique_ptr<TimeSource> source) { slot() = std::move(source); }

namespace {
// HORALUX_TIME_RATE: a whole number from 1 to MaxRate; anything else is said
// and runs at real time.
int rateFromEnvironment()
{
    const QByteArray value = qgetenv("HORALUX_TIME_RATE");
    if (value.isEmpty())
        return 1;
    bool ok = false;
    const int rate = value.trimmed().toInt(&ok);
    if (!ok || rate < 1 || rate > TimeSource::MaxRate) {
        qWarning("HORALUX_TIME_RATE is not a whole number from 1 to %d: %s", TimeSource::MaxRate, value.constData());
        return 1;
    }
    return rate;
}

// Of two moments that read the same local time (summer time ending), Qt takes
// the later; a clock told to start at it starts at the first.
QDateTime firstLocal(const QDateTime &local)
{
    constexpr qint64 kDayMs = 24 * 3600 * 1000;
    const QDate day = local.date();
    const QTime time = local.time();
    const qint64 asUtc = QDateTime(day, time, Qt::UTC).toMSecsSinceEpoch();
    QDateTime first = local;
    for (const qint64 probe : {asUtc - kDayMs, asUtc + kDayMs}) {
        const qint64 ms = asUtc - QDateTime::fromMSecsSinceEpoch(probe).offsetFromUtc() * 1000LL;
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms);
        if (at.date() == day && at.time() == time && at < first)
            first = at;
    }
    return first;
}
} // namespace

std::unique_ptr<TimeSource> TimeSource::fromEnvironment()
{
    const int rate = rateFromEnvironment();
    const QByteArray value = qgetenv("HORALUX_TIME");
    QDateTime start;
    if (!value.isEmpty()) {
        start = QDateTime::fromString(QString::fromLatin1(value), Qt::ISODateWithMs);
        if (!start.isValid())
            start = QDateTime::fromString(QString::fromLatin1(value), Qt::ISODate);
        if (!start.isValid())
            qWarning("HORALUX_TIME is not an ISO date-time: %s", value.constData());
    }
    if (!start.isValid()) {
        if (rate == 1)
            return std::make_unique<SystemTimeSource>();
        // A fast clock without a start runs on from now.
        return std::make_unique<SystemTimeSource>(QDateTime::currentDateTime(), rate);
    }
    // A written offset names the moment; without one it is a local time.
    start = start.timeSpec() == Qt::LocalTime ? firstLocal(start) : start.toLocalTime();
    return std::make_unique<SystemTimeSource>(start, rate);
}

namespace {
quint64 nextSourceId()
{
    static std::atomic<quint64> next{1};
    return next++;
}
} // namespace

SystemTimeSource::SystemTimeSource() : m_id(nextSourceId()) { m_monotonic.start(); }

SystemTimeSource::SystemTimeSource(const QDateTime &startAt, int rate)
    : m_startAt(startAt), m_startMs(startAt.toMSecsSinceEpoch()), m_rate(qBound(1, rate, MaxRate)), m_id(nextSourceId())
{
    m_monotonic.start();
}

namespace {
// Time held on this thread (TimeSource::Held), and the answers kept.
thread_local int held = 0;
struct Last {
    quint64 source = 0;
    qint64 ms = 0;
    QDateTime time;
};
thread_local Last last;
} // namespace

TimeSource::Held::Held()
{
    // The moment is the first call's inside, not one kept from before.
    if (held++ == 0)
        last.source = 0;
}

TimeSource::Held::~Held() { --held; }

qint64 SystemTimeSource::msSinceEpoch() const
{
    return m_startAt.isValid() ? m_startMs + monotonicMs() : QDateTime::currentMSecsSinceEpoch();
}

QDateTime SystemTimeSource::now() const
{
    // A clock's second asks for the time several times within a millisecond,
    // and every local time Qt makes reads the zone file's status anew: one
    // conversion per millisecond (and thread) gives the same answers.
    if (held && last.source == m_id)
        return last.time;
    const qint64 ms = m_startAt.isValid() ? monotonicMs() : QDateTime::currentMSecsSinceEpoch();
    if (last.source != m_id || last.ms != ms) {
        last.time = m_startAt.isValid() ? m_startAt.addMSecs(ms) : QDateTime::fromMSecsSinceEpoch(ms);
        last.source = m_id;
        last.ms = ms;
    }
    return last.time;
}

int SystemTimeSource::msInSecond() const
{
    // Zone offsets are whole seconds: the epoch's milliseconds are the local ones.
    if (held && last.source == m_id)
        return last.time.time().msec();
    const qint64 ms = msSinceEpoch();
    return int(((ms % 1000) + 1000) % 1000);
}

qint64 SystemTimeSource::monotonicMs() const { return m_monotonic.elapsed() * m_rate; }

ScopedManualTime::ScopedManualTime(const QDateTime &start)
{
    auto source = std::make_unique<ManualTimeSource>(start);
    m_source = source.get();
    TimeSource::install(std::move(source));
}

ScopedManualTime::~ScopedManualTime() { TimeSource::install(nullptr); }
