// Startup shortcuts as XDG autostart entries: naming, numbering, probing,
// deleting and reading links back.
#include "shell/ShellLink.h"

#include "platform/RegFileStore.h"
#include "shell/DesktopEntry.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using horalux::test::ScopedEnv;

// Puts a QString printer for GoogleTest beside QString, where argument-dependent lookup finds it,
// so a failed EXPECT_EQ shows both strings as quoted text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// Creates the file, replacing any earlier content with the given bytes. ASSERT_TRUE inside a void
// helper returns only from the helper, so the calling test goes on after a failed open.
void touch(const QString &path, const QByteArray &bytes = "x")
{
    // The parent folders are made first because QFile::open creates none, and folders such as the
    // Startup folder may not exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Gives plain and hidden files sorted by name, with no folders, so a test can compare a whole
// folder with one list. A missing folder gives an empty list.
QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Each test gets its own temporary folder with both XDG config variables pointed into it, so the
// user and common autostart folders both lie under tmp.
class ShellLinkTest : public ::testing::Test {
protected:
    // tmp is declared first because the two ScopedEnv members read its path when they are built.
    // Members are destroyed in reverse order, so the variables are restored before the folder
    // goes.
    QTemporaryDir tmp;
    ScopedEnv configHome{"XDG_CONFIG_HOME", QFile::encodeName(tmp.path() + "/config")};
    ScopedEnv configDirs{"XDG_CONFIG_DIRS", QFile::encodeName(tmp.path() + "/sys")};
    // One object serves a whole test, so public fields set by one call, such as OverwriteLink,
    // LinkName and MatchPath, are still there for the next call and its checks.
    TShellLink link;

    // XDG_CONFIG_HOME with autostart appended, as the first test checks.
    QString userStartup() const { return tmp.path() + "/config/autostart"; }
    // XDG_CONFIG_DIRS with autostart appended.
    QString commonStartup() const { return tmp.path() + "/sys/autostart"; }
    // SetUp creates this file before each test, because links to a missing target are not made.
    QString program() const { return tmp.path() + "/prog/Clock"; }
    QString folder() const { return tmp.path() + "/links"; }

    void SetUp() override
    {
        // Only the name and existence of the program file matter to the link calls. The script
        // header is just content.
        touch(program(), "#!/bin/sh\n");
        QDir().mkpath(folder());
    }
};

} // namespace

// Each folder code maps to one fixed path or environment-based path, and an unknown code gives an
// empty string.
TEST_F(ShellLinkTest, SpecialFoldersAreTheXdgFolders)
{
    EXPECT_EQ(link.GetPath(TShellLink::CSIDL_STARTUP), userStartup());
    EXPECT_EQ(link.GetPath(TShellLink::CSIDL_COMMON_STARTUP), commonStartup());
    EXPECT_EQ(link.GetPath(TShellLink::CSIDL_WINDOWS), QStringLiteral("/usr/share"));
    EXPECT_EQ(link.GetPath(TShellLink::CSIDL_SYSTEM), QStringLiteral("/usr/lib"));
    EXPECT_EQ(link.GetPath(9999), QString());
    {
        // An empty XDG_CONFIG_DIRS falls back to /etc/xdg, the default of the base directory
        // rules.
        ScopedEnv unset("XDG_CONFIG_DIRS", "");
        EXPECT_EQ(link.GetPath(TShellLink::CSIDL_COMMON_STARTUP), QStringLiteral("/etc/xdg/autostart"));
    }
    {
        // The trailing slash in the variable must not produce "c2//autostart".
        ScopedEnv trailing("XDG_CONFIG_HOME", QFile::encodeName(tmp.path() + "/c2/"));
        EXPECT_EQ(link.GetPath(TShellLink::CSIDL_STARTUP), tmp.path() + "/c2/autostart") << "no doubled separator";
    }
}

