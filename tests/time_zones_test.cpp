// The world-clock zone list built from ICU, the zone records and the city
// time rule, checked against ICU's own conversion.
#include "options/TimeZones.h"

#include "ClockSettings.h"
#include "TimeSource.h"
#include "platform/IcuZoneRegistry.h"
#include "platform/RegFileStore.h"
#include "support/TestSupport.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include <unicode/basictz.h>
#include <unicode/timezone.h>

#include <memory>

using horalux::platform::IcuZoneRegistry;
using horalux::platform::RegTree;
using horalux::platform::RegValue;

// Declared in Qt's namespace so googletest finds it by argument-dependent lookup and prints
// QStrings as quoted text in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// Returns milliseconds since the epoch for a wall time read as UTC. The noon default keeps
// day-level checks away from midnight.
qint64 utcMs(int y, int m, int d, int h = 12, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC).toMSecsSinceEpoch();
}

// One registry, built on first use, with rules taken as they stand at 1 January 2026 UTC. It is
// shared by the tests that scan every zone, so the registry is built once.
IcuZoneRegistry &zoneList()
{
    // Rules as they stand in the middle of the years the tests look at.
    static IcuZoneRegistry registry(utcMs(2026, 1, 1));
    return registry;
}

// Takes the field after the first separator, that is, the zone's subkey. For "x@\@a@\@b" the
// result is "a".
QString subkeyOf(const QString &entry) { return entry.section(TimeZones::EntrySeparator(), 1); }

// Minutes east of UTC in an entry's "(UTC±hh:mm)".
int offsetOf(const QString &entry)
{
    // Worked values: "(UTC) ..." gives 0, "(UTC+09:00) ..." gives 540 and "(UTC-03:30) ..." gives
    // -210. The 99999 returned for no match is the sentinel the list test checks for.
    static const QRegularExpression re(QStringLiteral("^\\(UTC(?:([+-])(\\d\\d):(\\d\\d))?\\) "));
    const auto m = re.match(entry);
    if (!m.hasMatch())
        return 99999;
    if (m.captured(1).isEmpty())
        return 0;
    const int v = m.captured(2).toInt() * 60 + m.captured(3).toInt();
    return m.captured(1) == QLatin1String("-") ? -v : v;
}

// Builds a recurring rule date, with the year left 0. As the cases below use it, day is the week
// of the month (5 for the last one) and dayOfWeek 0 is Sunday. For example, rule(3, 0, 2, 2) is
// the second Sunday of March at 02:00.
ZoneDate rule(int month, int dow, int week, int hour, int minute = 0)
{
    ZoneDate d;
    d.month = uint16_t(month);
    d.dayOfWeek = uint16_t(dow);
    d.day = uint16_t(week);
    d.hour = uint16_t(hour);
    d.minute = uint16_t(minute);
    return d;
}

// bias is in minutes west of UTC: 300 gives -300 minutes, that is UTC-5, in the rule table.
// standardBias is left as CityRecord sets it.
CityRecord record(int bias, int daylightBias, ZoneDate standard, ZoneDate daylight, uint32_t flag)
{
    CityRecord r;
    r.bias = bias;
    r.daylightBias = daylightBias;
    r.standardDate = standard;
    r.daylightDate = daylight;
    r.summerFlag = flag;
    return r;
}

} // namespace

