// The installed clock. `cmake --install` into a temporary prefix lays out the
// program folder, the launcher, the menu entry, the icons and the AppStream
// data, which the desktop's own validators accept. The installed launcher then
// runs the clock from a read-only program folder: the user's data goes under
// $XDG_DATA_HOME, and a second start finds what the first one left.
#include "ClockLayout.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using horalux::test::programDir;

struct Result {
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
    QString all() const { return out + err; }
};

Result run(const QString &program, const QStringList &args,
           const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(), int timeoutMs = 120000)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    Result r;
    r.finished = p.waitForFinished(timeoutMs);
    if (!r.finished) {
        p.kill();
        p.waitForFinished();
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bool writeText(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Every entry below a folder, relative and sorted (folders end with '/').
QStringList listing(const QString &root)
{
    QStringList names;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        names << QDir(root).relativeFilePath(it.filePath()) + (it.fileInfo().isDir() ? "/" : "");
    }
    names.sort();
    return names;
}

void setWritable(const QString &root, bool writable)
{
    auto apply = [writable](const QString &path) {
        QFile::Permissions p = QFile::permissions(path);
        const QFile::Permissions w = QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup | QFile::WriteOther;
        QFile::setPermissions(path, writable ? (p | QFile::WriteOwner | QFile::WriteUser) : (p & ~w));
    };
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    QStringList paths;
    while (it.hasNext())
        paths << it.next();
    paths << root;
    // Folders last when closing, first when opening, so every step can still reach its entries.
    if (writable)
        std::reverse(paths.begin(), paths.end());
    for (const QString &path : paths)
        apply(path);
}

// Key=value lines of the [Desktop Entry] group.
std::map<QString, QString> desktopEntry(const QString &path)
{
    std::map<QString, QString> keys;
    bool inGroup = false;
    for (const QString &line : readText(path).split('\n')) {
        if (line.startsWith('['))
            inGroup = line == "[Desktop Entry]";
        else if (inGroup && line.contains('=') && !line.startsWith('#'))
            keys[line.section('=', 0, 0)] = line.section('=', 1);
    }
    return keys;
}

QStringList clockWindows()
{
    // xdotool gives up on an X error when a window vanishes during its search: ask again then.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const Result r = run("xdotool", {"search", "--onlyvisible", "--name", "^Horalux$"});
        if (!r.err.contains("X Error"))
            return r.out.trimmed().isEmpty() ? QStringList{} : r.out.trimmed().split('\n');
        QThread::msleep(100);
    }
    return {};
}

QStringList waitForWindows(int timeoutMs = 20000)
{
    QElapsedTimer t;
    t.start();
    QStringList windows;
    while (t.elapsed() < timeoutMs && (windows = clockWindows()).isEmpty())
        QThread::msleep(100);
    return windows;
}

// The installed tree, made once for all tests of this file.
class InstalledTree : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        base = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/horalux-install-XXXXXX");
        ASSERT_TRUE(base->isValid());
        // The clock may run as another user below: the tree must be reachable.
        QFile::setPermissions(base->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        prefix = base->path() + "/prefix";
        const QString cmake = QStandardPaths::findExecutable("cmake");
        ASSERT_FALSE(cmake.isEmpty()) << "cmake not found";

        // A clock run from the build folder keeps a user's lists in its data/<user>/:
        // such a folder must not be installed.
        const QString strayUser = programDir() + "/data/install-test-user";
        ASSERT_TRUE(QDir().mkpath(strayUser));
        writeText(strayUser + "/path1.txt", "/home/someone/chime.wav\r\n");
        const Result r = run(cmake, {"--install", QDir(programDir() + "/..").absolutePath(), "--prefix", prefix});
        QDir(strayUser).removeRecursively();
        ASSERT_TRUE(r.finished && r.exitCode == 0) << qPrintable(r.all());
    }
    static void TearDownTestSuite()
    {
        if (base)
            setWritable(base->path(), true);
        base.reset();
    }
    static QString programFolder() { return prefix + "/lib/horalux"; }

    static inline std::unique_ptr<QTemporaryDir> base;
    static inline QString prefix;
};