TEST_F(ShellLinkTest, RegisteringMakesTheTitleLinkAndOverwritesIt)
{
    // The Startup folder need not exist yet.
    const QString made = link.CreateLink(program(), nullptr, TShellLink::CSIDL_STARTUP, QStringLiteral("Horalux"), true);
    // With overwrite on, the name is the title plus .desktop, with no number.
    EXPECT_EQ(made, userStartup() + "/Horalux.desktop");
    // An older entry with another Exec line is planted here, so the second call has to rewrite the
    // content and not just find the file.
    touch(made, "[Desktop Entry]\nType=Application\nName=Old\nExec=/old/Clock\n");
    const QString again = link.CreateLink(program(), nullptr, TShellLink::CSIDL_STARTUP, QStringLiteral("Horalux"), true);
    EXPECT_EQ(again, made);
    EXPECT_EQ(entries(userStartup()), QStringList{QStringLiteral("Horalux.desktop")}) << "no numbered link";
    // readLinkTarget reads the rewritten entry and gives the current program, so the old Exec line
    // is gone.
    EXPECT_EQ(TShellLink::readLinkTarget(made), program());
    // The call leaves its overwrite flag and link name in public fields.
    EXPECT_TRUE(link.OverwriteLink);
    EXPECT_EQ(link.LinkName, QStringLiteral("Horalux"));
}

TEST_F(ShellLinkTest, WithoutOverwriteTheNextFreeNumberIsTaken)
{
    // X and X(1) are both taken, so the first free number is 2.
    touch(folder() + "/X.desktop");
    touch(folder() + "/X(1).desktop");
    EXPECT_EQ(link.CreateLink2(program(), nullptr, folder(), QStringLiteral("X"), false), folder() + "/X(2).desktop");
    // The wide variant now also sees X(2), so it takes 3. Numbering runs in the folder as it is at
    // each call.
    EXPECT_EQ(link.CreateLink2W(program(), nullptr, folder(), QStringLiteral("X"), false), folder() + "/X(3).desktop");
    // A name with no file yet gets no number.
    EXPECT_EQ(link.CreateLink2(program(), nullptr, folder(), QStringLiteral("Y"), false), folder() + "/Y.desktop");
}

TEST_F(ShellLinkTest, NamesFollowTheFileNameRules)
{
    // The folder's name has a dot, so the folder cases show that a folder keeps its dot part where
    // a program drops it.
    QDir().mkpath(tmp.path() + "/Data.v2");
    const struct {
        const char *label;
        QString target;
        QString name;
        QString expectedFile;
    } cases[] = {
        {"separators become full-width", program(), QStringLiteral("a/b:c"), QStringLiteral("a／b：c.desktop")},
        {"all nine characters", program(), QStringLiteral("/\":*<>?\\|"), QStringLiteral("／”：＊＜＞？￥｜.desktop")},
        {"program target drops the extension", program(), QStringLiteral("Ver.2"), QStringLiteral("Ver.desktop")},
        {"folder target keeps it", tmp.path() + "/Data.v2", QStringLiteral("Ver.2"), QStringLiteral("Ver.2.desktop")},
        {"no name: the program's file name", program(), QString(), QStringLiteral("Clock.desktop")},
        {"no name: folder name without extension", tmp.path() + "/Data.v2", QString(), QStringLiteral("Data.desktop")},
        {"dots cannot climb out", program(), QStringLiteral("../../evil"), QStringLiteral("..／..desktop")},
    };
    for (const auto &c : cases) {
        // Emptying and remaking the folder lets each case expect exactly one entry.
        QDir(folder()).removeRecursively();
        QDir().mkpath(folder());
        // Worked example for "../../evil": the slashes become "..／..／evil", and the program rule
        // drops everything from the last dot on, leaving "..／." before ".desktop" is added.
        const QString made = link.CreateLink2(c.target, nullptr, folder(), c.name, false);
        EXPECT_EQ(made, folder() + "/" + c.expectedFile) << c.label;
        EXPECT_EQ(entries(folder()), QStringList{c.expectedFile}) << c.label;
    }
}