TEST(ZoneList, OneEntryPerWindowsIdGroupedWestMiddleEast)
{
    // A registry of its own rather than the shared one, so this test also covers building it.
    IcuZoneRegistry registry(utcMs(2026, 1, 1));
    const QStringList entries = TimeZones::FillZoneLists(registry);
    ASSERT_GT(entries.size(), 100);
    // Exactly one entry for each zone the registry holds.
    EXPECT_EQ(qsizetype(registry.zones().size()), entries.size());

    QSet<QString> ids;
    for (const QString &e : entries) {
        // Duplicates are found by subkey, so two entries for one zone fail here even if their
        // display texts differ.
        EXPECT_FALSE(ids.contains(subkeyOf(e))) << "twice: " << e.toStdString();
        ids.insert(subkeyOf(e));
        EXPECT_NE(offsetOf(e), 99999) << e.toStdString();
        // Only the offset may carry a sign: the regrouping reads the whole entry.
        const QString cities = e.section(QStringLiteral(") "), 1).section(TimeZones::EntrySeparator(), 0, 0);
        EXPECT_FALSE(cities.contains(QLatin1Char('-')) || cities.contains(QLatin1Char('+'))) << e.toStdString();
    }

    // -, no sign, +; within each group by offset as the list gives them.
    int group = 0, lastOffset = -100000;
    qsizetype lastGreenwich = -1, firstEast = -1;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const int off = offsetOf(entries[i]);
        const int g = off < 0 ? 0 : off == 0 ? 1 : 2;
        EXPECT_GE(g, group) << entries[i].toStdString();
        if (g != group)
            lastOffset = -100000;
        group = g;
        EXPECT_GE(off, lastOffset) << entries[i].toStdString();
        lastOffset = off;
        if (g == 1)
            lastGreenwich = i;
        if (g == 2 && firstEast < 0)
            firstEast = i;
    }
    // There must be an offset-zero group, and the east group must start on the very next row as a
    // separate entry.
    ASSERT_GE(lastGreenwich, 0);
    EXPECT_EQ(firstEast, lastGreenwich + 1) << "two separate rows";
    EXPECT_NE(entries[lastGreenwich], entries[firstEast]);

    EXPECT_TRUE(entries.contains(QStringLiteral("(UTC) 協定世界時@\\@UTC")));
    const auto tokyo = std::find_if(entries.begin(), entries.end(), [](const QString &e) { return e.endsWith(QStringLiteral("@\\@Tokyo Standard Time")); });
    ASSERT_NE(tokyo, entries.end());
    EXPECT_TRUE(tokyo->startsWith(QStringLiteral("(UTC+09:00) 東京"))) << tokyo->toStdString();
    EXPECT_EQ(TimeZones::ZoneDisplayName(*tokyo, true), QStringLiteral(" 東京"));
    // Each "、" separates two cities, so at most three of them means at most four cities. The short
    // form is the first city with a leading space.
    EXPECT_LE(tokyo->count(QStringLiteral("、")), 3) << "at most four cities";
}

TEST(ZoneList, RecordsMatchThePlatformsOwnForWellKnownZones)
{
    // The same records whenever in the year the list is built: late in a year
    // ICU's nearest rules may already be next year's.
    for (const qint64 near : {utcMs(2026, 1, 1), utcMs(2026, 7, 1), utcMs(2026, 12, 12), utcMs(2026, 12, 31)}) {
    SCOPED_TRACE(QDateTime::fromMSecsSinceEpoch(near, Qt::UTC).toString(Qt::ISODate).toStdString());
    IcuZoneRegistry registry(near);
    // Expected values are in minutes west: Tokyo at UTC+9 is -540, India at UTC+5:30 is -330 and
    // Newfoundland at UTC-3:30 is 210. Zones without summer time have zero dates and a
    // daylightBias of 0.
    const struct {
        const char *id;
        int bias, daylightBias;
        ZoneDate standard, daylight;
    } cases[] = {
        {"Tokyo Standard Time", -540, 0, {}, {}},
        {"W. Europe Standard Time", -60, -60, rule(10, 0, 5, 3), rule(3, 0, 5, 2)},
        {"GMT Standard Time", 0, -60, rule(10, 0, 5, 2), rule(3, 0, 5, 1)},
        {"Pacific Standard Time", 480, -60, rule(11, 0, 1, 2), rule(3, 0, 2, 2)},
        {"AUS Eastern Standard Time", -600, -60, rule(4, 0, 1, 3), rule(10, 0, 1, 2)},
        {"India Standard Time", -330, 0, {}, {}},
        {"Newfoundland Standard Time", 210, -60, rule(11, 0, 1, 2), rule(3, 0, 2, 2)},
    };
    for (const auto &c : cases) {
        // Only the subkey after the separator selects the zone; the "x" in front of it plays no
        // part.
        const CityRecord r = TimeZones::ReadZoneRecord(registry, QStringLiteral("x@\\@") + QLatin1String(c.id));
        EXPECT_EQ(r.bias, c.bias) << c.id;
        // The same for every case: standardBias 0, year 0 in both rule dates (recurring rules) and
        // summerFlag 0, so the flag is never taken from zone data.
        EXPECT_EQ(r.standardBias, 0) << c.id;
        EXPECT_EQ(r.daylightBias, c.daylightBias) << c.id;
        for (const auto &[got, want] : {std::pair{r.standardDate, c.standard}, std::pair{r.daylightDate, c.daylight}}) {
            EXPECT_EQ(got.year, 0) << c.id;
            EXPECT_EQ(got.month, want.month) << c.id;
            EXPECT_EQ(got.dayOfWeek, want.dayOfWeek) << c.id;
            EXPECT_EQ(got.day, want.day) << c.id;
            EXPECT_EQ(got.hour, want.hour) << c.id;
            EXPECT_EQ(got.minute, want.minute) << c.id;
        }
        EXPECT_EQ(r.summerFlag, 0u) << c.id;
    }
    }
}

