/*
 * Loads and saves ClockSettings as named values under one registry-style key, driven by a table
 * that ties each name to a ClockSettings member, its store type and the values accepted on
 * reading. load and save open a RegFileStore on the store file and pass it to loadFrom and saveTo.
 * Loading first writes the startup choice and the program folder when they are missing, then reads
 * the table in order; saving writes in saveOrder. The sound histories are path lists in the user's
 * data folder, pruned of missing files and capped before each write.
 */
#include "SettingsStore.h"

#include "PathList.h"
#include "platform/RegFileStore.h"
#include "platform/Registry.h"
#include "shell/ShellLink.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <type_traits>

using horalux::platform::RegFileStore;
using horalux::platform::RegistryKey;
using horalux::platform::RegistryRoot;

namespace {

static_assert(std::is_same_v<int32_t, int>, "anaxy is kept in an int member");

// Kind picks which member pointer of a Field is used and which store call reads and writes it;
// Check says how an integer is accepted on reading.
enum class Kind { Flag, Int, Text, Binary };
enum class Check { None, Range, FontSize, Record };

// One stored value: its name, its store type, where it lives in
// ClockSettings and which values are accepted on reading.
struct Field {
    const char *name;
    Kind kind;
    // Only the member pointer that matches kind is set; the others stay null.
    bool ClockSettings::*flag = nullptr;
    int ClockSettings::*integer = nullptr;
    QString ClockSettings::*text = nullptr;
    QByteArray ClockSettings::*bytes = nullptr;
    Check check = Check::None;
    int lo = 0;
    int hi = 0;
};

// The helpers fill Field positionally, so reordering its members changes what each of them sets.
Field flag(const char *n, bool ClockSettings::*m) { return {n, Kind::Flag, m}; }
Field integer(const char *n, int ClockSettings::*m) { return {n, Kind::Int, nullptr, m}; }
Field ranged(const char *n, int ClockSettings::*m, int lo, int hi)
{
    return {n, Kind::Int, nullptr, m, nullptr, nullptr, Check::Range, lo, hi};
}
Field text(const char *n, QString ClockSettings::*m) { return {n, Kind::Text, nullptr, nullptr, m}; }
Field record(const char *n, QByteArray ClockSettings::*m)
{
    return {n, Kind::Binary, nullptr, nullptr, nullptr, m, Check::Record};
}

// Every value but "statup", "updatepath" and "color-no", in the order the
// clock reads them. The last three are read only when "zone1" is there.
const std::vector<Field> &fields()
{
    // Loading follows this order, so zone1 must stay ahead of zone2, tzi1 and tzi2, whose reading
    // depends on it.
    static const std::vector<Field> all = {
        flag("alarm sw", &ClockSettings::alarmSw),
        flag("time signal", &ClockSettings::timeSignal),
        flag("beepsw", &ClockSettings::beepSw),
        ranged("hour", &ClockSettings::hour, 0, 23),
        ranged("min", &ClockSettings::min, 0, 59),
        integer("anaxy", &ClockSettings::anaxy),
        ranged("analve", &ClockSettings::analve, 30, 255),
        ranged("anacolor-no", &ClockSettings::anacolorNo, 0, 6),
        ranged("hidestop", &ClockSettings::hidestop, 0, 10),
        flag("layered", &ClockSettings::layered),
        flag("wndsll", &ClockSettings::wndsll),
        text("soundpath", &ClockSettings::soundpath),
        text("almpath", &ClockSettings::almpath),
        flag("topwnd", &ClockSettings::topwnd),
        flag("day", &ClockSettings::day),
        flag("lang", &ClockSettings::lang),
        text("scdmsg", &ClockSettings::scdmsg),
        text("playdir", &ClockSettings::playdir),
        ranged("keyhot", &ClockSettings::keyhot, 0, ClockSettings::ReleaseCtrl | ClockSettings::ReleaseAlt),
        ranged("jhotype", &ClockSettings::jhotype, 0, 7),
        ranged("timemax", &ClockSettings::timemax, 0, 32400),
        text("playlistdir", &ClockSettings::playlistdir),
        text("playpath", &ClockSettings::playpath),
        ranged("slutim", &ClockSettings::slutim, 0, 600),
        // Bits 0..8; nothing above them was ever defined.
        ranged("titlebar", &ClockSettings::titlebar, 0, 0x1FF),
        flag("szmg", &ClockSettings::szmg),
        {"t_fontsize", Kind::Int, nullptr, &ClockSettings::tFontsize, nullptr, nullptr, Check::FontSize},
        text("zone1", &ClockSettings::zone1),
        text("zone2", &ClockSettings::zone2),
        record("tzi1", &ClockSettings::tzi1),
        record("tzi2", &ClockSettings::tzi2),
    };
    return all;
}

// Linear search; names with no entry, such as statup, updatepath and color-no, give nullptr.
const Field *fieldNamed(const QString &name)
{
    for (const Field &f : fields())
        if (name == QLatin1String(f.name))
            return &f;
    return nullptr;
}

// Range bounds are inclusive: hour 23 passes and 24 fails. FontSize takes only values listed in
// FontSizes. Record and None accept anything; a binary value's length is checked in readField.
bool accepted(const Field &f, int v)
{
    switch (f.check) {
    case Check::Range:
        return v >= f.lo && v <= f.hi;
    case Check::FontSize:
        return std::find(ClockSettings::FontSizes.begin(), ClockSettings::FontSizes.end(), v) != ClockSettings::FontSizes.end();
    default:
        return true;
    }
}

// A missing value, a rejected integer or a binary of the wrong length leaves the member as it was,
// so the caller's defaults stay.
void readField(const RegistryKey &key, const Field &f, ClockSettings &s)
{
    const QString name = QLatin1String(f.name);
    switch (f.kind) {
    case Kind::Flag:
        if (const auto v = key.readBool(name))
            s.*f.flag = *v;
        break;
    case Kind::Int:
        if (const auto v = key.readInteger(name); v && accepted(f, *v))
            s.*f.integer = *v;
        break;
    case Kind::Text:
        if (const auto v = key.readString(name))
            s.*f.text = *v;
        break;
    case Kind::Binary:
        if (const auto v = key.readBinary(name); v && v->size() == ClockSettings::CityRecordSize)
            s.*f.bytes = *v;
        break;
    }
}

bool writeField(RegistryKey &key, const Field &f, const ClockSettings &s)
{
    const QString name = QLatin1String(f.name);
    switch (f.kind) {
    case Kind::Flag:
        return key.writeBool(name, s.*f.flag);
    case Kind::Int:
        return key.writeInteger(name, s.*f.integer);
    case Kind::Text:
        return key.writeString(name, s.*f.text);
    case Kind::Binary: {
        // Always the record's exact size, whatever was put in memory.
        QByteArray r = s.*f.bytes;
        // resize pads with zero bytes or cuts the tail to fit.
        r.resize(ClockSettings::CityRecordSize, '\0');
        return key.writeBinary(name, r);
    }
    }
    return false;
}

} // namespace