TEST_F(ShellLinkTest, MissingTargetGivesNothing)
{
    // Neither the file nor its folder exists.
    const QString missing = tmp.path() + "/nothing/here";
    EXPECT_EQ(link.CreateLink(missing, nullptr, TShellLink::CSIDL_STARTUP, QStringLiteral("Horalux"), true), QString());
    EXPECT_EQ(link.CreateLink2(QString(), nullptr, folder(), QStringLiteral("Horalux"), true), QString()) << "no target, no item list";
    // A title link is planted so the next check shows that, for a missing target, ChkLink is false
    // even though that link exists.
    touch(userStartup() + "/Horalux.desktop");
    EXPECT_FALSE(link.ChkLink(missing, nullptr, QStringLiteral("Horalux"), TShellLink::CSIDL_STARTUP));
    EXPECT_EQ(link.ShellLinkCreate(missing, nullptr, folder(), QString(), true), QString());
    // None of the calls above wrote anything into the folder.
    EXPECT_EQ(entries(folder()), QStringList());
}

TEST_F(ShellLinkTest, ChkLinkFindsTheProgramNameOrTheTitle)
{
    // The probe names the link after the program's file name, Clock, or after the title.
    const QString byProgram = userStartup() + "/Clock.desktop";
    const QString byTitle = userStartup() + "/Horalux.desktop";
    const struct {
        const char *label;
        bool programLink;
        bool titleLink;
        QString title;
        bool expected;
    } cases[] = {
        {"neither", false, false, QStringLiteral("Horalux"), false},
        {"program-named only, other title", true, false, QStringLiteral("Other"), true},
        {"title-named only", false, true, QStringLiteral("Horalux"), true},
        {"title-named only, empty title", false, true, QString(), false},
        {"both", true, true, QStringLiteral("Horalux"), true},
    };
    for (const auto &c : cases) {
        // Both candidates are removed before each case so that no case sees files left by the one
        // before.
        QFile::remove(byProgram);
        QFile::remove(byTitle);
        // The link's content is not examined, only its name.
        if (c.programLink)
            touch(byProgram, "anything");
        if (c.titleLink)
            touch(byTitle, "anything");
        // With an empty title only the program-named link counts, which is why the "empty title"
        // case is false.
        EXPECT_EQ(link.ChkLink(program(), nullptr, c.title, TShellLink::CSIDL_STARTUP), c.expected) << c.label;
        // Nothing is ever written to the common folder here, so probing it stays false in every
        // case.
        EXPECT_FALSE(link.ChkLink(program(), nullptr, c.title, TShellLink::CSIDL_COMMON_STARTUP)) << c.label;
    }
    // The last case left both files, and the probes added nothing beside them.
    EXPECT_EQ(entries(userStartup()), (QStringList{QStringLiteral("Clock.desktop"), QStringLiteral("Horalux.desktop")}))
        << "probing creates nothing";
}

TEST_F(ShellLinkTest, DeleteLinkRemovesOneCandidateInOrder)
{
    const QString byProgram = userStartup() + "/Clock.desktop";
    const QString byTitle = userStartup() + "/Horalux.desktop";
    touch(byProgram);
    touch(byTitle);
    // With no title, the program-named link is the only candidate.
    link.DeleteLink(TShellLink::CSIDL_STARTUP, program(), QString());
    EXPECT_EQ(entries(userStartup()), QStringList{QStringLiteral("Horalux.desktop")});
    // The program link is already gone, so this call falls through to the title link.
    link.DeleteLink(TShellLink::CSIDL_STARTUP, program(), QStringLiteral("Horalux"));
    EXPECT_EQ(entries(userStartup()), QStringList());

    // First success stops: with both present, the title link stays.
    touch(byProgram);
    touch(byTitle);
    link.DeleteLink(TShellLink::CSIDL_STARTUP, program(), QStringLiteral("Horalux"));
    EXPECT_EQ(entries(userStartup()), QStringList{QStringLiteral("Horalux.desktop")});

    // A bare program name is a link name of its own.
    touch(userStartup() + "/Tool.bin.desktop");
    // The whole text, .bin included, names the link, and the title link is left alone.
    link.DeleteLink(TShellLink::CSIDL_STARTUP, QStringLiteral("Tool.bin"), QString());
    EXPECT_EQ(entries(userStartup()), QStringList{QStringLiteral("Horalux.desktop")});
}

