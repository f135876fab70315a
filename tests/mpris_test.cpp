// The clock's music player as an MPRIS 2 player on a private session bus
// (dbus-daemon started here; the clock window in-process, offscreen): the real
// playerctl drives and reads it, a second connection to the bus sees
// PropertiesChanged, the alarm's and the speech's pause read as Paused. Real
// players into "fakesink sync=true", real tags of generated MP3s.

#include "PathList.h"
#include "TimeSource.h"
#include "VennicClockDlg.h"
#include "fixtures/music/TaggedMedia.h"
#include "fixtures/player/MediaFixtures.h"
#include "media/Dx8Player.h"
#include "media/MprisService.h"
#include "media/MusicControl.h"
#include "media/MusicControlPanel.h"
#include "support/TestSupport.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

// Readable values in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace media = horalux::test::media;
namespace music = horalux::test::music;
using horalux::test::waitFor;

namespace {

// The fixed day for ScopedManualTime; each clock opens at 07:29:50 on it, ten seconds before the
// alarm row's 07:30 and seventy before the time signal row's 07:31.
const QDate kDay(2024, 5, 14);
// Used both as the interface of the GetAll call and as the interface whose PropertiesChanged
// signal the watch subscribes to.
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// A session bus of the run's own. Its address must be in the environment
// before the process first asks for the session bus, which the clock window
// does when it is built: so it is started once, before every test.
class PrivateSessionBus : public ::testing::Environment {
public:
    // With --print-address=1 the daemon writes its address as the first line on its standard
    // output, so one readLine after up to 10 s of waiting gets it.
    void SetUp() override
    {
        daemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        ASSERT_TRUE(daemon.waitForStarted()) << "dbus-daemon (Debian package dbus) is needed";
        ASSERT_TRUE(daemon.waitForReadyRead(10000));
        // readLine keeps the line's newline; trimmed drops it before the address goes into the
        // environment.
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty());
        // Set before any session bus connection is made in this process, so the clock window and
        // playerctl, which inherits the environment, use this daemon.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    }
    // Terminate first and kill only after 5 s, so a daemon that ignores the signal is still reaped
    // before the run ends.
    void TearDown() override
    {
        daemon.terminate();
        if (!daemon.waitForFinished(5000)) {
            daemon.kill();
            daemon.waitForFinished();
        }
    }

    QProcess daemon;
    // Kept so a test can open a further connection to this bus by address rather than through the
    // environment.
    QString address;
};

// Registered during static initialization so gtest runs SetUp before any test; gtest takes
// ownership of the environment, and the pointer is kept only to read the address.
PrivateSessionBus *const bus =
    static_cast<PrivateSessionBus *>(::testing::AddGlobalTestEnvironment(new PrivateSessionBus));

// exitCode stays -1 when the tool did not start, timed out or did not exit normally, so callers
// need not tell these apart.
struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs a tool while the clock goes on answering: a blocking wait would stall
// the very event loop that serves the bus calls.
ToolRun runTool(const QString &program, const QStringList &args, int timeoutMs = 10000)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted())
        return {-1, {}, program + QStringLiteral(" did not start")};
    // The process state is polled instead of calling waitForFinished; on timeout the child is
    // killed and reaped so no playerctl is left running.
    if (!waitFor([&] { return p.state() == QProcess::NotRunning; }, timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return {-1, {}, program + QStringLiteral(" timed out")};
    }
    // A crash maps to -1 like the other failures; both outputs are trimmed so a reply compares
    // equal to a bare word such as "Playing".
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()).trimmed(), QString::fromUtf8(p.readAllStandardError()).trimmed()};
}

// playerctl's -p option limits every command to the player named horalux, so another player on the
// bus cannot answer.
ToolRun playerctl(const QStringList &args) { return runTool(QStringLiteral("playerctl"), QStringList{"-p", "horalux"} + args); }

// A value of a{sv} as it arrives: nested maps stay D-Bus arguments.
QVariantMap asMap(const QVariant &v)
{
    // Values that came over the bus carry a{sv} as a QDBusArgument that needs qdbus_cast; toMap
    // covers a value that is already a map.
    return v.canConvert<QDBusArgument>() ? qdbus_cast<QVariantMap>(v.value<QDBusArgument>()) : v.toMap();
}