SettingsStore::SettingsStore(QString storeFile) : m_storeFile(storeFile.isEmpty() ? RegFileStore::defaultPath() : std::move(storeFile)) {}

// Differs from the read order: it adds color-no and leaves out statup and updatepath, which
// loadFrom writes itself.
QStringList SettingsStore::saveOrder()
{
    return {QStringLiteral("alarm sw"), QStringLiteral("time signal"), QStringLiteral("beepsw"), QStringLiteral("hour"),
            QStringLiteral("min"), QStringLiteral("anaxy"), QStringLiteral("layered"), QStringLiteral("wndsll"),
            QStringLiteral("analve"), QStringLiteral("anacolor-no"), QStringLiteral("hidestop"), QStringLiteral("soundpath"),
            QStringLiteral("almpath"), QStringLiteral("topwnd"), QStringLiteral("day"), QStringLiteral("lang"),
            QStringLiteral("scdmsg"), QStringLiteral("playdir"), QStringLiteral("keyhot"), QStringLiteral("color-no"),
            QStringLiteral("jhotype"), QStringLiteral("timemax"), QStringLiteral("playlistdir"), QStringLiteral("playpath"),
            QStringLiteral("slutim"), QStringLiteral("szmg"), QStringLiteral("zone1"), QStringLiteral("zone2"),
            QStringLiteral("tzi1"), QStringLiteral("tzi2"), QStringLiteral("titlebar"), QStringLiteral("t_fontsize")};
}

