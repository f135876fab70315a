// The Clock program opens some libraries only when it first needs them
// (GStreamer, the speech library with espeak-ng, libcurl, libjpeg) and links
// no Qt Network: started idle it has none of them mapped, and a time signal
// about to sound brings in what it sounds with, and nothing else.

#include "ClockSettings.h"
#include "SettingsStore.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Pairs the name printed when an expectation fails with the file-name prefix that isMapped looks
// for in the process's memory map.
struct Library {
    const char *name;
    const char *file; // how its file name in /proc/<pid>/maps starts
};

const Library kGStreamer{"GStreamer", "libgstreamer-1.0.so"};
const Library kGStreamerVideo{"GStreamer video", "libgstvideo-1.0.so"};
const Library kSpeech{"the speech library", "libAquesTalkDa.so"};
const Library kEspeak{"espeak-ng", "libespeak-ng.so"};
const Library kCurl{"libcurl", "libcurl.so"};
const Library kJpeg{"libjpeg", "libjpeg.so"};
const Library kNetwork{"Qt Network", "libQt6Network.so"};
// Every row checks each of these: the ones it lists must be mapped and every other one here must
// not be, so a library loaded too early or without need fails the row.
const Library kAll[] = {kGStreamer, kGStreamerVideo, kSpeech, kEspeak, kCurl, kJpeg, kNetwork};

// Reads the child's /proc/<pid>/maps and compares the text after each line's last slash with the
// prefix, so a versioned file such as libcurl.so.4 still matches. A maps file that cannot be
// opened, as after the process has exited, counts as not mapped.
bool isMapped(qint64 pid, const Library &library)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        // Anonymous and bracketed mappings have no slash, so they are passed over.
        const qsizetype slash = line.lastIndexOf('/');
        if (slash >= 0 && line.mid(slash + 1).startsWith(library.file))
            return true;
    }
    return false;
}

} // namespace

TEST(OnDemandLibraries, NoneAtRestAndOnlyWhatADueSignalSoundsWith)
{
    const struct {
        const char *name;
        std::function<void(ClockSettings &)> settings;
        const char *time; // HORALUX_TIME
        // The libraries that must be mapped once the signal is due; an empty list means the clock
        // at rest maps none of kAll.
        std::vector<Library> loaded;
    } rows[] = {
        {"at rest", [](ClockSettings &) {}, "2024-05-14T10:20:05", {}},
        {"the hour's chime due in 3 s",
         [](ClockSettings &s) { s.timeSignal = true; },
         "2024-05-14T13:59:57",
         {kGStreamer, kGStreamerVideo}},
        {"the time spoken every minute, due in 3 s",
         [](ClockSettings &s) {
             s.timeSignal = true;
             s.jhotype = 1;
         },
         "2024-05-14T13:59:57",
         {kGStreamer, kGStreamerVideo, kSpeech, kEspeak}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString config = dir.filePath("config");
        {
            // The settings are written under the same XDG_CONFIG_HOME the child gets below, so the
            // clock started afterwards reads them.
            horalux::test::ScopedEnv home("XDG_CONFIG_HOME", QFile::encodeName(config));
            ClockSettings s;
            s.soundpath = horalux::test::programDir() + "/Sound/時計.wav";
            row.settings(s);
            ASSERT_TRUE(SettingsStore().save(s));
        }
        ASSERT_TRUE(QDir().mkpath(dir.filePath("run")));
        // Owner-only access, as the XDG base directory rules require of XDG_RUNTIME_DIR.
        QFile::setPermissions(dir.filePath("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        QProcess clock;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", config);
        env.insert("XDG_DATA_HOME", dir.filePath("data"));
        env.insert("XDG_RUNTIME_DIR", dir.filePath("run"));
        // Each row's start time: 13:59:57 puts the hour's signal 3 s ahead, while 10:20:05 is far
        // from any hour.
        env.insert("HORALUX_TIME", row.time);
        env.insert("HORALUX_AUDIO_SINK", "fakesink sync=true");
        env.insert("HORALUX_REPORT_FIRST_FRAME", "1");
        clock.setProcessEnvironment(env);
        // Merged channels let readAll gather everything the clock prints, so a failure shows all
        // of its output.
        clock.setProcessChannelMode(QProcess::MergedChannels);
        clock.start(horalux::test::programDir() + "/Clock");
        ASSERT_TRUE(clock.waitForStarted());
        QByteArray output;
        // Polls for up to 10 s until the clock reports its first frame or stops running; output
        // keeps accumulating across polls.
        const bool drawn = horalux::test::waitFor(
            [&] {
                output += clock.readAll();
                return output.contains("first frame:") || clock.state() != QProcess::Running;
            },
            10000);
        ASSERT_TRUE(drawn && clock.state() == QProcess::Running) << output.constData();

        const qint64 pid = clock.processId();
        // Returns true at once for an empty list, so the at-rest row does not wait.
        const auto allLoaded = [&] {
            for (const Library &l : row.loaded)
                if (!isMapped(pid, l))
                    return false;
            return true;
        };
        // The signal's minute comes 3 s after the start; what sounds it stays loaded.
        EXPECT_TRUE(horalux::test::waitFor(allLoaded, 10000) || allLoaded());
        // With nothing to wait for, the clock still runs a while, so a library it would load on
        // its own has time to appear before the checks.
        if (row.loaded.empty())
            horalux::test::pumpFor(1500); // a few ticks past the first frame
        for (const Library &l : kAll) {
            bool expected = false;
            for (const Library &wanted : row.loaded)
                expected |= wanted.file == l.file;
            EXPECT_EQ(isMapped(pid, l), expected) << l.name;
        }
        // The clock is killed and reaped before the next row starts its own.
        clock.kill();
        clock.waitForFinished();
    }
}
