#include "TimeZones.h"

#include "platform/Registry.h"

#include <QDate>

namespace {

uint16_t le16(const QByteArray &b, int pos) { return uint16_t(uchar(b[pos]) | uchar(b[pos + 1]) << 8); }

uint32_t le32(const QByteArray &b, int pos)
{
    return uint32_t(uchar(b[pos])) | uint32_t(uchar(b[pos + 1])) << 8 | uint32_t(uchar(b[pos + 2])) << 16 |
           uint32_t(uchar(b[pos + 3])) << 24;
}

void put16(QByteArray &b, int pos, uint16_t v)
{
    b[pos] = char(v & 0xFF);
    b[pos + 1] = char(v >> 8);
}

void put32(QByteArray &b, int pos, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[pos + i] = char((v >> (8 * i)) & 0xFF);
}

ZoneDate readDate(const QByteArray &b, int pos)
{
    ZoneDate d;
    d.year = le16(b, pos);
    d.month = le16(b, pos + 2);
    d.dayOfWeek = le16(b, pos + 4);
    d.day = le16(b, pos + 6);
    d.hour = le16(b, pos + 8);
    d.minute = le16(b, pos + 10);
    d.second = le16(b, pos + 12);
    d.milliseconds = le16(b, pos + 14);
    return d;
}

void writeDate(QByteArray &b, int pos, const ZoneDate &d)
{
    put16(b, pos, d.year);
    put16(b, pos + 2, d.month);
    put16(b, pos + 4, d.dayOfWeek);
    put16(b, pos + 6, d.day);
    put16(b, pos + 8, d.hour);
    put16(b, pos + 10, d.minute);
    put16(b, pos + 12, d.second);
    put16(b, pos + 14, d.milliseconds);
}

// A record from a tampered store must not make nonsense dates: a rule
// outside these limits means no summer time.
bool validRule(const ZoneDate &d)
{
    if (d.month < 1 || d.month > 12 || d.hour > 23 || d.minute > 59)
        return false;
    if (d.year == 0)
        return d.dayOfWeek <= 6 && d.day >= 1 && d.day <= 5;
    return d.day >= 1 && d.day <= 31;
}

constexpr qint64 kMinuteMs = 60000;

// The transition's day in the given year and month (the n-th weekday, 5 =
// the last one; or the fixed day of an absolute rule).
int ruleDay(const ZoneDate &rule, int year)
{
    const QDate first(year, rule.month, 1);
    const int monthLength = first.daysInMonth();
    if (rule.year != 0)
        return std::min<int>(rule.day, monthLength);
    const int firstDow = first.dayOfWeek() % 7; // 0 = Sunday
    int day = 1 + (rule.dayOfWeek - firstDow + 7) % 7 + 7 * (rule.day - 1);
    while (day > monthLength)
        day -= 7;
    return day;
}

// Compares a wall time (given as its date and ms of day) with the rule's
// transition moment in that year: <0 before, 0 at, >0 after. Seconds of the
// rule are not part of the moment, as in the platform's own rule.
int compareWithRule(const QDate &date, qint64 msOfDay, const ZoneDate &rule)
{
    if (date.month() != rule.month)
        return date.month() < rule.month ? -1 : 1;
    const int limitDay = ruleDay(rule, date.year());
    const qint64 limit = ((qint64(limitDay) * 24 + rule.hour) * 60 + rule.minute) * kMinuteMs;
    const qint64 now = qint64(date.day()) * 24 * 60 * kMinuteMs + msOfDay / 1000 * 1000;
    return now < limit ? -1 : (now > limit ? 1 : 0);
}

void split(qint64 ms, QDate &date, qint64 &msOfDay)
{
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    date = t.date();
    msOfDay = t.time().msecsSinceStartOfDay();
}

} // namespace

CityRecord CityRecord::fromBytes(const QByteArray &bytes)
{
    QByteArray b = bytes.left(Size);
    b.resize(Size, '\0');
    CityRecord r;
    r.bias = int32_t(le32(b, 0));
    r.standardBias = int32_t(le32(b, 4));
    r.daylightBias = int32_t(le32(b, 8));
    r.standardDate = readDate(b, 12);
    r.daylightDate = readDate(b, 28);
    r.summerFlag = le32(b, 44);
    return r;
}

QByteArray CityRecord::toBytes() const
{
    QByteArray b(Size, '\0');
    put32(b, 0, uint32_t(bias));
    put32(b, 4, uint32_t(standardBias));
    put32(b, 8, uint32_t(daylightBias));
    writeDate(b, 12, standardDate);
    writeDate(b, 28, daylightDate);
    put32(b, 44, summerFlag);
    return b;
}

CityRecord CityRecord::noCity()
{
    CityRecord r;
    r.bias = -1;
    return r;
}

