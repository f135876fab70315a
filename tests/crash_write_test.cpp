// The settings store, a playlist and the unplayable-files list stay whole when
// the clock dies at any moment: a real writer process (support/crash_writer.cpp,
// the clock's own saving code) writes the three files round after round and is
// killed with SIGKILL a few hundred times, at random moments inside its writes.
// After every kill each file must read with the clock's reader and be exactly
// the version before the write in flight or the one it was writing; killed
// writes must not leave their temporary files piling up.
//
// The delays are drawn from a seed printed at the start; HORALUX_CRASH_SEED=n
// draws the same sequence again (where a kill lands still depends on the
// machine's timing). HORALUX_CRASH_KILLS=n changes the number of kills.

#include "PathList.h"
#include "SettingsStore.h"
#include "platform/RegFileStore.h"
#include "support/CrashWriteRounds.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <thread>

extern char **environ;

using horalux::platform::RegTree;
namespace crashwrite = horalux::test::crashwrite;

namespace {

const QString kRootName = horalux::platform::RegFileStore::userRootName();
// The clock keeps the last 100 files it could not play, the newest at the end.
constexpr qsizetype kUnplayableKept = 100;

int fromEnv(const char *name, int fallback)
{
    const QByteArray v = qgetenv(name);
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok ? n : fallback;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One crash_writer process with its stdout on a pipe. The lines it has said
// are kept with the moment they arrived.
class WriterProcess {
public:
    WriterProcess(const QString &root, int firstRound, int rounds)
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        const QByteArray program = HORALUX_CRASH_WRITER;
        const QByteArray rootArg = QFile::encodeName(root);
        const QByteArray firstArg = QByteArray::number(firstRound);
        const QByteArray roundsArg = QByteArray::number(rounds);
        char *argv[] = {const_cast<char *>(program.constData()), const_cast<char *>(rootArg.constData()),
                        const_cast<char *>(firstArg.constData()), const_cast<char *>(roundsArg.constData()), nullptr};
        if (posix_spawn(&m_pid, program.constData(), &actions, nullptr, argv, environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        m_out = fds[0];
    }
    ~WriterProcess()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0)
            ::close(m_out);
    }
    WriterProcess(const WriterProcess &) = delete;
    WriterProcess &operator=(const WriterProcess &) = delete;

    bool started() const { return m_pid > 0; }

    // Reads until the line is there; false on the end of the output or after timeoutMs.
    bool waitForLine(const QByteArray &line, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!m_lines.contains(line)) {
            const qint64 left = timeoutMs - timer.elapsed();
            if (left <= 0 || !readSome(int(left)))
                return false;
        }
        return true;
    }

    void kill() { ::kill(m_pid, SIGKILL); }

    // Waits for the end of the process and of its output; the wait status.
    int finish()
    {
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        while (readSome(10000)) {
        }
        return status;
    }

    const QList<QByteArray> &lines() const { return m_lines; }
    std::chrono::steady_clock::time_point arrival(const QByteArray &line) const { return m_arrivals.at(line); }

    // The process's own words when it gave up ("X ...").
    QString complaint() const
    {
        for (const QByteArray &l : m_lines)
            if (l.startsWith("X "))
                return QString::fromUtf8(l.mid(2));
        return QString();
    }

private:
    // false at the end of the output or when nothing came in time.
    bool readSome(int timeoutMs)
    {
        pollfd p{m_out, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0)
            return false;
        char buf[4096];
        const ssize_t n = ::read(m_out, buf, sizeof buf);
        if (n <= 0)
            return false;
        m_pending.append(buf, n);
        const auto now = std::chrono::steady_clock::now();
        for (qsizetype nl; (nl = m_pending.indexOf('\n')) >= 0; m_pending.remove(0, nl + 1)) {
            const QByteArray line = m_pending.left(nl);
            m_lines << line;
            m_arrivals.emplace(line, now);
        }
        return true;
    }