SettingsStore::LoadReport SettingsStore::loadFrom(RegistryRoot &root, ClockSettings &s, TShellLink &shellLink,
                                                  const QString &programDir, const QString &executablePath, const QString &title)
{
    LoadReport report;
    RegistryKey key(root);
    // When the key cannot be opened, s is left untouched and the report keeps its defaults.
    if (!key.openKey(keyPath(), true))
        return report;

    bool wrote = false;
    // A stored statup means the clock has run before; its absence is what marks the first start.
    if (const auto v = key.readBool(QStringLiteral("statup"))) {
        s.statup = *v;
    } else {
        // First start: take over a registration the user already has, then
        // clear the program's links in that folder, creating none.
        report.firstStart = true;
        s.statup = shellLink.ChkLink(executablePath, nullptr, title, TShellLink::CSIDL_STARTUP);
        wrote |= key.writeBool(QStringLiteral("statup"), s.statup);
        // The folder whose links are cleared follows s.statup: the user's startup folder when
        // ChkLink answered true, otherwise the common one; DeleteLink is called with an empty name
        // and with the title.
        const int code = s.statup ? TShellLink::CSIDL_STARTUP : TShellLink::CSIDL_COMMON_STARTUP;
        shellLink.DeleteLink(code, executablePath, QString());
        shellLink.DeleteLink(code, executablePath, title);
    }
    // Left for an updater: where the running copy lives.
    if (!key.readString(QStringLiteral("updatepath")))
        wrote |= key.writeString(QStringLiteral("updatepath"), programDir);
    // The store is flushed only when something was written, and firstStartWritten carries that
    // flush's result.
    if (wrote)
        report.firstStartWritten = root.flush();

    bool zoneRead = false;
    for (const Field &f : fields()) {
        const QString name = QLatin1String(f.name);
        if (name == QLatin1String("zone1")) {
            // zone1 is read here to set the gate and again through readField below. Without it,
            // zone2, tzi1 and tzi2 keep the values already in s.
            zoneRead = key.readString(name).has_value();
        } else if (name == QLatin1String("zone2") || name == QLatin1String("tzi1") || name == QLatin1String("tzi2")) {
            if (!zoneRead)
                continue;
        }
        readField(key, f, s);
    }
    key.closeKey();
    return report;
}

bool SettingsStore::saveTo(RegistryRoot &root, const ClockSettings &s)
{
    RegistryKey key(root);
    if (!key.openKey(keyPath(), true))
        return false;
    // ok gathers each write's result without stopping, so one failed value does not keep the later
    // ones from being written; a name missing from the table also makes it false.
    bool ok = true;
    for (const QString &name : saveOrder()) {
        if (name == QLatin1String("color-no")) {
            ok &= key.writeInteger(name, 0); // kept for older copies; never read
            continue;
        }
        const Field *f = fieldNamed(name);
        ok &= f && writeField(key, *f, s);
    }
    return key.closeKey() && ok;
}

SettingsStore::LoadReport SettingsStore::load(ClockSettings &s, TShellLink &shellLink, const QString &programDir,
                                              const QString &executablePath, const QString &title) const
{
    RegFileStore store(m_storeFile);
    LoadReport report = loadFrom(store, s, shellLink, programDir, executablePath, title);
    // Corrupt is taken from the store's state after loading, so it describes the same file the
    // values came from.
    report.storeWasCorrupt = store.state() == RegFileStore::State::Corrupt;
    return report;
}

bool SettingsStore::save(const ClockSettings &s) const
{
    RegFileStore store(m_storeFile);
    return saveTo(store, s);
}

// QDir::filePath joins the name whether or not userDataDir ends with a slash.
QString SettingsStore::signalHistoryFile(const QString &userDataDir) { return QDir(userDataDir).filePath(QStringLiteral("path1.txt")); }
QString SettingsStore::alarmHistoryFile(const QString &userDataDir) { return QDir(userDataDir).filePath(QStringLiteral("path2.txt")); }

QStringList SettingsStore::loadHistory(const QString &file)
{
    return PathList::read(file);
}

void SettingsStore::pruneHistory(QStringList &history)
{
    // Walking from the end keeps the indices not yet visited valid while entries are removed.
    // Anything that is not an existing file goes, then entries at the front are dropped until
    // MaxHistoryEntries remain.
    for (qsizetype i = history.size() - 1; i >= 0; --i)
        if (!QFileInfo(history[i]).isFile())
            history.removeAt(i);
    while (history.size() > MaxHistoryEntries)
        history.removeFirst();
}

bool SettingsStore::saveHistory(const QString &file, QStringList &history)
{
    // The caller's list is pruned in place, so it matches what is written; if the folder cannot be
    // made, nothing is written and false comes back.
    pruneHistory(history);
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    return PathList::write(file, history);
}

void SettingsStore::loadHistories(const Folders &folders, QStringList &signalHistory, QStringList &alarmHistory)
{
    // A missing, unreadable or oversized file gives an empty history.
    signalHistory = loadHistory(signalHistoryFile(folders.userDataDir));
    alarmHistory = loadHistory(alarmHistoryFile(folders.userDataDir));
}

bool SettingsStore::saveHistories(const Folders &folders, QStringList &signalHistory, QStringList &alarmHistory)
{
    // Both lists are saved even when the first fails, since each result is kept apart before they
    // are combined.
    const bool first = saveHistory(signalHistoryFile(folders.userDataDir), signalHistory);
    const bool second = saveHistory(alarmHistoryFile(folders.userDataDir), alarmHistory);
    return first && second;
}