TEST(ZoneList, IsReadOnly)
{
    IcuZoneRegistry registry(utcMs(2026, 1, 1));
    horalux::platform::RegistryKey key(registry);
    // A path outside the zone list fails to open with the second argument true. A zone key opens
    // with false, but writing a value to it fails, and an unrelated path is reported as absent.
    EXPECT_FALSE(key.openKey(QStringLiteral("SOFTWARE\\Other"), true));
    ASSERT_TRUE(key.openKey(IcuZoneRegistry::timeZonesKeyPath() + QStringLiteral("\\UTC"), false));
    EXPECT_FALSE(key.writeString(QStringLiteral("Display"), QStringLiteral("x")));
    EXPECT_FALSE(registry.keyExists(QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths")));
}

// CityTime with the summer flag on agrees with ICU for every zone that has
// summer time, and with it off shows standard time all year. Zones whose
// rules the record cannot hold exactly (fixed-day or "Sun>=12" rules) are
// compared too; their disagreements are counted and listed, not failed.
TEST(CityTime, AgreesWithIcuForEveryZone)
{
    IcuZoneRegistry &registry = zoneList();
    int zonesWithSummer = 0, compared = 0, nearTransition = 0, inexactZones = 0, inexactMisses = 0;
    QStringList inexactNames;
    for (const auto &z : registry.zones()) {
        const CityRecord base = TimeZones::ReadZoneRecord(registry, QStringLiteral("@\\@") + z.windowsId);
        // Only zones with summer time are checked here; the next test covers the others.
        if (!base.hasSummerTime())
            continue;
        ++zonesWithSummer;
        // Zones flagged inexact are still compared, but their mismatches are counted and named
        // rather than failed.
        if (!z.exactRules) {
            ++inexactZones;
            inexactNames << z.windowsId;
        }
        // The ICU zone is looked up by the zone's goldenZone id. The BasicTimeZone cast is needed
        // for getNextTransition.
        std::unique_ptr<icu::TimeZone> tz(icu::TimeZone::createTimeZone(icu::UnicodeString(z.goldenZone.utf16())));
        auto *basic = dynamic_cast<icu::BasicTimeZone *>(tz.get());
        ASSERT_NE(basic, nullptr);
        // A copy of the record with the summer flag set; base keeps flag 0 for the standard-time
        // check.
        CityRecord on = base;
        on.summerFlag = 1;
        // The 1st and 15th of every month, and every hour around each new
        // year (where the city's summer-time date and its standard-time date
        // can lie in different years).
        std::vector<qint64> instants;
        // Each year adds 24 instants (the 1st and 15th of 12 months) and 48 hourly ones around the
        // year end, so each zone gets 3 × 72 = 216 instants.
        for (int year = 2025; year <= 2027; ++year) {
            for (int month = 1; month <= 12; ++month)
                for (int day : {1, 15})
                    instants.push_back(utcMs(year, month, day));
            for (int hour = 0; hour < 48; ++hour)
                instants.push_back(utcMs(year, 12, 31, 0) + hour * 3600000LL);
        }
        for (const qint64 t : instants) {
            // Within an hour of one of ICU's transitions the two may
            // disagree by the rounding of the rule's time; skip and count.
            icu::TimeZoneTransition tr;
            // The search starts an hour before t and includes a transition exactly there. Any
            // transition within an hour either side of t skips the instant.
            const bool hasNext = basic->getNextTransition(UDate(t - 3600000), true, tr);
            if (hasNext && std::abs(qint64(tr.getTime()) - t) <= 3600000) {
                ++nearTransition;
                continue;
            }
            int32_t raw = 0, dst = 0;
            UErrorCode st = U_ZERO_ERROR;
            // With local set to false, t is read as UTC. raw + dst is in milliseconds and is
            // divided by 1000 to compare with offsetFromUtc seconds.
            tz->getOffset(UDate(t), false, raw, dst, st);
            ASSERT_TRUE(U_SUCCESS(st));
            const QDateTime at = QDateTime::fromMSecsSinceEpoch(t, Qt::UTC);
            bool flag = false;
            const QDateTime city = TimeZones::CityTime(at, on, &flag);
            EXPECT_TRUE(flag);
            // CityTime must keep the same instant; only the offset it carries may differ.
            EXPECT_EQ(city.toMSecsSinceEpoch(), t);
            if (z.exactRules) {
                EXPECT_EQ(city.offsetFromUtc(), (raw + dst) / 1000)
                    << z.windowsId.toStdString() << " (" << z.goldenZone.toStdString() << ") at "
                    << at.toString(Qt::ISODate).toStdString();
            } else if (city.offsetFromUtc() != (raw + dst) / 1000) {
                ++inexactMisses;
            }
            // With the flag 0 the result must report no summer time and sit at the standard
            // offset, -bias × 60 seconds.
            const QDateTime standard = TimeZones::CityTime(at, base, &flag);
            EXPECT_FALSE(flag);
            EXPECT_EQ(standard.offsetFromUtc(), -base.bias * 60) << z.windowsId.toStdString();
            ++compared;
        }
    }
    EXPECT_GT(zonesWithSummer, 30);
    // Each zone has 216 instants, so more than 60 per zone means most instants survive the
    // transition skip.
    EXPECT_GT(compared, zonesWithSummer * 60);
    // A handful at most: most of the world's rules are "n-th weekday" ones.
    EXPECT_LE(inexactZones, 6) << inexactNames.join(", ").toStdString();
    // Printed for the log only; none of these counts beyond the asserts above fail the test.
    std::printf("zones with summer time: %d, instants compared: %d, skipped near a transition: %d\n"
                "zones with rules the record cannot hold exactly: %d (%s), instants where they differ from ICU: %d\n",
                zonesWithSummer, compared, nearTransition, inexactZones, qPrintable(inexactNames.join(", ")), inexactMisses);
}

TEST(CityTime, ZonesWithoutSummerTimeKeepTheirStandardOffset)
{
    IcuZoneRegistry &registry = zoneList();
    for (const auto &z : registry.zones()) {
        CityRecord r = TimeZones::ReadZoneRecord(registry, QStringLiteral("@\\@") + z.windowsId);
        if (r.hasSummerTime())
            continue;
        // A zone read as having no summer time must have no standard date either.
        EXPECT_EQ(r.standardDate.month, 0) << z.windowsId.toStdString();
        // Both flag values must give the zone's raw offset on the 10th of every month at noon UTC.
        for (uint32_t flag : {0u, 1u}) {
            r.summerFlag = flag;
            for (int month = 1; month <= 12; ++month)
                EXPECT_EQ(TimeZones::CityTime(QDateTime::fromMSecsSinceEpoch(utcMs(2026, month, 10), Qt::UTC), r).offsetFromUtc(),
                          z.rawOffsetMinutes * 60)
                    << z.windowsId.toStdString();
        }
    }
}

TEST(CityTime, RuleTable)
{
    // New York: a bias of 300 with daylightBias -60 gives UTC-5 in winter and UTC-4 in summer. For
    // example, the 2nd Sunday of March 2026 is the 8th, and 07:00 UTC is 02:00 EST, the switch
    // moment.
    const CityRecord newYork = record(300, -60, rule(11, 0, 1, 2), rule(3, 0, 2, 2), 1);
    const CityRecord sydney = record(-600, -60, rule(4, 0, 1, 3), rule(10, 0, 1, 2), 1);
    // Week 5 means the last such weekday. In March 2026 that is the 29th, and at 01:00 UTC (02:00
    // at UTC+1) the offset becomes UTC+2.
    const CityRecord lastSunday = record(-60, -60, rule(10, 0, 5, 3), rule(3, 0, 5, 2), 1);
    // With a year set, day is taken as a day of the month. At 01:00 UTC on 30 March (02:00 at
    // UTC+1) summer time starts; at 00:59 UTC it has not.
    CityRecord absolute = record(-60, -60, rule(10, 0, 25, 3), rule(3, 0, 30, 2), 1);
    absolute.standardDate.year = absolute.daylightDate.year = 2026;
    // Month 13 and a zero standard month are both invalid rules, and each must give the standard
    // offset all year.
    CityRecord badRule = newYork;
    badRule.daylightDate.month = 13;
    CityRecord noStandardDate = newYork;
    noStandardDate.standardDate.month = 0;
    const struct {
        const char *label;
        CityRecord rec;
        qint64 utc;
        int offsetMinutes;
    } cases[] = {
        {"New York winter", newYork, utcMs(2026, 1, 15), -300},
        {"New York summer", newYork, utcMs(2026, 7, 1), -240},
        {"New York: 2nd Sunday of March 2026 is the 8th, 01:59 EST", newYork, utcMs(2026, 3, 8, 6, 59), -300},
        {"New York: 02:00 EST starts summer time", newYork, utcMs(2026, 3, 8, 7, 0), -240},
        {"New York: 1st Sunday of November 2026 is the 1st, 01:59 EDT", newYork, utcMs(2026, 11, 1, 5, 59), -240},
        {"New York: 02:00 EDT ends it", newYork, utcMs(2026, 11, 1, 6, 0), -300},
        {"Sydney (south) in January", sydney, utcMs(2026, 1, 15), 660},
        {"Sydney in July", sydney, utcMs(2026, 7, 15), 600},
        {"Sydney: starts 4 Oct 2026 02:00 standard", sydney, utcMs(2026, 10, 3, 16, 0), 660},
        {"Sydney: before that", sydney, utcMs(2026, 10, 3, 15, 59), 600},
        {"last Sunday of March 2026 is the 29th", lastSunday, utcMs(2026, 3, 29, 1, 0), 120},
        {"the day before", lastSunday, utcMs(2026, 3, 28, 1, 0), 60},
        {"last Sunday of October 2027 is the 31st", lastSunday, utcMs(2027, 10, 31, 0, 59), 120},
        {"absolute dates", absolute, utcMs(2026, 3, 30, 1, 0), 120},
        {"absolute dates, before", absolute, utcMs(2026, 3, 30, 0, 59), 60},
        {"summer flag off", [&] { CityRecord r = newYork; r.summerFlag = 0; return r; }(), utcMs(2026, 7, 1), -300},
        {"flag other than 1 is off", [&] { CityRecord r = newYork; r.summerFlag = 0x100; return r; }(), utcMs(2026, 7, 1), -300},
        {"month 13: no summer time", badRule, utcMs(2026, 7, 1), -300},
        {"no standard date: no summer time", noStandardDate, utcMs(2026, 7, 1), -300},
        {"broken bias is held within a day", record(100000, 0, {}, {}, 0), utcMs(2026, 7, 1), -14 * 60},
    };
    for (const auto &c : cases) {
        // Every case is also checked for a valid result, including the out-of-range bias of 100000
        // minutes, which this table expects to come out as UTC-14.
        const QDateTime t = TimeZones::CityTime(QDateTime::fromMSecsSinceEpoch(c.utc, Qt::UTC), c.rec);
        EXPECT_EQ(t.offsetFromUtc(), c.offsetMinutes * 60) << c.label;
        EXPECT_TRUE(t.isValid()) << c.label;
    }
}

TEST(CityTime, LocalTimeIsConvertedWithTheRulesOfItsDate)
{
    // A January preview in July still uses the January offset of the local zone.
    horalux::test::ScopedTimeZone berlin("Europe/Berlin");
    const CityRecord tokyo = record(-540, 0, {}, {}, 0);
    const QDateTime winterLocal(QDate(2026, 1, 10), QTime(9, 0), Qt::LocalTime);
    const QDateTime summerLocal(QDate(2026, 7, 10), QTime(9, 0), Qt::LocalTime);
    EXPECT_EQ(TimeZones::CityTime(winterLocal, tokyo).time(), QTime(17, 0));
    EXPECT_EQ(TimeZones::CityTime(summerLocal, tokyo).time(), QTime(16, 0));
    EXPECT_EQ(TimeZones::CityTime(summerLocal, tokyo).toString(QStringLiteral("yy/MM/dd hh:mm")), QStringLiteral("26/07/10 16:00"));
}

TEST(CityTime, ALocalMomentInTheCitysSummer)
{
    horalux::test::ScopedTimeZone utc("UTC");
    // 03:30 UTC on 1 July falls in New York's summer, UTC-4, so the city time is 23:30 on 30 June
    // and the flag reports summer time.
    const QDateTime local(QDate(2026, 7, 1), QTime(3, 30), Qt::LocalTime);
    const CityRecord newYork = record(300, -60, rule(11, 0, 1, 2), rule(3, 0, 2, 2), 1);
    bool flag = false;
    const QDateTime t = TimeZones::CityTime(local, newYork, &flag);
    EXPECT_TRUE(flag);
    EXPECT_EQ(t.toString(QStringLiteral("yy/MM/dd hh:mm")), QStringLiteral("26/06/30 23:30"));
}

TEST(ZoneRecord, MissingZonesLongRecordsAndOlderPath)
{
    // An in-memory tree with three zone keys: a TZI longer than the record, a shorter one, and a
    // TZI stored as a string.
    RegTree machine;
    const QString base = TimeZones::TimeZonesKeyPath();
    machine.createKey(base + "\\Long");
    QByteArray longTzi(60, '\x11');
    machine.setValue(base + "\\Long", "TZI", RegValue::fromBinary(longTzi));
    machine.createKey(base + "\\Short");
    machine.setValue(base + "\\Short", "TZI", RegValue::fromBinary(QByteArray(8, '\x22')));
    machine.createKey(base + "\\Text");
    machine.setValue(base + "\\Text", "TZI", RegValue::fromString("not binary"));

    const CityRecord gone = TimeZones::ReadZoneRecord(machine, "(UTC) x@\\@Gone Zone");
    // A zone that is not there gives 48 zero bytes, which is not the "off" record.
    EXPECT_EQ(gone.toBytes(), QByteArray(48, '\0')) << "the zero record: bias 0";
    EXPECT_FALSE(gone.isOff());

    const QByteArray cut = TimeZones::ReadZoneRecord(machine, "(UTC) x@\\@Long").toBytes();
    // From the 60-byte TZI only the first 44 bytes are used; the flag bytes at 44 to 47 stay zero.
    EXPECT_EQ(cut.left(44), longTzi.left(44));
    EXPECT_EQ(cut.mid(44), QByteArray(4, '\0')) << "flag bytes are not taken from TZI";

    EXPECT_EQ(TimeZones::ReadZoneRecord(machine, "Short").toBytes(), QByteArray(8, '\x22') + QByteArray(40, '\0'))
        << "an entry without separator is its own subkey name";
    // A TZI stored as a string is ignored, giving the same zero record as a missing zone.
    EXPECT_EQ(TimeZones::ReadZoneRecord(machine, "@\\@Text").toBytes(), QByteArray(48, '\0'));

    RegTree older;
    // The zone is found under the older key path. Its 0x01 bytes read back as the bias 0x01010101,
    // and its Display text is used for the entry.
    older.createKey(TimeZones::OlderTimeZonesKeyPath() + "\\Old");
    older.setValue(TimeZones::OlderTimeZonesKeyPath() + "\\Old", "TZI", RegValue::fromBinary(QByteArray(44, '\x01')));
    older.setValue(TimeZones::OlderTimeZonesKeyPath() + "\\Old", "Display", RegValue::fromString("(GMT+01:00) Old"));
    EXPECT_EQ(TimeZones::ReadZoneRecord(older, "@\\@Old").bias, 0x01010101);
    EXPECT_EQ(TimeZones::FillZoneLists(older), QStringList{"(GMT+01:00) Old@\\@Old"});
    // Zones without a Display value give no entries, and an empty tree gives none either.
    EXPECT_EQ(TimeZones::FillZoneLists(machine), QStringList()) << "no Display values";
    RegTree empty;
    EXPECT_EQ(TimeZones::FillZoneLists(empty), QStringList());
}

TEST(ZoneRecord, BytesAndTheNoCityRecord)
{
    CityRecord r = record(-540, -60, rule(10, 0, 5, 3), rule(3, 0, 5, 2), 1);
    r.standardBias = 7;
    // The record is 48 bytes, little-endian, with the bias first, the standard-date month at
    // offset 14 and the summer flag at offset 44. It must survive a fromBytes round trip.
    const QByteArray b = r.toBytes();
    ASSERT_EQ(b.size(), 48);
    EXPECT_EQ(b.left(4), QByteArray("\xE4\xFD\xFF\xFF", 4)); // -540
    EXPECT_EQ(b.mid(14, 2), QByteArray("\x0A\x00", 2));     // standard date month
    EXPECT_EQ(b.mid(44), QByteArray("\x01\x00\x00\x00", 4));
    EXPECT_EQ(CityRecord::fromBytes(b).toBytes(), b);
    // The no-city record matches the settings' stored no-city bytes, and reading those bytes back
    // gives a record that isOff reports as off.
    EXPECT_EQ(CityRecord::noCity().toBytes(), ClockSettings::noCityRecord());
    EXPECT_TRUE(CityRecord::fromBytes(ClockSettings::noCityRecord()).isOff());
}

TEST(ZoneDisplayName, LongAndShortForms)
{
    const struct {
        QString entry;
        QString longForm;
        QString shortForm;
    } cases[] = {
        {"(UTC+09:00) 大阪、札幌、東京@\\@Tokyo Standard Time", "(UTC+09:00) 大阪、札幌、東京", " 大阪"},
        {"(UTC) 協定世界時@\\@UTC", "(UTC) 協定世界時", " 協定世界時"},
        {"(GMT+09:00) Osaka: Sapporo, Tokyo@\\@Tokyo", "(GMT+09:00) Osaka: Sapporo, Tokyo", " Osaka"},
        {"(UTC-05:00) Eastern Time (US & Canada)@\\@Eastern", "(UTC-05:00) Eastern Time (US & Canada)", " Eastern Time (US & Canada)"},
        {"no parenthesis、second", "no parenthesis、second", "no parenthesis"},
        {"x@\\@a@\\@b", "x", "x"},
        {"", "", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TimeZones::ZoneDisplayName(c.entry, false), c.longForm) << c.entry.toStdString();
        EXPECT_EQ(TimeZones::ZoneDisplayName(c.entry, true), c.shortForm) << c.entry.toStdString();
    }
}