    pid_t m_pid = -1;
    int m_out = -1;
    QByteArray m_pending;
    QList<QByteArray> m_lines;
    std::map<QByteArray, std::chrono::steady_clock::time_point> m_arrivals;
};

// Per file kind ('s', 'p', 'u'): the last round whose write began and the
// last whose write returned, from a writer's lines.
struct Progress {
    std::map<char, int> begun;
    std::map<char, QList<int>> ended; // in order
    int lastBegun = 0;

    explicit Progress(const QList<QByteArray> &lines)
    {
        for (const QByteArray &line : lines) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() != 3 || parts[1].size() != 1)
                continue;
            const char kind = parts[1][0];
            const int round = parts[2].toInt();
            if (parts[0] == "B") {
                begun[kind] = round;
                lastBegun = std::max(lastBegun, round);
            } else if (parts[0] == "E") {
                ended[kind] << round;
            }
        }
    }
    // The round being written when the process died, if a write was in flight.
    std::optional<int> inFlight(char kind) const
    {
        const auto b = begun.find(kind);
        if (b == begun.end())
            return std::nullopt;
        const auto e = ended.find(kind);
        if (e != ended.end() && !e->second.isEmpty() && e->second.last() == b->second)
            return std::nullopt;
        return b->second;
    }
};

// The newest kUnplayableKept of the list with the new files appended.
QStringList withFound(QStringList list, const QStringList &found)
{
    list << found;
    return list.mid(std::max<qsizetype>(0, list.size() - kUnplayableKept));
}

class CrashWriteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_layout.root = m_dir.path();
    }

    // The store file the writer leaves after round gen: the values of the
    // first start (kept from the first run), then the 32 of the close.
    QByteArray expectedStore(int gen)
    {
        auto it = m_storeBytes.find(gen);
        if (it == m_storeBytes.end()) {
            RegTree tree = m_firstStartTree;
            SettingsStore::saveTo(tree, crashwrite::settingsFor(gen, m_layout));
            it = m_storeBytes.emplace(gen, tree.serialize(kRootName)).first;
        }
        return it->second;
    }

    QString fileOf(char kind) const
    {
        return kind == 's' ? m_layout.storeFile() : kind == 'p' ? m_layout.playlistFile() : m_layout.unplayableFile();
    }

    // Files under the root other than the three kept ones, by the target they
    // belong to ("Horalux.reg", ...; empty for anything else).
    std::map<QString, QStringList> strayFiles() const
    {
        const QStringList kept = {m_layout.storeFile(), m_layout.playlistFile(), m_layout.unplayableFile()};
        std::map<QString, QStringList> strays;
        QDirIterator it(m_layout.root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (kept.contains(path))
                continue;
            QString owner;
            for (const QString &k : kept) {
                const QFileInfo target(k);
                if (QFileInfo(path).absolutePath() == target.absolutePath() &&
                    it.fileName().startsWith(QLatin1Char('.') + target.fileName() + QLatin1Char('.')))
                    owner = target.fileName();
            }
            strays[owner] << it.fileName();
        }
        return strays;
    }

    void TearDown() override
    {
        // Kept for a look at what the kills left.
        if (HasFailure()) {
            m_dir.setAutoRemove(false);
            std::printf("crash_write_test: files kept under %s\n", qPrintable(m_layout.root));
        }
    }

    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/horalux-crash-XXXXXX")};
    crashwrite::Layout m_layout;
    RegTree m_firstStartTree;
    std::map<int, QByteArray> m_storeBytes;
};

} // namespace

