/*
 * Holds one process-wide time source, made on first use as the system clock unless another was
 * installed. HORALUX_TIME starts a system source at a given local date-time that then runs on at
 * the monotonic rate. ScopedManualTime installs a manual source for its scope and empties the slot
 * afterwards, so the next instance() builds a fresh system source.
 */
#include "TimeSource.h"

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

void TimeSource::installFromEnvironment()
{
    const QByteArray value = qgetenv("HORALUX_TIME");
    if (value.isEmpty())
        return;
    // Parsed with milliseconds first, then without.
    QDateTime start = QDateTime::fromString(QString::fromLatin1(value), Qt::ISODateWithMs);
    if (!start.isValid())
        start = QDateTime::fromString(QString::fromLatin1(value), Qt::ISODate);
    if (!start.isValid()) {
        qWarning("HORALUX_TIME is not an ISO date-time: %s", value.constData());
        return;
    }
    // The date and time fields are kept as local time, whatever offset the string carried.
    start.setTimeSpec(Qt::LocalTime);
    install(std::make_unique<SystemTimeSource>(start));
}

SystemTimeSource::SystemTimeSource() { m_monotonic.start(); }

SystemTimeSource::SystemTimeSource(const QDateTime &startAt) : m_startAt(startAt) { m_monotonic.start(); }

QDateTime SystemTimeSource::now() const
{
    if (!m_startAt.isValid())
        return QDateTime::currentDateTime();
    // Runs on from the start at the monotonic rate, so changes to the system clock after start do
    // not move it.
    return m_startAt.addMSecs(m_monotonic.elapsed());
}

qint64 SystemTimeSource::monotonicMs() const { return m_monotonic.elapsed(); }

ScopedManualTime::ScopedManualTime(const QDateTime &start)
{
    auto source = std::make_unique<ManualTimeSource>(start);
    m_source = source.get();
    TimeSource::install(std::move(source));
}

ScopedManualTime::~ScopedManualTime() { TimeSource::install(nullptr); }