TEST_F(InstalledTree, LaysOutTheProgramFolderLauncherAndDesktopFiles)
{
    struct Expected {
        const char *path;
        bool executable;
    };
    const Expected expected[] = {
        {"lib/horalux/Clock", true},
        {"lib/horalux/libTagomat.so", false},
        {"lib/horalux/libAquesTalkDa.so", false},
        {"lib/horalux/data/TimeWnd0.jpg", false},
        {"lib/horalux/data/TimeWnd6.jpg", false},
        {"lib/horalux/Sound/時計.wav", false},
        {"lib/horalux/Sound/notify.wav", false},
        {"lib/horalux/Help/Horalux.htm", false},
        {"bin/horalux", true},
        {"share/applications/horalux.desktop", false},
        {"share/metainfo/jp.vennic.horalux.metainfo.xml", false},
        {"share/icons/hicolor/scalable/apps/horalux.svg", false},
        {"share/man/man1/horalux.1.gz", false},
    };
    for (const Expected &e : expected) {
        const QFileInfo info(prefix + "/" + QString::fromUtf8(e.path));
        EXPECT_TRUE(info.isFile() && info.size() > 0) << e.path;
        EXPECT_EQ(info.isExecutable(), e.executable) << e.path;
    }
    // The installed program folder holds what the built one shares: every folder
    // beside the program as it is, and the files of data/ (scheme pictures) but no
    // folder of any user under data/.
    const QStringList folders = QDir(programDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    EXPECT_TRUE(folders.contains("Sound") && folders.contains("Help")) << folders.join(' ').toStdString();
    for (const QString &folder : folders) {
        if (folder == "data")
            continue;
        EXPECT_EQ(listing(programFolder() + "/" + folder).join(' ').toStdString(),
                  listing(programDir() + "/" + folder).join(' ').toStdString())
            << folder.toStdString();
    }
    EXPECT_EQ(QDir(programFolder() + "/data").entryList(QDir::Files, QDir::Name).join(' ').toStdString(),
              QDir(programDir() + "/data").entryList(QDir::Files, QDir::Name).join(' ').toStdString());
    EXPECT_EQ(QDir(programFolder() + "/data").entryList(QDir::Dirs | QDir::NoDotAndDotDot).join(' ').toStdString(), "");
}

TEST_F(InstalledTree, IconAtEveryHicolorSizeAndScalable)
{
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const QImage icon(prefix + QString("/share/icons/hicolor/%1x%1/apps/horalux.png").arg(size));
        ASSERT_FALSE(icon.isNull());
        EXPECT_EQ(icon.size(), QSize(size, size));
        // A round clock: see-through corners, an opaque face with more than one colour.
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(icon.pixel(size - 1, size - 1)), 0);
        EXPECT_EQ(qAlpha(icon.pixel(size / 2, size / 2 + size / 4)), 255);
        EXPECT_NE(icon.pixel(size / 2, size / 20 + 1), icon.pixel(size / 2 + size / 8, size / 2 + size / 4));
    }
    QFile svg(prefix + "/share/icons/hicolor/scalable/apps/horalux.svg");
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&svg);
    ASSERT_TRUE(xml.readNextStartElement());
    EXPECT_EQ(xml.name(), QStringLiteral("svg"));
    EXPECT_EQ(xml.attributes().value("viewBox"), QStringLiteral("0 0 256 256"));
    int shapes = 0;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() != QStringLiteral("stop"))
            ++shapes;
    EXPECT_FALSE(xml.hasError()) << qPrintable(xml.errorString());
    EXPECT_GT(shapes, 10);
}

TEST_F(InstalledTree, DesktopValidatorsAcceptTheMenuEntryAndAppStreamData)
{
    const QString desktop = prefix + "/share/applications/horalux.desktop";
    const QString metainfo = prefix + "/share/metainfo/jp.vennic.horalux.metainfo.xml";
    const Result entry = run("desktop-file-validate", {desktop});
    EXPECT_TRUE(entry.finished && entry.exitCode == 0 && entry.all().trimmed().isEmpty()) << qPrintable(entry.all());
    const Result component = run("appstreamcli", {"validate", "--no-net", "--pedantic", metainfo});
    EXPECT_TRUE(component.finished && component.exitCode == 0) << qPrintable(component.all());
    // The tree check also matches the component's launchable with the installed menu entry.
    const Result tree = run("appstreamcli", {"validate-tree", "--no-net", prefix});
    EXPECT_TRUE(tree.finished && tree.exitCode == 0) << qPrintable(tree.all());
    EXPECT_FALSE(tree.all().contains("dir-no-metadata-found")) << qPrintable(tree.all());
}