TEST_F(CrashWriteTest, KilledWritesLeaveTheOldOrTheNewFileAndNoPileOfTemporaries)
{
    const unsigned seed = unsigned(fromEnv("HORALUX_CRASH_SEED", int(std::random_device{}() & 0x7FFFFFFF)));
    const int kills = fromEnv("HORALUX_CRASH_KILLS", 300);
    std::printf("crash_write_test: seed %u (HORALUX_CRASH_SEED=%u draws the same delays), %d kills, files under %s\n", seed,
                seed, kills, qPrintable(m_layout.root));
    std::fflush(stdout);
    SCOPED_TRACE(::testing::Message() << "seed " << seed << ", files under " << m_layout.root.toStdString());
    std::mt19937 random(seed);
    QElapsedTimer clock;
    clock.start();

    // The first start, left to finish: it makes the files, and its rounds
    // give the length of a round, the span the kills are spread over.
    constexpr int kMeasuredRounds = 6;
    std::chrono::microseconds roundLength{};
    {
        WriterProcess first(m_layout.root, 1, kMeasuredRounds);
        ASSERT_TRUE(first.started());
        const QByteArray lastLine = "E u " + QByteArray::number(kMeasuredRounds);
        ASSERT_TRUE(first.waitForLine(lastLine, 60000)) << first.complaint().toStdString();
        roundLength = std::chrono::duration_cast<std::chrono::microseconds>(first.arrival(lastLine) - first.arrival("R")) /
                      kMeasuredRounds;
        const int status = first.finish();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << first.complaint().toStdString();
    }
    const auto firstStart = RegTree::parse(readAll(m_layout.storeFile()), kRootName);
    ASSERT_TRUE(firstStart);
    m_firstStartTree = *firstStart;
    ASSERT_TRUE(m_firstStartTree.value(SettingsStore::keyPath(), QStringLiteral("statup")));
    ASSERT_TRUE(m_firstStartTree.value(SettingsStore::keyPath(), QStringLiteral("updatepath")));
    ASSERT_TRUE(readAll(m_layout.storeFile()) == expectedStore(kMeasuredRounds));

    // What each file holds now: the round of its version (the unplayable list
    // grows by merging, so its whole expected content is kept).
    int storeRound = kMeasuredRounds;
    int playlistRound = kMeasuredRounds;
    QStringList unplayable;
    for (int round = 1; round <= kMeasuredRounds; ++round)
        unplayable = withFound(unplayable, crashwrite::unplayableFoundIn(round));
    ASSERT_TRUE(PathList::read(m_layout.unplayableFile()) == unplayable);
    ASSERT_TRUE(PathList::read(m_layout.playlistFile()) == crashwrite::playlistFor(kMeasuredRounds));
    ASSERT_TRUE(strayFiles().empty());

    std::printf("crash_write_test: a round of three writes takes %lld us\n", qint64(roundLength.count()));
    std::uniform_int_distribution<qint64> delayUs(0, std::max<qint64>(1, roundLength.count()));
    std::map<char, int> killedInWrite;
    int killsBetweenWrites = 0;
    int killsBeforeRename = 0;
    int nextRound = kMeasuredRounds + 1;

    for (int kill = 1; kill <= kills; ++kill) {
        SCOPED_TRACE(::testing::Message() << "kill " << kill << " (first round " << nextRound << ")");
        WriterProcess writer(m_layout.root, nextRound, 0);
        ASSERT_TRUE(writer.started());
        ASSERT_TRUE(writer.waitForLine("R", 30000)) << writer.complaint().toStdString();
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        writer.kill();
        const int status = writer.finish();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer stopped on its own: " << writer.complaint().toStdString();

        const Progress progress(writer.lines());
        nextRound = std::max(nextRound, progress.lastBegun + 1);
        std::optional<char> inFlight;
        for (const char kind : {'s', 'p', 'u'}) {
            if (progress.inFlight(kind)) {
                ++killedInWrite[kind];
                inFlight = kind;
            }
        }
        killsBetweenWrites += inFlight ? 0 : 1;

        // The store: parses, and is the old or the new version byte for byte.
        {
            const std::optional<int> newRound = progress.inFlight('s');
            if (progress.ended.count('s'))
                storeRound = progress.ended.at('s').last();
            ASSERT_TRUE(QFileInfo(m_layout.storeFile()).isFile()) << "the store file is gone";
            const QByteArray bytes = readAll(m_layout.storeFile());
            ASSERT_TRUE(RegTree::parse(bytes, kRootName)) << "the store does not parse (" << bytes.size() << " bytes)";
            if (newRound && bytes == expectedStore(*newRound))
                storeRound = *newRound;
            ASSERT_TRUE(bytes == expectedStore(storeRound))
                << "the store (" << bytes.size() << " bytes) is neither round " << storeRound << " nor the round in flight";
        }
        // The playlist: the old or the new list, whole.
        {
            const std::optional<int> newRound = progress.inFlight('p');
            if (progress.ended.count('p'))
                playlistRound = progress.ended.at('p').last();
            bool ok = false;
            const QStringList list = PathList::read(m_layout.playlistFile(), &ok);
            ASSERT_TRUE(ok) << "the playlist is gone or unreadable";
            if (newRound && list == crashwrite::playlistFor(*newRound))
                playlistRound = *newRound;
            ASSERT_TRUE(list == crashwrite::playlistFor(playlistRound))
                << "the playlist (" << list.size() << " paths) is neither round " << playlistRound
                << " nor the round in flight";
        }
        // The unplayable list: what the finished merges made, or that plus the one in flight.
        {
            if (progress.ended.count('u'))
                for (const int round : progress.ended.at('u'))
                    unplayable = withFound(unplayable, crashwrite::unplayableFoundIn(round));
            bool ok = false;
            const QStringList list = PathList::read(m_layout.unplayableFile(), &ok);
            ASSERT_TRUE(ok) << "the unplayable-files list is gone or unreadable";
            if (const auto newRound = progress.inFlight('u');
                newRound && list == withFound(unplayable, crashwrite::unplayableFoundIn(*newRound)))
                unplayable = list;
            ASSERT_TRUE(list == unplayable) << "the unplayable-files list (" << list.size()
                                        << " paths) is neither the old nor the new one";
        }
        // A killed write may leave its own temporary file, one per file at most.
        const auto strays = strayFiles();
        if (inFlight && strays.count(QFileInfo(fileOf(*inFlight)).fileName()))
            ++killsBeforeRename; // the kill fell between the temporary file's creation and the rename
        for (const auto &[owner, names] : strays) {
            ASSERT_FALSE(owner.isEmpty()) << "files that are no one's: " << names.join(QLatin1Char(' ')).toStdString();
            ASSERT_LE(names.size(), 1) << "temporary files of " << owner.toStdString()
                                       << " pile up: " << names.join(QLatin1Char(' ')).toStdString();
        }
    }

    // A start and a round that are left to finish clear what the kills left.
    {
        WriterProcess last(m_layout.root, nextRound, 1);
        ASSERT_TRUE(last.started());
        const int status = last.finish();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << last.complaint().toStdString();
        EXPECT_TRUE(readAll(m_layout.storeFile()) == expectedStore(nextRound));
        EXPECT_TRUE(PathList::read(m_layout.playlistFile()) == crashwrite::playlistFor(nextRound));
        EXPECT_TRUE(PathList::read(m_layout.unplayableFile()) ==
                    withFound(unplayable, crashwrite::unplayableFoundIn(nextRound)));
        EXPECT_TRUE(strayFiles().empty());
    }

    std::printf("crash_write_test: %d kills in %.1f s: %d in the store's write, %d in the playlist's, %d in the "
                "unplayable list's, %d between writes; %d between a temporary file's creation and its rename\n",
                kills, clock.elapsed() / 1000.0, killedInWrite['s'], killedInWrite['p'], killedInWrite['u'],
                killsBetweenWrites, killsBeforeRename);
    // The delays must put kills inside every one of the three writes, and
    // some right into the moments when a temporary file exists.
    for (const char kind : {'s', 'p', 'u'})
        EXPECT_GT(killedInWrite[kind], 0) << "no kill landed in a write of '" << kind << "'";
    EXPECT_GT(killsBeforeRename, 0);
}
