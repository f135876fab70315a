#pragma once

#include "platform/RegFileStore.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace horalux::platform {

// The local-machine time-zone list, built from ICU and served read-only
// through the registry interface, one subkey per Windows zone id under
//   SOFTWARE\Microsoft\Windows NT\CurrentVersion\Time Zones\<id>
// with "Display" ("(UTC+09:00) 東京、…": standard offset and the Japanese
// exemplar cities of the zone) and "TZI" (44 bytes: bias, standard bias,
// daylight bias, standard date, daylight date, from ICU's annual rules near
// the given time). Nothing else exists under this root (no App Paths).
class IcuZoneRegistry : public RegistryRoot {
public:
    static QString timeZonesKeyPath() { return QStringLiteral("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Time Zones"); }

    struct Zone {
        QString windowsId;
        QString goldenZone;      // IANA id that stands for the Windows id
        QStringList ianaZones;   // every IANA zone that maps to it, golden first
        int rawOffsetMinutes = 0;
        QString display;
        QByteArray tzi;          // 44 bytes
        // False when the zone has no lasting yearly rule in the record's
        // "n-th weekday" form (transitions tied to a lunar calendar, or
        // "Sun>=12" style rules): the record then holds the transitions of
        // the year near the instant and may be off in other years.
        bool exactRules = true;
    };

    // nearUtcMs: the instant whose annual rules are taken (the clock's now).
    explicit IcuZoneRegistry(qint64 nearUtcMs);

    // Ordered by standard offset, then Windows id.
    const std::vector<Zone> &zones() const { return m_zones; }

    bool keyExists(const QString &path) const override { return m_tree.keyExists(path); }
    QStringList subkeyNames(const QString &path) const override;
    QStringList valueNames(const QString &path) const override { return m_tree.valueNames(path); }
    std::optional<RegValue> value(const QString &path, const QString &name) const override { return m_tree.value(path, name); }
    bool createKey(const QString &) override { return false; }
    bool setValue(const QString &, const QString &, const RegValue &) override { return false; }
    bool deleteValue(const QString &, const QString &) override { return false; }
    bool flush() override { return true; }

    // "(UTC+09:00)", "(UTC-03:30)", "(UTC)".
    static QString offsetText(int minutes);
    // The 44-byte record of one IANA zone near the instant.
    static QByteArray tziFor(const QString &ianaZone, qint64 nearUtcMs);

private:
    RegTree m_tree;
    std::vector<Zone> m_zones;
};

} // namespace horalux::platform