TEST_F(InstalledTree, MenuEntryAndAppStreamNameTheInstalledFiles)
{
    auto keys = desktopEntry(prefix + "/share/applications/horalux.desktop");
    EXPECT_EQ(keys["Type"], "Application");
    EXPECT_EQ(keys["Name"], "Horalux");
    EXPECT_FALSE(keys["Name[ja]"].isEmpty());
    EXPECT_FALSE(keys["GenericName"].isEmpty());
    EXPECT_FALSE(keys["GenericName[ja]"].isEmpty());
    const QStringList categories = keys["Categories"].split(';', Qt::SkipEmptyParts);
    EXPECT_TRUE(categories.contains("Utility") && categories.contains("Clock")) << qPrintable(keys["Categories"]);
    const QString command = keys["Exec"].section(' ', 0, 0);
    EXPECT_TRUE(QFileInfo(prefix + "/bin/" + command).isExecutable()) << qPrintable(keys["Exec"]);
    EXPECT_TRUE(QFileInfo(prefix + "/share/icons/hicolor/48x48/apps/" + keys["Icon"] + ".png").isFile());

    QFile file(prefix + "/share/metainfo/jp.vennic.horalux.metainfo.xml");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QString launchable, screenshot, release, binary;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QStringLiteral("launchable"))
            launchable = xml.readElementText();
        else if (xml.name() == QStringLiteral("image"))
            screenshot = xml.readElementText();
        else if (xml.name() == QStringLiteral("binary"))
            binary = xml.readElementText();
        else if (xml.name() == QStringLiteral("release"))
            release = xml.attributes().value("version").toString();
    }
    EXPECT_EQ(launchable, "horalux.desktop");
    EXPECT_EQ(binary, command);
    EXPECT_TRUE(screenshot.startsWith("https://") && screenshot.endsWith(".png")) << qPrintable(screenshot);
    EXPECT_EQ(release, QStringLiteral(HORALUX_VERSION));
}

// The installed clock runs as an ordinary user: root may write into any folder
// whatever its mode, so a test run as root starts it as "nobody".
class InstalledClock : public InstalledTree {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariable("DISPLAY").isEmpty()) << "needs Xvfb";
        home = base->path() + "/user";
        uid = geteuid();
        gid = getegid();
        if (uid == 0) {
            const passwd *nobody = getpwnam("nobody");
            ASSERT_NE(nobody, nullptr);
            uid = nobody->pw_uid;
            gid = nobody->pw_gid;
            wrapper = {"setpriv", QString("--reuid=%1").arg(uid), QString("--regid=%1").arg(gid), "--clear-groups"};
        }
        const passwd *pw = getpwuid(uid);
        ASSERT_NE(pw, nullptr);
        userName = QString::fromLocal8Bit(pw->pw_name);
        for (const char *sub : {"", "/home", "/config", "/data", "/runtime"}) {
            const QString dir = home + sub;
            ASSERT_TRUE(QDir().mkpath(dir));
            ASSERT_EQ(::chown(QFile::encodeName(dir).constData(), uid, gid), 0);
        }
        ::chmod(QFile::encodeName(home + "/runtime").constData(), 0700);

        env = QProcessEnvironment::systemEnvironment();
        env.remove("QT_QPA_PLATFORM");
        env.insert("HOME", home + "/home");
        env.insert("XDG_CONFIG_HOME", home + "/config");
        env.insert("XDG_DATA_HOME", home + "/data");
        env.insert("XDG_RUNTIME_DIR", home + "/runtime");
        env.insert("HORALUX_TIME", "2024-03-05T07:58:30");
        env.insert("HORALUX_AUDIO_SINK", "fakesink sync=true");
        env.insert("HORALUX_VIDEO_SINK", "fakesink sync=true");

        setWritable(programFolder(), false);
        programFiles = listing(programFolder());
    }
    void TearDown() override
    {
        if (clock.state() != QProcess::NotRunning) {
            clock.kill();
            clock.waitForFinished();
        }
        setWritable(programFolder(), true);
    }

    QStringList command(const QString &program) const { return wrapper + QStringList{program}; }

    // Starts the installed launcher and waits for the clock's window.
    QString start()
    {
        const QStringList cmd = command(prefix + "/bin/horalux");
        clock.setProcessEnvironment(env);
        clock.setProcessChannelMode(QProcess::ForwardedChannels);
        clock.start(cmd.first(), cmd.mid(1));
        if (!clock.waitForStarted())
            return {};
        const QStringList windows = waitForWindows();
        return windows.size() == 1 ? windows.first() : QString();
    }

    void click(const QString &window, const QRect &control)
    {
        // Controls sit in client coordinates inside the window's one-pixel border.
        const QPoint at = control.center() + QPoint(1, 1);
        run("xdotool", {"mousemove", "--window", window, QString::number(at.x()), QString::number(at.y()), "click", "1"});
    }

    // Closes the clock with its own close button and waits for the program to end.
    bool close(const QString &window)
    {
        click(window, ClockLayout::forCities(0).closeBtn);
        return clock.waitForFinished(20000) && clock.exitStatus() == QProcess::NormalExit && clock.exitCode() == 0;
    }

    QString userData() const { return home + "/data/Horalux/" + userName + "/"; }
    QString settingsFile() const { return home + "/config/Vennic/Horalux.reg"; }

    // Files the test puts into the user's folders belong to the user, as a copy made by them would.
    bool writeUserFile(const QString &path, const QByteArray &bytes) const
    {
        return writeText(path, bytes) && ::chown(QFile::encodeName(path).constData(), uid, gid) == 0;
    }

    QString home;
    uid_t uid = 0;
    gid_t gid = 0;
    QString userName;
    QStringList wrapper;
    QProcessEnvironment env;
    QStringList programFiles;
    QProcess clock;
};