TEST_F(ShellLinkTest, DeleteLinkNeverReachesOutsideItsFolder)
{
    const QString outside = tmp.path() + "/config/precious.desktop";
    touch(outside);
    touch(userStartup() + "/keep.desktop");
    // A title with "../" must not resolve to the file in the config folder.
    link.DeleteLink(TShellLink::CSIDL_STARTUP, QStringLiteral("nothing"), QStringLiteral("../precious"));
    // The same text in the program position must not resolve to it either.
    link.DeleteLink(TShellLink::CSIDL_STARTUP, QStringLiteral("../precious"), QString());
    EXPECT_TRUE(QFile::exists(outside));
    // keep.desktop is not a candidate for either call and stays.
    EXPECT_TRUE(QFile::exists(userStartup() + "/keep.desktop"));
}

TEST_F(ShellLinkTest, LinksReadBackToTheirTargets)
{
    const struct {
        QString name; // of the target, under targets/
        bool folder;
        bool written; // false: no desktop entry can hold it, so no link is made
        // A lead of "/" makes the target start with two slashes, which must survive the round
        // trip.
        const char *lead = ""; // put before the temporary folder's absolute path
    } cases[] = {
        {QStringLiteral("plain"), false, true},
        {QStringLiteral("with space"), false, true},
        {QStringLiteral("quote\"d"), false, true},
        {QStringLiteral("back\\slash"), false, true},
        {QStringLiteral("dollar$HOME"), false, true},
        {QStringLiteral("percent%f"), false, true},
        {QStringLiteral("tick`x`"), false, true},
        {QStringLiteral("時計 ファイル"), false, true},
        {QStringLiteral("semi;amp&"), false, true},
        // White space to Qt but no blank of the format: it stays part of the value.
        {QStringLiteral("全角空白で終わる　"), false, true},
        {QStringLiteral("nbsp\u00a0"), false, true},
        {QStringLiteral("trailing space "), false, true},
        {QStringLiteral("tab\tnew\nline\rcr"), false, true},
        // Exec= has no escape for other control characters.
        {QStringLiteral("vertical tab\v"), false, false},
        {QStringLiteral("\x1b[escape"), false, false},
        // A file URL percent-encodes them.
        {QStringLiteral("フォルダ #1"), true, true},
        {QStringLiteral("///縦\v\vタブ\v"), true, true},
        {QStringLiteral("100%25 ?#"), true, true},
        // Leading slashes are no host name of the URL.
        {QStringLiteral("double"), true, true, "/"},
        {QStringLiteral("triple"), true, true, "//"},
        {QStringLiteral("double program"), false, true, "/"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Each target lies under targets/ in the temporary folder, with the lead put in front.
        const QString target = QLatin1String(c.lead) + tmp.path() + "/targets/" + c.name;
        if (c.folder)
            ASSERT_TRUE(QDir().mkpath(target));
        else
            touch(target);
        // Overwrite is on, and the link is removed at the end of each case, so the folder holds at
        // most this one link.
        const QString made = link.CreateLink2(target, nullptr, folder(), QStringLiteral("L"), true);
        if (!c.written) {
            EXPECT_TRUE(made.isEmpty());
            // The text builder refuses as well, so the refusal comes from the entry's text and not
            // from writing the file.
            EXPECT_TRUE(TShellLink::desktopEntry(target, "L", {}).isEmpty());
            EXPECT_TRUE(entries(folder()).isEmpty());
            continue;
        }
        ASSERT_FALSE(made.isEmpty());
        QString out;
        // The message prints the entry text so that a mismatch shows how the target was written.
        EXPECT_EQ(link.GetLinkToPath(made, out, nullptr, false), TShellLink::S_OK_);
        EXPECT_EQ(out, target) << TShellLink::desktopEntry(target, "L", {}).constData();
        // The wide variant, with its flag set, must give the same target.
        EXPECT_EQ(link.GetLinkToPathWid(made, out, nullptr, true), TShellLink::S_OK_);
        EXPECT_EQ(out, target);
        // Removing the link keeps the entries check of a refused case true for the cases after it.
        QFile::remove(made);
    }

    QString out;
    // Not a link: the out path stays the file, the status says it failed.
    touch(folder() + "/notes.txt", "hello");
    EXPECT_NE(link.GetLinkToPath(folder() + "/notes.txt", out, nullptr, false), TShellLink::S_OK_);
    // On failure the out value is the input path unchanged.
    EXPECT_EQ(out, folder() + "/notes.txt");
    // A link whose target is gone: success, but the out path stays the link.
    touch(folder() + "/gone.desktop", "[Desktop Entry]\nType=Application\nName=g\nExec=/no/such/program --x\n");
    EXPECT_EQ(link.GetLinkToPath(folder() + "/gone.desktop", out, nullptr, false), TShellLink::S_OK_);
    // The Exec line's argument does not count, and the missing program leaves out as the link
    // itself.
    EXPECT_EQ(out, folder() + "/gone.desktop");
}

// Calls DesktopEntry::make directly. An entry is refused only for a target it cannot hold, and
// every entry it does write must read back to the same target through linkTarget.
TEST(DesktopEntryText, OnlyWhatNoEntryCanHoldIsRefused)
{
    const struct {
        const char *label;
        QString target;
        bool folder;
        bool written;
    } cases[] = {
        {"program by name only", QStringLiteral("clock"), false, true},
        {"empty", QString(), false, false},
        {"U+0000", QStringLiteral("/a") + QChar(0) + QStringLiteral("b"), true, false},
        {"unpaired surrogate", QStringLiteral("/a") + QChar(0xD800), false, false},
        {"program with an escape character", QStringLiteral("/a\x1b"), false, false},
        {"program with DEL", QStringLiteral("/a\x7f"), false, false},
        {"folder with them", QStringLiteral("/a\x1b\x7f\v"), true, true},
        {"relative folder", QStringLiteral("a/b"), true, false},
        {"folder named like a Qt resource", QStringLiteral(":a/b"), true, false},
    };
    for (const auto &c : cases) {
        // The last argument is the folder flag, so the same text can be accepted as a folder and
        // refused as a program.
        const QByteArray entry = DesktopEntry::make(c.target, QStringLiteral("n"), {}, c.folder);
        EXPECT_EQ(!entry.isEmpty(), c.written) << c.label;
        if (!entry.isEmpty()) {
            EXPECT_EQ(DesktopEntry::linkTarget(entry), c.target) << c.label;
        }
    }
    // Shown texts cannot refuse a link: a control character there becomes U+FFFD.
    const QByteArray named = DesktopEntry::make(QStringLiteral("/a"), QStringLiteral("x\vy"), QStringLiteral("\x01"), true);
    // These bytes are the UTF-8 form of U+FFFD, standing where the vertical tab and U+0001 were.
    EXPECT_TRUE(named.contains("Name=x\xEF\xBF\xBDy\n")) << named.constData();
    EXPECT_TRUE(named.contains("Comment=\xEF\xBF\xBD\n")) << named.constData();
}

TEST_F(ShellLinkTest, CreatedAutostartEntryIsAValidDesktopEntry)
{
    // The external validator from desktop-file-utils judges each entry. The test fails at once if
    // it cannot be found.
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    ASSERT_FALSE(validator.isEmpty()) << "desktop-file-validate (package desktop-file-utils) is needed";
    // A space, quotes, a dollar sign, a semicolon and a percent sign all need quoting or escaping
    // in an Exec line.
    const QString oddProgram = tmp.path() + "/prog dir/Clock \"1\" $x;100%";
    touch(oddProgram);
    // Tab and newline go in as string escapes, other control characters of a folder percent-encoded.
    const QString controlProgram = tmp.path() + "/prog dir/tab\tnew\nline";
    touch(controlProgram);
    const QString controlFolder = tmp.path() + "/vertical\vtab";
    QDir().mkpath(controlFolder);
    for (const QString &target : {program(), oddProgram, controlProgram, controlFolder}) {
        // Every target goes to the same Horalux.desktop with overwrite on, so each pass validates
        // the new content.
        const QString made = link.CreateLink(target, nullptr, TShellLink::CSIDL_STARTUP, QStringLiteral("Horalux"), true);
        ASSERT_FALSE(made.isEmpty());
        QProcess p;
        p.start(validator, {made});
        // If the validator has not finished within 30 seconds, the test ends here.
        ASSERT_TRUE(p.waitForFinished(30000));
        const QByteArray said = p.readAllStandardOutput() + p.readAllStandardError();
        EXPECT_EQ(p.exitCode(), 0) << said.constData();
        // Empty output is required as well as exit code 0, so warnings and hints also fail the
        // test.
        EXPECT_TRUE(said.trimmed().isEmpty()) << said.constData();
    }
}

TEST_F(ShellLinkTest, ChkLinkFileOrDelMatchesByTargetOrNamePart)
{
    const QString other = tmp.path() + "/prog/Other";
    touch(other);
    // Mine points at program() while Theirs and HoraluxOld point at other. The folder below is
    // named so that a name match would reach it if folders were scanned.
    link.CreateLink2(program(), nullptr, folder(), QStringLiteral("Mine"), true);
    link.CreateLink2(other, nullptr, folder(), QStringLiteral("Theirs"), true);
    link.CreateLink2(other, nullptr, folder(), QStringLiteral("HoraluxOld"), true);
    QDir().mkpath(folder() + "/Horalux dir");

    link.MatchPath = program();
    // With no name part and deletion off, the match on Mine by target gives true, and all three
    // files remain.
    EXPECT_TRUE(link.ChkLinkFileOrDel(folder(), QString(), false));
    EXPECT_EQ(entries(folder()).size(), 3);
    // With deletion on, Mine goes by its target and HoraluxOld by its name part, while Theirs
    // matches neither.
    EXPECT_TRUE(link.ChkLinkFileOrDel(folder(), QStringLiteral("Horalux"), true));
    EXPECT_EQ(entries(folder()), QStringList{QStringLiteral("Theirs.desktop")});
    EXPECT_TRUE(QFileInfo(folder() + "/Horalux dir").isDir()) << "folders are never matched";

    link.MatchPath = tmp.path() + "/none";
    // Only Theirs.desktop and the folder remain, and neither the new target nor the lowercase part
    // matches them.
    EXPECT_FALSE(link.ChkLinkFileOrDel(folder(), QStringLiteral("horalux"), true)) << "name part is case-sensitive";
    EXPECT_FALSE(link.ChkLinkFileOrDel(tmp.path() + "/empty-or-missing", QString(), true));

    // This link's content names no target, so the call below must keep it.
    touch(userStartup() + "/x.desktop");
    link.CreateLink(program(), nullptr, TShellLink::CSIDL_STARTUP, QStringLiteral("Horalux"), true);
    // ChkLinkOrDel sets MatchPath to the program it is given and deletes the Horalux link that
    // points at it.
    EXPECT_TRUE(link.ChkLinkOrDel(program(), QString(), TShellLink::CSIDL_STARTUP, true));
    EXPECT_EQ(link.MatchPath, program());
    EXPECT_EQ(entries(userStartup()), QStringList{QStringLiteral("x.desktop")});
}

TEST_F(ShellLinkTest, AppPathsLookupUsesTheLocalMachineStoreWhenThereIsOne)
{
    // Before a local-machine store is set, every lookup is empty.
    EXPECT_EQ(link.GetReg_AppNameToPath(QStringLiteral("Tool")), QString()) << "no App Paths on Linux";

    horalux::platform::RegTree machine;
    // Key paths use backslash separators, as registry paths do.
    const QString base = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths");
    machine.createKey(base + "\\a.exe");
    machine.setValue(base + "\\a.exe", QString(), horalux::platform::RegValue::fromString("/opt/Other/a"));
    machine.createKey(base + "\\tool.exe");
    machine.setValue(base + "\\tool.exe", QString(), horalux::platform::RegValue::fromString(program()));
    // The store is passed by pointer, and the lookups below read this in-memory tree.
    link.setLocalMachine(&machine);
    // The name "prog" gives the value stored under tool.exe, and the a.exe value is not returned.
    EXPECT_EQ(link.GetReg_AppNameToPath(QStringLiteral("prog")), program());
    EXPECT_EQ(link.GetReg_AppNameToPath(QStringLiteral("Prog")), QString()) << "case-sensitive";
    // An installer-managed target ("{") is replaced by the program the link's name finds.
    EXPECT_EQ(link.GetLinkNameToPath(QStringLiteral("/x/{GUID}"), folder() + "/prog.desktop"), program());
    // When the link's name finds no program, the "{" target is kept as it is.
    EXPECT_EQ(link.GetLinkNameToPath(QStringLiteral("/x/{GUID}"), folder() + "/none.desktop"), QStringLiteral("/x/{GUID}"));
    // A target without "{" is kept even when the link's name would find a program.
    EXPECT_EQ(link.GetLinkNameToPath(QStringLiteral("/x/plain"), folder() + "/prog.desktop"), QStringLiteral("/x/plain"));
}

TEST(ShellLinkText, PathHelpers)
{
    const struct {
        const char *label;
        QString got;
        QString expected;
    } cases[] = {
        {"file name", TShellLink::ExtractFileNameW("/a/b.c"), "b.c"},
        {"file name without separator is empty", TShellLink::ExtractFileNameW("b.c"), ""},
        {"change ext", TShellLink::ChangeFileExtW("/a/b.c", ".desktop"), "/a/b.desktop"},
        {"change ext, none there", TShellLink::ChangeFileExtW("/a/b", ".desktop"), "/a/b"},
        {"trailing separator added", TShellLink::IncludeTrailingBackslashWid("/a"), "/a/"},
        {"trailing separator kept", TShellLink::IncludeTrailingBackslashWid("/a/"), "/a/"},
        {"empty stays empty", TShellLink::IncludeTrailingBackslashWid(""), ""},
        {"folder text gets a separator", TShellLink::PathToSetKugiriMog("/no/such"), "/no/such/"},
        {"mog table", TShellLink::FileMogChk("a|b?c"), "a｜b？c"},
    };
    // Points shown by the table: ExtractFileNameW needs a separator, ChangeFileExtW adds no
    // extension where none exists, IncludeTrailingBackslashWid adds "/" and leaves empty text
    // empty, and PathToSetKugiriMog adds the separator even for a missing folder.
    for (const auto &c : cases)
        EXPECT_EQ(c.got, c.expected) << c.label;

    QString looping = QStringLiteral("ab");
    // Replacing "a" with "aa" in "ab" gives "aab". A loop that ran until no "a" was left would
    // never end.
    TShellLink::MogChange(looping, QStringLiteral("a"), QStringLiteral("aa"));
    EXPECT_EQ(looping, QStringLiteral("aab")) << "a replacement that contains its source stops";
}
