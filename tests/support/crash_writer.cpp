// The writer that crash_write_test kills: a clock reduced to its files. It
// starts as the clock does (reads the store, the playlist and the
// unplayable-files list), then saves round after round through the clock's
// own code: the settings at close, the playlist editor's "適用", and the
// merge of newly found unplayable files.
//
//     crash_writer ROOT FIRST_ROUND ROUNDS      (ROUNDS 0: until killed)
//
// It tells the test on stdout what it is doing, one line per step, written
// straight to the pipe so that a kill never swallows a line already passed:
//     R            started, the files read
//     B k n        begins writing file k (s store, p playlist, u unplayable) of round n
//     E k n        that write returned true
//     X text       something was wrong; exit status 3

#include "ClockSettings.h"
#include "PathList.h"
#include "SettingsStore.h"
#include "media/AudioPlayer.h"
#include "media/MusicControl.h"
#include "options/PlayListFiles.h"
#include "shell/ShellLink.h"
#include "support/CrashWriteRounds.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace crashwrite = horalux::test::crashwrite;

namespace {

void say(const QByteArray &line)
{
    const QByteArray out = line + '\n';
    qsizetype done = 0;
    while (done < out.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, out.constData() + done, size_t(out.size() - done));
        if (n <= 0)
            std::_Exit(4); // the test is gone
        done += n;
    }
}

[[noreturn]] void fail(const QString &why)
{
    say("X " + why.toUtf8());
    std::exit(3);
}

// Neither the bottom panel nor a player is there: the writer only saves.
struct NoPanel : MusicControlHost {
    bool alarmSoundActive() const override { return false; }
    int stripCharLimit() const override { return 32; }
    void setPanelCaption(const QString &) override {}
    void setPanelHint(const QString &) override {}
};
struct NoPlayer : AudioPlayer {
    bool Open(const QString &, bool) override { return false; }
    bool Play() override { return false; }
    void Pause() override {}
    void Dx8Close() override {}
    int GetMode() override { return 0; }
    bool IsOpen() const override { return false; }
};

// One write of round gen, framed by its B and E lines.
template <typename Write>
void step(char kind, int gen, Write write)
{
    const QByteArray tag = QByteArray(1, kind) + ' ' + QByteArray::number(gen);
    say("B " + tag);
    if (!write())
        fail(QStringLiteral("write %1 of round %2 failed").arg(QLatin1Char(kind)).arg(gen));
    say("E " + tag);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: crash_writer ROOT FIRST_ROUND ROUNDS\n");
        return 2;
    }
    const crashwrite::Layout layout{QFile::decodeName(argv[1])};
    const int first = std::atoi(argv[2]);
    const int rounds = std::atoi(argv[3]);

    // The clock's start: FormCreate reads the store (and on a first start
    // writes "statup" and "updatepath"), the music control reads the playlist.
    ClockSettings settings;
    TShellLink shellLink;
    const auto report = SettingsStore(layout.storeFile())
                            .load(settings, shellLink, layout.programDir(), layout.programDir() + QStringLiteral("Clock"));
    if (report.storeWasCorrupt)
        fail(QStringLiteral("the store did not read at start"));
    NoPanel panel;
    NoPlayer player;
    MusicControl music(settings, panel, player, layout.programDir(), layout.userDataDir());
    if (QFileInfo::exists(layout.playlistFile())) {
        bool ok = false;
        if (PathList::read(layout.playlistFile(), &ok).isEmpty() || !ok)
            fail(QStringLiteral("the playlist did not read at start"));
    }
    say("R");

    for (int gen = first; rounds == 0 || gen < first + rounds; ++gen) {
        settings = crashwrite::settingsFor(gen, layout);
        step('s', gen, [&] { return SettingsStore(layout.storeFile()).save(settings); });
        step('p', gen, [&] { return PlayListFiles::apply(layout.playlistFile(), crashwrite::playlistFor(gen)); });
        step('u', gen, [&] {
            music.UnplayableList = crashwrite::unplayableFoundIn(gen);
            return music.SaveUnplayable();
        });
    }
    return 0;
}