// The Player interface's PropertiesChanged, seen through a connection of its own.
class PropertiesWatch : public QObject {
    Q_OBJECT
public:
    explicit PropertiesWatch(QDBusConnection connection) : m_connection(std::move(connection))
    {
        // The subscription goes through the connection handed in, normally the observer's, so the
        // signal is seen as another bus client sees it; the string slot signature must match the
        // signal's sa{sv}as arguments or connect returns false.
        connected = m_connection.connect(MprisService::kServiceName, MprisService::kObjectPath, kProperties,
                                         QStringLiteral("PropertiesChanged"), this,
                                         SLOT(record(QString, QVariantMap, QStringList)));
    }
    bool connected = false;
    // One entry per signal of the Player interface, in arrival order, holding only the properties
    // that signal changed.
    QList<QVariantMap> changes;

    // The changes of Metadata so far, as titles.
    QStringList titles() const
    {
        // Only entries that carry Metadata add a title, so a signal with only PlaybackStatus adds
        // none; one signal holding both adds one title and one status.
        QStringList t;
        for (const QVariantMap &c : changes)
            if (c.contains(QStringLiteral("Metadata")))
                t << asMap(c.value(QStringLiteral("Metadata"))).value(QStringLiteral("xesam:title")).toString();
        return t;
    }
    QStringList statuses() const
    {
        QStringList s;
        for (const QVariantMap &c : changes)
            if (c.contains(QStringLiteral("PlaybackStatus")))
                s << c.value(QStringLiteral("PlaybackStatus")).toString();
        return s;
    }

public slots:
    // The signal is also sent for other interfaces on the same object path, so entries for any
    // interface but Player are dropped; the invalidated list is ignored.
    void record(const QString &interface, const QVariantMap &changed, const QStringList &)
    {
        if (interface == MprisService::kPlayerInterface)
            changes << changed;
    }

private:
    // Held for the watch's lifetime so the connection the subscription lives on stays open.
    QDBusConnection m_connection;
};

class MprisTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Heap-allocated because it is static, and deleted in TearDownTestSuite; every test of the
        // suite reads the same files.
        files = new QTemporaryDir;
        ASSERT_TRUE(files->isValid());
        QString err;
        // Long enough that no track ends on its own unless a case wants it to.
        ASSERT_TRUE(media::makeMp3(path("plain.mp3"), 20000, &err)) << err.toStdString();
        // TIT2, TPE1 and TALB are the ID3v2 frames for title, artist and album, which the tests
        // read back as xesam:title, xesam:artist and xesam:album.
        ASSERT_TRUE(music::writeTaggedMp3(path("plain.mp3"), path("tagged.mp3"),
                                          {{"TIT2", QStringLiteral("Morning Song")},
                                           {"TPE1", QStringLiteral("歌手")},
                                           {"TALB", QStringLiteral("Album")}}));
        // No tag: the title is the file name; the space and the kanji must be escaped in the URL.
        ASSERT_TRUE(QFile::copy(path("plain.mp3"), path("無題 track.mp3")));
        // tone.wav lasts as long as the MP3s, so it ends only when a test steps past it.
        ASSERT_TRUE(media::writeSineWav(path("tone.wav"), 20000, 330));
        // 500 against 20000 for the others: the one track meant to end by itself within
        // tickUntil's 8 s.
        ASSERT_TRUE(media::writeSineWav(path("short.wav"), 500, 550));
        ASSERT_TRUE(media::writeSineWav(path("alarm.wav"), 1000, 660));
    }
    static void TearDownTestSuite()
    {
        delete files;
        // Nulled so a second suite run in the same process does not see a freed pointer.
        files = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(program.isValid());
        // A program folder of its own with the tag reader and the speech library.
        for (const char *lib : {"libTagomat.so", "libAquesTalkDa.so"})
            ASSERT_TRUE(QFile::link(horalux::test::programDir() + '/' + lib, program.filePath(lib))) << lib;
        openClock();
    }
    void TearDown() override { closeClock(); }

    void openClock()
    {
        // Built anew for each test, so playlist, mode and alarm state never carry over between
        // tests.
        dlg = std::make_unique<TVennicClockDlg>(horalux::test::clockServices(), program.path());
        dlg->start();
        // With its timer stopped the clock only acts when the test calls Timer1Timer, always at
        // the manual time the test set.
        dlg->Timer1->stop(); // the test ticks
        // The playlist lives in the clock's own play folder; writePlaylist fills it before a test
        // asks the clock to play.
        dlg->settings.playpath = dlg->folders.playDir + QStringLiteral("test.ply");
        dlg->show();
        // The service is looked up as a child of the music player, so a clock that failed to take
        // the name on the private bus fails here before the test body.
        ASSERT_NE(dlg->Dx8Player2->findChild<MprisService *>(), nullptr) << "published on the private bus";
    }
    void closeClock()
    {
        // Guarded so TearDown after a failed openClock, or after the alarm test already closed the
        // clock, does nothing; reset destroys the dialog before a reopen publishes again.
        if (dlg) {
            dlg->close();
            dlg.reset();
        }
    }

    static QString path(const QString &name) { return files->filePath(name); }
    // Absolute paths in the given order, so PlayIndex 0 is the first name.
    void writePlaylist(const QStringList &names)
    {
        QStringList paths;
        for (const QString &n : names)
            paths << path(n);
        ASSERT_TRUE(PathList::write(dlg->settings.playpath, paths));
    }
    // Each poll runs one clock tick and then checks done, which is how a track that ends by itself
    // gets its follow-up while the timer is stopped.
    bool tickUntil(const std::function<bool()> &done, int timeoutMs = 8000)
    {
        return waitFor(
            [&] {
                dlg->Timer1Timer();
                return done();
            },
            timeoutMs);
    }
    // What playerctl reads until it says expected (each change arrives after the command's reply).
    ::testing::AssertionResult playerctlSays(const QStringList &args, const QString &expected, int timeoutMs = 5000)
    {
        // Holds the last reply so a failure shows what playerctl said instead of only the timeout.
        QString last;
        if (waitFor(
                [&] {
                    last = playerctl(args).out;
                    return last == expected;
                },
                timeoutMs))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "playerctl " << args.join(' ').toStdString() << ": \""
                                             << last.toStdString() << "\", not \"" << expected.toStdString() << '"';
    }
    QString status() { return playerctl({"status"}).out; }

    static QDBusConnection observer()
    {
        // connectToBus with a name already in use returns that connection, so every call shares
        // one connection, separate from the clock's own, and calls pass through the daemon.
        return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("mpris-test-observer"));
    }
    // Properties.GetAll over the bus, without blocking the clock's loop.
    static QVariantMap getAll(const QString &interface)
    {
        QDBusMessage call =
            QDBusMessage::createMethodCall(MprisService::kServiceName, MprisService::kObjectPath, kProperties, "GetAll");
        call << interface;
        QDBusPendingCall pending = observer().asyncCall(call);
        // An unfinished, failed or ill-typed reply leaves an invalid QDBusPendingReply, and an
        // empty map is returned so the property checks fail instead of crashing.
        waitFor([&] { return pending.isFinished(); }, 5000);
        QDBusPendingReply<QVariantMap> reply = pending;
        return reply.isValid() ? reply.value() : QVariantMap{};
    }

    static inline QTemporaryDir *files = nullptr;
    QTemporaryDir program;
    // Declared before dlg, so the manual time is in place before the clock is built and is
    // destroyed after it.
    ScopedManualTime time{QDateTime(kDay, QTime(7, 29, 50))};
    std::unique_ptr<TVennicClockDlg> dlg;
};

TEST_F(MprisTest, TheNameAndWhoItIsAreOnTheBusFromTheStart)
{
    // Checked right after openClock, with nothing played: the name is owned from start.
    ASSERT_TRUE(observer().interface()->isServiceRegistered(MprisService::kServiceName));
    const QVariantMap root = getAll(QStringLiteral("org.mpris.MediaPlayer2"));
    const struct {
        const char *property;
        QVariant expected;
    } rootRows[] = {
        {"Identity", QStringLiteral("Horalux")}, {"DesktopEntry", QStringLiteral("horalux")},
        {"CanQuit", false},                      {"CanRaise", false},
        {"HasTrackList", false},
    };
    for (const auto &row : rootRows)
        EXPECT_EQ(root.value(row.property), row.expected) << row.property;

    // Nothing plays yet: stopped, no track, and only play makes sense.
    const QVariantMap player = getAll(MprisService::kPlayerInterface);
    const struct {
        const char *property;
        QVariant expected;
    } playerRows[] = {
        {"PlaybackStatus", QStringLiteral("Stopped")}, {"CanPlay", true}, {"CanPause", false},
        {"CanGoNext", false}, {"CanGoPrevious", false}, {"CanControl", true}, {"CanSeek", false},
    };
    for (const auto &row : playerRows)
        EXPECT_EQ(player.value(row.property), row.expected) << row.property;
    // With nothing loaded the track id is the fixed no-track object path, not an empty one.
    EXPECT_EQ(asMap(player.value("Metadata")).value("mpris:trackid").value<QDBusObjectPath>().path(),
              MprisService::kNoTrack);
    EXPECT_EQ(status(), "Stopped");
}

