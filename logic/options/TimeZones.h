#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace horalux::platform {
class RegistryRoot;
}

// A date in the platform's zone-record form. With year 0 it is a yearly rule:
// the day-th (1..5, 5 = last) dayOfWeek (0 = Sunday) of month.
struct ZoneDate {
    uint16_t year = 0;
    uint16_t month = 0; // 0: no summer time (in the daylight date)
    uint16_t dayOfWeek = 0;
    uint16_t day = 0;
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint16_t milliseconds = 0;
};

// A world-clock city as stored in "tzi1"/"tzi2": 48 bytes, little-endian.
// Bytes 0..43 are the zone's "TZI" record, 44..47 the summer-time flag.
struct CityRecord {
    static constexpr int Size = 48;
    static constexpr int TziSize = 44;

    int32_t bias = 0;          // minutes; UTC = local + bias; -1: no city
    int32_t standardBias = 0;  // added outside summer time
    int32_t daylightBias = 0;  // added inside summer time
    ZoneDate standardDate;     // summer time ends (in summer time)
    ZoneDate daylightDate;     // summer time begins (in standard time)
    uint32_t summerFlag = 0;   // 1: the city's "夏時間" box was checked

    // Short input is padded with zeros, longer input cut.
    static CityRecord fromBytes(const QByteArray &bytes);
    QByteArray toBytes() const;
    static CityRecord noCity();

    bool isOff() const { return bias == -1; }
    bool hasSummerTime() const { return daylightDate.month != 0; }
    bool summerTimeOn() const { return summerFlag == 1; }
};

// The world-clock zone list and the city-time rule. A zone entry is the
// zone's "Display" text, "@\@", and its subkey name.
namespace TimeZones {

QString TimeZonesKeyPath();   // "\SOFTWARE\Microsoft\Windows NT\CurrentVersion\Time Zones"
QString OlderTimeZonesKeyPath();
QString EntrySeparator();     // "@\@"

// Every zone of the local-machine list as an entry: west of Greenwich first
// (entries with "-"), then those without sign, then east ("+"), each group
// in the list's order. Empty when neither key can be read. Both city boxes
// take this same list.
QStringList FillZoneLists(horalux::platform::RegistryRoot &localMachine);

// The zone's current record with the summer-time flag 0; all zero when the
// zone is no longer in the list.
CityRecord ReadZoneRecord(horalux::platform::RegistryRoot &localMachine, const QString &entry);

// Long form: the display text. Short form: the first city of it, with the
// space that precedes it (" 東京").
QString ZoneDisplayName(const QString &entry, bool shortForm);

// The city's date and time at the given instant (any time spec; a local
// time is converted with the local zone's rules of that date). The result
// carries the city's offset, so date() and time() are the city's wall clock.
// summerFlag, when given, receives the record's flag.
QDateTime CityTime(const QDateTime &when, const CityRecord &record, bool *summerFlag = nullptr);

// The offset (minutes east of UTC) that the record gives at a UTC instant.
int CityOffsetMinutes(qint64 utcMs, const CityRecord &record);

} // namespace TimeZones