TEST_F(InstalledClock, KeepsTheUserDataUnderXdgDataHomeAcrossStarts)
{
    // First start: the program folder cannot take the user's folder.
    const QString window = start();
    ASSERT_FALSE(window.isEmpty()) << "no clock window from the installed launcher";
    EXPECT_TRUE(QFileInfo(userData()).isDir()) << qPrintable(userData());
    EXPECT_TRUE(QFileInfo(userData() + "play").isDir());

    // The launcher works through a link from another folder, as a distribution
    // or a user's ~/bin may place it: it reaches the running clock, which refuses
    // a second one.
    const QString link = home + "/horalux-link";
    ASSERT_TRUE(QFile::link(prefix + "/bin/horalux", link));
    QProcessEnvironment headless = env;
    headless.insert("QT_QPA_PLATFORM", "offscreen");
    const QStringList second = command(link);
    const Result refused = run(second.first(), second.mid(1), headless, 30000);
    EXPECT_TRUE(refused.finished && refused.exitCode == 0) << qPrintable(refused.all());
    EXPECT_TRUE(refused.err.contains("Horalux は実行中です。")) << qPrintable(refused.all());

    // Alarm on through its box on the window, then close with the window's close button.
    QThread::msleep(500);
    click(window, ClockLayout::forCities(0).newCheckBox2);
    QThread::msleep(500);
    ASSERT_TRUE(close(window)) << "the clock did not end cleanly";
    EXPECT_TRUE(readText(settingsFile()).contains("\"alarm sw\"=dword:00000001")) << qPrintable(readText(settingsFile()));

    // The user's lists as an earlier session or a copy from Windows leaves them: a
    // sound history with a file that exists and one that is gone, and a playlist.
    const QString kept = programFolder() + "/Sound/notify.wav";
    ASSERT_TRUE(writeUserFile(userData() + "path2.txt", (kept + "\r\n/gone/alarm.wav\r\n").toUtf8()));
    const QByteArray playlist = (kept + "\r\n").toUtf8();
    ASSERT_TRUE(writeUserFile(userData() + "play/朝.ply", playlist));

    // Second start: everything is still there after it closes.
    const QString again = start();
    ASSERT_FALSE(again.isEmpty()) << "no clock window at the second start";
    QThread::msleep(500);
    ASSERT_TRUE(close(again)) << "the clock did not end cleanly";
    EXPECT_TRUE(readText(settingsFile()).contains("\"alarm sw\"=dword:00000001")) << qPrintable(readText(settingsFile()));
    // The clock read this history and wrote it back without the missing file.
    EXPECT_EQ(readText(userData() + "path2.txt"), kept + "\r\n");
    EXPECT_EQ(readText(userData() + "play/朝.ply").toUtf8(), playlist);

    EXPECT_EQ(listing(programFolder()).join('\n').toStdString(), programFiles.join('\n').toStdString())
        << "the program folder was written to";
}

} // namespace