TEST_F(MprisTest, PlayerctlPlaysPausesAndReadsTheTagsOfTheTrack)
{
    // Without a playlist play does what "♪" does: it says there is none.
    ToolRun run = playerctl({"play"});
    // The command itself succeeds; the clock answers by showing its note in Panel1 and stays
    // stopped.
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    ASSERT_TRUE(waitFor([&] { return dlg->Panel1->text() == MusicControl::kNoPlaylistNote; }, 3000));
    EXPECT_EQ(status(), "Stopped");

    writePlaylist({"tagged.mp3", "無題 track.mp3"});
    ASSERT_EQ(playerctl({"play"}).exitCode, 0);
    // Polled because the status changes only after the clock has replied to play.
    ASSERT_TRUE(playerctlSays({"status"}, "Playing"));
    // As these tests read the player, mode 2 is playing and mode 1 is paused.
    EXPECT_EQ(dlg->Dx8Player2->GetMode(), 2);
    EXPECT_EQ(dlg->musicPanel->PlaySpBtn->text(), "■") << "the same start as the button's";
    EXPECT_EQ(dlg->Panel1->text(), "Morning Song");

    EXPECT_EQ(playerctl({"metadata", "--format", "{{title}}|{{artist}}|{{album}}"}).out, "Morning Song|歌手|Album");
    EXPECT_EQ(QUrl(playerctl({"metadata", "xesam:url"}).out).toLocalFile(), path("tagged.mp3"));
    const qint64 lengthUs = playerctl({"metadata", "mpris:length"}).out.toLongLong();
    // 20 s comes back as about 20 000 000 microseconds; up to 100 000 either way is accepted.
    EXPECT_NEAR(double(lengthUs), 20e6, 0.1e6) << "20 s in microseconds";
    EXPECT_GE(playerctl({"position"}).out.toDouble(), 0.0);

    ASSERT_EQ(playerctl({"pause"}).exitCode, 0);
    ASSERT_TRUE(playerctlSays({"status"}, "Paused"));
    EXPECT_EQ(dlg->Dx8Player2->GetMode(), 1);
    ASSERT_EQ(playerctl({"play"}).exitCode, 0);
    ASSERT_TRUE(playerctlSays({"status"}, "Playing"));
    EXPECT_EQ(dlg->Dx8Player2->GetMode(), 2);
    // After pause and play PlayIndex is still 0: the same track carries on.
    EXPECT_EQ(dlg->music->PlayIndex, 0) << "play resumes, it does not start the list again";
    ASSERT_EQ(playerctl({"play-pause"}).exitCode, 0);
    ASSERT_TRUE(playerctlSays({"status"}, "Paused"));

    // Stop is "■": the player closes and the track is gone.
    ASSERT_EQ(playerctl({"stop"}).exitCode, 0);
    ASSERT_TRUE(playerctlSays({"status"}, "Stopped"));
    // After stop the player is closed, so the track id reverts to the no-track path.
    EXPECT_FALSE(dlg->Dx8Player2->IsOpen());
    EXPECT_EQ(dlg->musicPanel->PlaySpBtn->text(), "♪");
    // An object path in GVariant's text form.
    EXPECT_EQ(playerctl({"metadata", "mpris:trackid"}).out, "'" + MprisService::kNoTrack + "'");
}