namespace TimeZones {

QString TimeZonesKeyPath() { return QStringLiteral("\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Time Zones"); }
QString OlderTimeZonesKeyPath() { return QStringLiteral("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Time Zones"); }
QString EntrySeparator() { return QStringLiteral("@\\@"); }

QStringList FillZoneLists(horalux::platform::RegistryRoot &localMachine)
{
    horalux::platform::RegistryKey key(localMachine);
    QString path = TimeZonesKeyPath();
    if (!key.openKeyReadOnly(path)) {
        path = OlderTimeZonesKeyPath();
        if (!key.openKeyReadOnly(path))
            return {};
    }
    const QStringList subkeys = key.getKeyNames();
    key.closeKey();

    QStringList entries;
    for (const QString &sub : subkeys) {
        if (!key.openKeyReadOnly(path + QLatin1Char('\\') + sub))
            continue;
        if (const auto display = key.readString(QStringLiteral("Display")))
            entries << *display + EntrySeparator() + sub;
        key.closeKey();
    }

    QStringList west, middle, east;
    for (const QString &e : std::as_const(entries)) {
        if (e.contains(QLatin1Char('-')))
            west << e;
        else if (!e.contains(QLatin1Char('+')))
            middle << e;
        else
            east << e;
    }
    return west + middle + east;
}

CityRecord ReadZoneRecord(horalux::platform::RegistryRoot &localMachine, const QString &entry)
{
    CityRecord zero = CityRecord::fromBytes(QByteArray());
    const qsizetype sep = entry.indexOf(EntrySeparator());
    const QString subkey = sep < 0 ? entry : entry.mid(sep + EntrySeparator().size());
    horalux::platform::RegistryKey key(localMachine);
    if (!key.openKeyReadOnly(TimeZonesKeyPath() + QLatin1Char('\\') + subkey) &&
        !key.openKeyReadOnly(OlderTimeZonesKeyPath() + QLatin1Char('\\') + subkey))
        return zero;
    const auto tzi = key.readBinary(QStringLiteral("TZI"));
    if (!tzi)
        return zero;
    CityRecord r = CityRecord::fromBytes(tzi->left(CityRecord::TziSize));
    r.summerFlag = 0;
    return r;
}

QString ZoneDisplayName(const QString &entry, bool shortForm)
{
    const qsizetype sep = entry.indexOf(EntrySeparator());
    QString text = sep < 0 ? entry : entry.left(sep);
    if (!shortForm)
        return text;
    const qsizetype paren = text.indexOf(QLatin1Char(')'));
    if (paren >= 0)
        text = text.mid(paren + 1);
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon >= 0)
        return text.left(colon);
    const qsizetype comma = text.indexOf(QStringLiteral("、"));
    if (comma >= 0)
        return text.left(comma);
    return text;
}

int CityOffsetMinutes(qint64 utcMs, const CityRecord &r)
{
    // The description as the city uses it: its summer time counts only
    // when the city's box was checked.
    const qint64 bias = r.bias;
    const qint64 daylightBias = r.summerTimeOn() ? r.daylightBias : 0;
    const qint64 standardBias = r.standardBias;
    const bool rules = r.daylightDate.month != 0 && validRule(r.daylightDate) && validRule(r.standardDate);
    if (!rules)
        return int(-(bias + standardBias));

    // The standard date is given in summer time, the daylight date in standard time.
    QDate summerDate, standardDate;
    qint64 summerMs = 0, standardMs = 0;
    split(utcMs - (bias + daylightBias) * kMinuteMs, summerDate, summerMs);
    split(utcMs - (bias + standardBias) * kMinuteMs, standardDate, standardMs);
    // Both rules are those of one year, the standard time's: in the last hour
    // of a year the summer-time reading is already in the next one, past all
    // of this year's changes (taken on its own, it would be before next
    // year's end of summer time, and the winter would read as summer).
    const bool beforeStandard = summerDate.year() == standardDate.year()
                                    ? compareWithRule(summerDate, summerMs, r.standardDate) < 0
                                    : summerDate.year() < standardDate.year();
    const bool afterDaylight = compareWithRule(standardDate, standardMs, r.daylightDate) >= 0;

    bool summer;
    if (r.daylightDate.month < r.standardDate.month)
        summer = beforeStandard && afterDaylight; // northern: one period inside the year
    else
        summer = beforeStandard || afterDaylight; // southern: the period spans the new year
    return int(-(bias + (summer ? daylightBias : standardBias)));
}

QDateTime CityTime(const QDateTime &when, const CityRecord &record, bool *summerFlag)
{
    if (summerFlag)
        *summerFlag = record.summerTimeOn();
    const qint64 utcMs = when.toMSecsSinceEpoch();
    const int offset = CityOffsetMinutes(utcMs, record);
    // Offsets beyond what any zone can have come only from a broken record.
    const int clamped = std::clamp(offset, -14 * 60, 14 * 60);
    return QDateTime::fromMSecsSinceEpoch(utcMs, Qt::UTC).toOffsetFromUtc(clamped * 60);
}


} // namespace TimeZones
