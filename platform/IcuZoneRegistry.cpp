#include "platform/IcuZoneRegistry.h"

#include <QDateTime>
#include <QDate>

#include <unicode/basictz.h>
#include <unicode/dtrule.h>
#include <unicode/locid.h>
#include <unicode/strenum.h>
#include <unicode/timezone.h>
#include <unicode/tzfmt.h>
#include <unicode/tznames.h>
#include <unicode/tzrule.h>

#include <algorithm>
#include <map>
#include <memory>

namespace horalux::platform {

namespace {

constexpr int kMaxCities = 4;
constexpr qint64 kDayMs = 86400000;

QString fromIcu(const icu::UnicodeString &s)
{
    return QString(reinterpret_cast<const QChar *>(s.getBuffer()), s.length());
}

icu::UnicodeString toIcu(const QString &s)
{
    return icu::UnicodeString(reinterpret_cast<const char16_t *>(s.utf16()), int32_t(s.size()));
}

void putLe16(QByteArray &b, int pos, uint16_t v)
{
    b[pos] = char(v & 0xFF);
    b[pos + 1] = char(v >> 8);
}

void putLe32(QByteArray &b, int pos, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[pos + i] = char((uint32_t(v) >> (8 * i)) & 0xFF);
}

struct SysDate {
    uint16_t month = 0, dayOfWeek = 0, week = 0, hour = 0, minute = 0, second = 0, ms = 0;
};

bool isLastKind(const icu::DateTimeRule &r, int monthLength)
{
    switch (r.getDateRuleType()) {
    case icu::DateTimeRule::DOW:
        return r.getRuleWeekInMonth() < 0;
    case icu::DateTimeRule::DOW_GEQ_DOM:
        return r.getRuleDayOfMonth() + 6 >= monthLength;
    case icu::DateTimeRule::DOW_LEQ_DOM:
        return r.getRuleDayOfMonth() >= monthLength;
    default:
        return false;
    }
}

// One transition in the "n-th weekday of the month (5 = last)" form. The
// date is that of the transition in the year of nearUtcMs, the time is the
// wall time just before it (standard time for the daylight date, summer time
// for the standard date), as the platform's zone records give it.
SysDate transitionDate(const icu::AnnualTimeZoneRule &rule, int year, int32_t rawMs, int32_t savingMs, bool isStandardDate)
{
    SysDate d;
    const int32_t prevDst = isStandardDate ? savingMs : 0;
    UDate start = 0;
    // Late in a year ICU may hand a rule that only starts next year (or one
    // that ended last year): its weekday form is the same in any year.
    bool found = false;
    for (int y : {year, year + 1, year - 1}) {
        if (rule.getStartInYear(y, rawMs, prevDst, start)) {
            found = true;
            break;
        }
    }
    if (!found)
        return d;
    qint64 wallMs = qint64(start) + rawMs + prevDst;
    const icu::DateTimeRule *r = rule.getRule();
    // The rule's own time of day as a wall time, to see whether the
    // transition crosses midnight (rules written as 24:00).
    qint64 ruleWall = r->getRuleMillisInDay();
    if (r->getTimeRuleType() == icu::DateTimeRule::STANDARD_TIME)
        ruleWall += prevDst;
    else if (r->getTimeRuleType() == icu::DateTimeRule::UTC_TIME)
        ruleWall += rawMs + prevDst;
    bool crosses = ruleWall < 0 || ruleWall > kDayMs;
    if (ruleWall == kDayMs)
        wallMs -= 1; // 24:00 is kept on its day as 23:59:59.999
    const QDateTime wall = QDateTime::fromMSecsSinceEpoch(wallMs, Qt::UTC);
    const QDate date = wall.date();
    const QTime time = wall.time();
    d.month = uint16_t(date.month());
    d.dayOfWeek = uint16_t(date.dayOfWeek() % 7);
    const int monthLength = date.daysInMonth();
    if (crosses)
        d.week = uint16_t(date.day() + 7 > monthLength ? 5 : (date.day() - 1) / 7 + 1);
    else
        d.week = uint16_t(isLastKind(*r, monthLength) ? 5 : std::min(5, (date.day() - 1) / 7 + 1));
    d.hour = uint16_t(time.hour());
    d.minute = uint16_t(time.minute());
    d.second = uint16_t(time.second());
    d.ms = uint16_t(time.msec());
    return d;
}

void putDate(QByteArray &b, int pos, const SysDate &d)
{
    putLe16(b, pos, 0); // year 0: the n-th weekday form
    putLe16(b, pos + 2, d.month);
    putLe16(b, pos + 4, d.dayOfWeek);
    putLe16(b, pos + 6, d.week);
    putLe16(b, pos + 8, d.hour);
    putLe16(b, pos + 10, d.minute);
    putLe16(b, pos + 12, d.second);
    putLe16(b, pos + 14, d.ms);
}

// Display texts are regrouped by their "-" and "+" signs; a city name must
// not bring in one of its own.
QString cityName(QString name)
{
    return name.replace(QLatin1Char('-'), QChar(0xFF0D)).replace(QLatin1Char('+'), QChar(0xFF0B));
}

} // namespace

QString IcuZoneRegistry::offsetText(int minutes)
{
    if (minutes == 0)
        return QStringLiteral("(UTC)");
    const int a = std::abs(minutes);
    return QStringLiteral("(UTC%1%2:%3)")
        .arg(minutes < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(a / 60, 2, 10, QLatin1Char('0'))
        .arg(a % 60, 2, 10, QLatin1Char('0'));
}

QByteArray IcuZoneRegistry::tziFor(const QString &ianaZone, qint64 nearUtcMs)
{
    QByteArray tzi(44, '\0');
    std::unique_ptr<icu::TimeZone> tz(icu::TimeZone::createTimeZone(toIcu(ianaZone)));
    auto *basic = dynamic_cast<icu::BasicTimeZone *>(tz.get());
    if (!basic)
        return tzi;
    UErrorCode status = U_ZERO_ERROR;
    icu::InitialTimeZoneRule *initial = nullptr;
    icu::AnnualTimeZoneRule *stdRule = nullptr;
    icu::AnnualTimeZoneRule *dstRule = nullptr;
    basic->getSimpleRulesNear(UDate(nearUtcMs), initial, stdRule, dstRule, status);
    std::unique_ptr<icu::InitialTimeZoneRule> ownInitial(initial);
    std::unique_ptr<icu::AnnualTimeZoneRule> ownStd(stdRule), ownDst(dstRule);
    if (U_FAILURE(status) || !initial)
        return tzi;
    const int32_t rawMs = initial->getRawOffset();
    putLe32(tzi, 0, -rawMs / 60000);
    putLe32(tzi, 4, 0);
    if (stdRule && dstRule && dstRule->getDSTSavings() != 0) {
        const int32_t savingMs = dstRule->getDSTSavings();
        const int year = QDateTime::fromMSecsSinceEpoch(nearUtcMs, Qt::UTC).date().year();
        putLe32(tzi, 8, -savingMs / 60000);
        putDate(tzi, 12, transitionDate(*stdRule, year, rawMs, savingMs, true));
        putDate(tzi, 28, transitionDate(*dstRule, year, rawMs, savingMs, false));
    }
    return tzi;
}

IcuZoneRegistry::IcuZoneRegistry(qint64 nearUtcMs)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::StringEnumeration> ids(
        icu::TimeZone::createTimeZoneIDEnumeration(UCAL_ZONE_TYPE_CANONICAL, nullptr, nullptr, status));
    if (U_FAILURE(status) || !ids)
        return;

    std::map<QString, QStringList> byWindowsId;
    while (const icu::UnicodeString *id = ids->snext(status)) {
        if (U_FAILURE(status))
            break;
        icu::UnicodeString win;
        UErrorCode s2 = U_ZERO_ERROR;
        icu::TimeZone::getWindowsID(*id, win, s2);
        if (U_SUCCESS(s2) && !win.isEmpty())
            byWindowsId[fromIcu(win)] << fromIcu(*id);
    }

    status = U_ZERO_ERROR;
    std::unique_ptr<icu::TimeZoneNames> names(icu::TimeZoneNames::createInstance(icu::Locale("ja"), status));
    if (U_FAILURE(status))
        names.reset();

    for (auto &[win, zones] : byWindowsId) {
        Zone z;
        z.windowsId = win;
        icu::UnicodeString golden;
        UErrorCode s2 = U_ZERO_ERROR;
        icu::TimeZone::getIDForWindowsID(toIcu(win), "001", golden, s2);
        z.goldenZone = U_SUCCESS(s2) && !golden.isEmpty() ? fromIcu(golden) : zones.first();
        zones.removeAll(z.goldenZone);
        zones.prepend(z.goldenZone);
        z.ianaZones = zones;

        std::unique_ptr<icu::TimeZone> tz(icu::TimeZone::createTimeZone(toIcu(z.goldenZone)));
        int32_t raw = 0, dst = 0;
        s2 = U_ZERO_ERROR;
        tz->getOffset(UDate(nearUtcMs), false, raw, dst, s2);
        z.rawOffsetMinutes = raw / 60000;

        QStringList cities;
        if (names) {
            for (const QString &iana : std::as_const(zones)) {
                icu::UnicodeString city;
                names->getExemplarLocationName(toIcu(iana), city);
                const QString c = cityName(fromIcu(city));
                if (!c.isEmpty() && !cities.contains(c))
                    cities << c;
                if (cities.size() == kMaxCities)
                    break;
            }
        }
        if (cities.isEmpty())
            cities << QStringLiteral("協定世界時");
        z.display = offsetText(z.rawOffsetMinutes) + QLatin1Char(' ') + cities.join(QStringLiteral("、"));
        z.tzi = tziFor(z.goldenZone, nearUtcMs);
        // ICU fits irregular zones with a rule of the year near the instant;
        // a rule that really holds gives the same record a year either side.
        constexpr qint64 yearMs = 365LL * 86400000;
        z.exactRules = tziFor(z.goldenZone, nearUtcMs - yearMs) == z.tzi && tziFor(z.goldenZone, nearUtcMs + yearMs) == z.tzi;
        m_zones.push_back(std::move(z));
    }
    std::stable_sort(m_zones.begin(), m_zones.end(), [](const Zone &a, const Zone &b) {
        return a.rawOffsetMinutes != b.rawOffsetMinutes ? a.rawOffsetMinutes < b.rawOffsetMinutes : a.windowsId < b.windowsId;
    });

    const QString base = timeZonesKeyPath();
    m_tree.createKey(base);
    for (const Zone &z : m_zones) {
        const QString key = base + QLatin1Char('\\') + z.windowsId;
        m_tree.createKey(key);
        m_tree.setValue(key, QStringLiteral("Display"), RegValue::fromString(z.display));
        m_tree.setValue(key, QStringLiteral("TZI"), RegValue::fromBinary(z.tzi));
    }
}

QStringList IcuZoneRegistry::subkeyNames(const QString &path) const
{
    // The zones in their own order, not the tree's alphabetical one.
    if (RegistryRoot::normalizePath(path).compare(timeZonesKeyPath(), Qt::CaseInsensitive) == 0) {
        QStringList out;
        for (const Zone &z : m_zones)
            out << z.windowsId;
        return out;
    }
    return m_tree.subkeyNames(path);
}

} // namespace horalux::platform