TEST_F(MprisTest, NextAndPreviousStepAsTheUpDownPairDoes)
{
    // Three tracks, so from index 2 next wraps to 0 and from 0 previous wraps to 2, as the rows
    // trace.
    writePlaylist({"tagged.mp3", "無題 track.mp3", "tone.wav"});
    ASSERT_EQ(playerctl({"play"}).exitCode, 0);
    ASSERT_TRUE(playerctlSays({"metadata", "title"}, "Morning Song"));

    const struct {
        const char *name;
        const char *command;
        int index;
        QString titleAndArtist;
    } rows[] = {
        {"next: a track without a tag is called by its file name", "next", 1, QStringLiteral("無題 track.mp3|")},
        {"next: a WAVE file", "next", 2, QStringLiteral("tone.wav|")},
        {"next from the last wraps to the first", "next", 0, QStringLiteral("Morning Song|歌手")},
        {"previous from the first wraps to the last", "previous", 2, QStringLiteral("tone.wav|")},
        {"previous", "previous", 1, QStringLiteral("無題 track.mp3|")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(playerctl({row.command}).exitCode, 0);
        // An untagged track gives an empty artist, hence nothing after the bar.
        EXPECT_TRUE(playerctlSays({"metadata", "--format", "{{title}}|{{artist}}"}, row.titleAndArtist));
        EXPECT_EQ(dlg->music->PlayIndex, row.index);
        // Panel3 counts from one: PlayIndex 2 shows "3".
        EXPECT_EQ(dlg->musicPanel->Panel3->text(), QString::number(row.index + 1)) << "the pair shows the number";
        EXPECT_EQ(status(), "Playing");
    }
    const QString url = playerctl({"metadata", "xesam:url"}).out;
    // After the last row the current track is the untitled one, whose space and kanji must reach
    // playerctl percent-encoded.
    EXPECT_FALSE(url.contains(' ')) << url.toStdString();
    EXPECT_EQ(QUrl(url).toLocalFile(), path("無題 track.mp3"));
}

TEST_F(MprisTest, PropertiesChangedTellsEachTrackChangeOnce)
{
    // Subscribed before play so the very first change is recorded.
    PropertiesWatch watch(observer());
    ASSERT_TRUE(watch.connected);
    writePlaylist({"short.wav", "tagged.mp3", "無題 track.mp3"});
    ASSERT_EQ(playerctl({"play"}).exitCode, 0);
    ASSERT_TRUE(waitFor([&] { return !watch.titles().isEmpty(); }, 5000));
    EXPECT_EQ(watch.titles(), QStringList{"short.wav"});
    EXPECT_EQ(watch.statuses(), QStringList{"Playing"});
    // Three tracks loaded, so the first change already says a next track exists.
    EXPECT_TRUE(watch.changes.first().value("CanGoNext").toBool());

    // The first track ends by itself and the tick starts the next one: one
    // change of the track, and no Stopped in between.
    ASSERT_TRUE(tickUntil([&] { return watch.titles().size() == 2; }));
    // Events keep flowing for 300 ms so a late duplicate or a Stopped would be recorded before the
    // checks.
    horalux::test::pumpFor(300);
    EXPECT_EQ(watch.titles(), (QStringList{"short.wav", "Morning Song"}));
    EXPECT_EQ(watch.statuses(), QStringList{"Playing"});
    const QVariantMap second = asMap(watch.changes.last().value("Metadata"));
    EXPECT_EQ(second.value("xesam:artist").toStringList(), QStringList{"歌手"});
    EXPECT_EQ(second.value("xesam:album").toString(), "Album");
    // Track ids count from one, so the second track of the list is the prefix plus "2".
    EXPECT_EQ(second.value("mpris:trackid").value<QDBusObjectPath>().path(), MprisService::kTrackPathPrefix + "2");

    // A step: the new track's tags come in the same change as its number, never the old title with the new number.
    const qsizetype before = watch.changes.size();
    ASSERT_EQ(playerctl({"next"}).exitCode, 0);
    ASSERT_TRUE(waitFor([&] { return watch.titles().size() == 3; }, 5000));
    horalux::test::pumpFor(300);
    // Exactly one new signal: a separate signal for the number and another for the tags would make
    // it two.
    ASSERT_EQ(watch.changes.size(), before + 1) << "one PropertiesChanged for one step";
    const QVariantMap third = asMap(watch.changes.last().value("Metadata"));
    EXPECT_EQ(third.value("xesam:title").toString(), "無題 track.mp3");
    EXPECT_FALSE(third.contains("xesam:artist"));
    EXPECT_EQ(third.value("mpris:trackid").value<QDBusObjectPath>().path(), MprisService::kTrackPathPrefix + "3");

    ASSERT_EQ(playerctl({"stop"}).exitCode, 0);
    // The second status after the initial Playing, not any status, must be Stopped.
    ASSERT_TRUE(waitFor([&] { return watch.statuses().size() == 2; }, 5000));
    EXPECT_EQ(watch.statuses().last(), "Stopped");
    // After stop no track is loaded, so a next track is no longer offered.
    EXPECT_FALSE(watch.changes.last().value("CanGoNext").toBool());
}

TEST_F(MprisTest, TheAlarmsAndTheSpeechsPauseReadAsPaused)
{
    const struct {
        const char *name;
        std::function<void(TVennicClockDlg &)> arm;
        QTime at;
        std::function<bool(TVennicClockDlg &)> pauses; // still holding the music
    } rows[] = {
        {"the alarm",
         [](TVennicClockDlg &d) {
             // 07:30 is ten seconds after the opening time, so the alarm fires only on the jump to
             // the row's time.
             d.settings.hour = 7;
             d.settings.min = 30;
             d.settings.almpath = path("alarm.wav");
             d.settings.scdmsg = QStringLiteral("起床");
             d.state().setAlarmOn(true);
         },
         QTime(7, 30, 0), [](TVennicClockDlg &d) { return d.Dx8Player1->IsOpen(); }},
        {"the spoken time signal",
         [](TVennicClockDlg &d) {
             d.settings.jhotype = 1; // every minute
             d.state().setTimeSignalOn(true);
         },
         QTime(7, 31, 0), [](TVennicClockDlg &d) { return d.Dx8Player2->GetMode() == 1; }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row reopens the clock at 07:29:50, so the first row's alarm or played track cannot
        // reach the second.
        closeClock();
        time.source().set(QDateTime(kDay, QTime(7, 29, 50)));
        openClock();
        PropertiesWatch watch(observer());
        row.arm(*dlg);
        // One tick at 07:29:50 with the row armed, before any music plays and before either row's
        // time.
        dlg->Timer1Timer();
        writePlaylist({"tagged.mp3"});
        ASSERT_EQ(playerctl({"play"}).exitCode, 0);
            ASSERT_TRUE(playerctlSays({"status"}, "Playing"));

        // The jump to the row's minute; the next tick fires the alarm or the spoken signal.
        time.source().set(QDateTime(kDay, row.at));
        dlg->Timer1Timer();
        ASSERT_EQ(dlg->Dx8Player2->GetMode(), 1) << "held by " << row.name;
        EXPECT_TRUE(playerctlSays({"status"}, "Paused"));
        // Index 0 is the Playing from play, so the hold must be the very next change.
        EXPECT_EQ(watch.statuses().value(1), QStringLiteral("Paused"));
        EXPECT_EQ(playerctl({"metadata", "title"}).out, "Morning Song") << "the track stays";

        // The alarm row waits for the alarm player to close, the speech row for the music to leave
        // mode 1; ticks keep the clock running meanwhile.
        ASSERT_TRUE(tickUntil([&] { return !row.pauses(*dlg); }));
        EXPECT_TRUE(playerctlSays({"status"}, "Playing"));
        EXPECT_EQ(watch.statuses().value(2), QStringLiteral("Playing"));
    }
}

TEST_F(MprisTest, WithoutABusOrWithTheNameTakenNothingIsPublished)
{
    // A socket path that does not exist inside the test's own folder, so the connection always
    // fails.
    const QDBusConnection none =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=") + program.filePath("no-bus"), "mpris-test-none");
    ASSERT_FALSE(none.isConnected());
    EXPECT_EQ(MprisService::publish(none, *dlg->music, *dlg->Dx8Player2), nullptr);

    // A second connection to the same bus finds the name taken; the first keeps it and answers.
    const QDBusConnection second = QDBusConnection::connectToBus(bus->address, "mpris-test-second");
    ASSERT_TRUE(second.isConnected());
    EXPECT_EQ(MprisService::publish(second, *dlg->music, *dlg->Dx8Player2), nullptr);
    writePlaylist({"tagged.mp3"});
    ASSERT_EQ(playerctl({"play"}).exitCode, 0);
    EXPECT_TRUE(playerctlSays({"metadata", "title"}, "Morning Song"));
    // Both failed publishes left no service behind: the one found is the clock's own.
    EXPECT_EQ(dlg->Dx8Player2->findChildren<MprisService *>().size(), 1);
}

} // namespace

#include "mpris_test.moc"
