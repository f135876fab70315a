#pragma once

#include <QString>

// The folder names the clock builds once at start. Every name ends with '/'.
struct Folders {
    QString programDir;    // the executable's folder
    QString userDataDir;   // programDir/data/<user>/, or $XDG_DATA_HOME/Horalux/<user>/ when read-only or installed
    QString playDir;       // userDataDir/play/
    QString sharedDataDir; // programDir/data/
    QString soundDir;      // programDir/Sound/
    QString mediaDir;      // the system sounds' folder (here: soundDir)

    QString signalSoundHistoryFile() const { return userDataDir + QStringLiteral("path1.txt"); }
    QString alarmSoundHistoryFile() const { return userDataDir + QStringLiteral("path2.txt"); }
    QString defaultSignalSound() const { return soundDir + QStringLiteral("時計.wav"); }
    QString notifySound() const { return mediaDir + QStringLiteral("notify.wav"); }

    // Builds the names for a program folder and user; creates userDataDir and
    // playDir when missing (failures are not reported).
    static Folders build(const QString &programDir, const QString &userName);
};
