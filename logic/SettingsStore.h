#pragma once

#include "ClockSettings.h"
#include "Folders.h"

#include <QString>
#include <QStringList>

class TShellLink;
namespace horalux::platform {
class RegistryRoot;
}

// Loads and saves the clock's settings in the per-user store key
// Software\Vennic\Horalux, and the two sound-file histories beside them.
//
// The clock window calls, in FormCreate (after setting the defaults that
// depend on the machine: "anaxy" from the screen, "soundpath" from SoundDir):
//     SettingsStore().load(settings, *ShellLink1, folders, executablePath);
//     SettingsStore::loadHistories(folders, SignalSoundHistory, AlarmSoundHistory);
// and in FormCloseQuery (after packing the window position into "anaxy"):
//     SettingsStore().save(settings);
//     SettingsStore::saveHistories(folders, SignalSoundHistory, AlarmSoundHistory);
class SettingsStore {
public:
    static QString keyPath() { return QStringLiteral("Software\\Vennic\\Horalux"); }
    static QString appTitle() { return QStringLiteral("Horalux"); }
    static constexpr int MaxHistoryEntries = 12;

    struct LoadReport {
        bool firstStart = false;        // "statup" was not in the store
        bool storeWasCorrupt = false;   // the store file was unreadable; kept as <file>.bad
        bool firstStartWritten = true;  // "statup"/"updatepath" reached the disk at once
    };

    // Works on the store file, by default $XDG_CONFIG_HOME/Vennic/Horalux.reg.
    // The file is read afresh by each load and save, as the registry would be.
    explicit SettingsStore(QString storeFile = QString());

    // Reads every value in the store's order. A value that is absent, of
    // another type or out of its range leaves the setting as it was.
    // On the first start (no "statup") the Startup shortcut bookkeeping runs
    // through the shortcut helper and "statup"/"updatepath" are written at once.
    LoadReport load(ClockSettings &s, TShellLink &shellLink, const QString &programDir, const QString &executablePath,
                    const QString &title = appTitle()) const;
    LoadReport load(ClockSettings &s, TShellLink &shellLink, const Folders &folders, const QString &executablePath,
                    const QString &title = appTitle()) const
    {
        return load(s, shellLink, folders.programDir, executablePath, title);
    }
    // Writes the 32 values of the close; false when the store file could not
    // be written (the old file then stays as it was).
    bool save(const ClockSettings &s) const;

    // The same on any registry root.
    static LoadReport loadFrom(horalux::platform::RegistryRoot &root, ClockSettings &s, TShellLink &shellLink,
                               const QString &programDir, const QString &executablePath, const QString &title = appTitle());
    static bool saveTo(horalux::platform::RegistryRoot &root, const ClockSettings &s);

    // The names written at close, in their order.
    static QStringList saveOrder();

    // Sound-file histories: UserDataDir + "path1.txt" / "path2.txt".
    static QString signalHistoryFile(const QString &userDataDir);
    static QString alarmHistoryFile(const QString &userDataDir);
    // The list in the file, or empty when there is none.
    static QStringList loadHistory(const QString &file);
    // Drops entries whose file no longer exists (walking from the end), keeps
    // the last 12, creates the folder and writes the file. The list is pruned
    // in place, as the clock keeps it.
    static bool saveHistory(const QString &file, QStringList &history);
    static void pruneHistory(QStringList &history);

    // Both histories from / to folders.userDataDir; save answers whether
    // both files were written.
    static void loadHistories(const Folders &folders, QStringList &signalHistory, QStringList &alarmHistory);
    static bool saveHistories(const Folders &folders, QStringList &signalHistory, QStringList &alarmHistory);

private:
    QString m_storeFile;
};
