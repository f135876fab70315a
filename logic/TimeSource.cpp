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

std::unique_ptr<TimeSource> TimeSource::fromEnvironment()
{
    const QByteArray value = qgetenv("HORALUX_TIME");
    if (value.isEmpty())
        return std::make_unique<SystemTimeSource>();
    QDateTime start = QDateTime::fromString(QString::fromLatin1(value), Qt::ISODateWithMs);
    if (!start.isValid())
        start = QDateTime::fromString(QString::fromLatin1(value), Qt::ISODate);
    if (!start.isValid()) {
        qWarning("HORALUX_TIME is not an ISO date-time: %s", value.constData());
        return std::make_unique<SystemTimeSource>();
    }
    start.setTimeSpec(Qt::LocalTime);
    return std::make_unique<SystemTimeSource>(start);
}

namespace {
quint64 nextSourceId()
{
    static std::atomic<quint64> next{1};
    return next++;
}
} // namespace

SystemTimeSource::SystemTimeSource() : m_id(nextSourceId()) { m_monotonic.start(); }

SystemTimeSource::SystemTimeSource(const QDateTime &startAt)
    : m_startAt(startAt), m_startMs(startAt.toMSecsSinceEpoch()), m_id(nextSourceId())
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
    return m_startAt.isValid() ? m_startMs + m_monotonic.elapsed() : QDateTime::currentMSecsSinceEpoch();
}

QDateTime SystemTimeSource::now() const
{
    // A clock's second asks for the time several times within a millisecond,
    // and every local time Qt makes reads the zone file's status anew: one
    // conversion per millisecond (and thread) gives the same answers.
    if (held && last.source == m_id)
        return last.time;
    const qint64 ms = m_startAt.isValid() ? m_monotonic.elapsed() : QDateTime::currentMSecsSinceEpoch();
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

qint64 SystemTimeSource::monotonicMs() const { return m_monotonic.elapsed(); }

ScopedManualTime::ScopedManualTime(const QDateTime &start)
{
    auto source = std::make_unique<ManualTimeSource>(start);
    m_source = source.get();
    TimeSource::install(std::move(source));
}

ScopedManualTime::~ScopedManualTime() { TimeSource::install(nullptr); }
