#pragma once

// What crash_write_test and its writer process (crash_writer.cpp) agree on:
// where a user's three kept files lie under one root folder, and what each
// numbered round ("generation") writes into them. Both sides build a round's
// contents from its number alone, so the test knows the old and the new
// version of every file at the moment of a kill.

#include "ClockSettings.h"

#include <QString>
#include <QStringList>

namespace horalux::test::crashwrite {

struct Layout {
    QString root;

    QString storeFile() const { return root + QStringLiteral("/config/Vennic/Horalux.reg"); }
    QString programDir() const { return root + QStringLiteral("/Horalux/"); }
    QString userDataDir() const { return root + QStringLiteral("/Horalux/data/haru/"); }
    QString playDir() const { return userDataDir() + QStringLiteral("play/"); }
    QString playlistFile() const { return playDir() + QStringLiteral("お気に入り.ply"); }
    QString unplayableFile() const { return userDataDir() + QStringLiteral("notplaylist.txt"); }
};

// The settings the clock saves at close in round gen: even and odd rounds
// differ in every kind of value and in the form the schedule text takes in
// the file (one quoted line, or hex(1) lines when it holds line breaks).
ClockSettings settingsFor(int gen, const Layout &layout);

// The playlist applied in round gen: a few hundred paths with Japanese names,
// a different list (and length) in even and odd rounds.
QStringList playlistFor(int gen);

// The files found unplayable during round gen, new ones in every round.
QStringList unplayableFoundIn(int gen);

} // namespace horalux::test::crashwrite
