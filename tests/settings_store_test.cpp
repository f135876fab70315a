// Loading and saving the clock's settings in the store, the first-start
// bookkeeping, and the sound-file histories.
#include "SettingsStore.h"
#include "PathList.h"
#include "platform/RegFileStore.h"
#include "shell/ShellLink.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace horalux::platform;
using horalux::test::ScopedEnv;

// PrintTo sits in Qt's namespace so googletest finds it by argument-dependent lookup and prints a
// failing QString as quoted text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// Read once at static initialisation. Every test reads and writes its values under this one key
// path.
const QString kKey = SettingsStore::keyPath();

// Makes any missing parent folders, then replaces the file's content. An ASSERT failure here ends
// only this helper, so the calling test goes on with the failure recorded.
void touch(const QString &path, const QByteArray &bytes = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A file that cannot be opened reads as an empty array, so it compares equal to an empty file.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Two settings are equal when they store the same values.
QByteArray stored(const ClockSettings &s)
{
    // Serialises what saveTo writes, so two settings objects compare by every stored value in one
    // byte comparison.
    RegTree t;
    SettingsStore::saveTo(t, s);
    return t.serialize(QStringLiteral("HKEY_CURRENT_USER"));
}

// Builds a 48-byte record with the bias little-endian in bytes 0 to 3 and the flag at byte 44. For
// example, -540 is 0xFFFFFDE4, stored as E4 FD FF FF. The length matters: the range test shows 0,
// 47, 49 and 96 bytes are not kept.
QByteArray cityRecord(int32_t bias, uint8_t flag)
{
    QByteArray r(48, '\0');
    for (int i = 0; i < 4; ++i)
        r[i] = char((uint32_t(bias) >> (8 * i)) & 0xFF);
    r[16 + 2] = 10; // daylight-date month somewhere inside
    r[44] = char(flag);
    return r;
}

// Each field gets a value at an accepted edge (hour 23, min 59, hidestop 10, slutim 600, timemax
// 32400, t_fontsize 26), and the strings hold non-ASCII text, quotes and backslashes, so a reload
// must bring back exactly these.
ClockSettings everythingChanged()
{
    ClockSettings s;
    s.alarmSw = s.timeSignal = s.beepSw = true;
    s.hour = 23;
    s.min = 59;
    s.anaxy = ClockSettings::packPosition(-30, -5);
    s.analve = 30;
    s.anacolorNo = 0;
    s.hidestop = 10;
    s.layered = s.wndsll = s.topwnd = true;
    s.soundpath = QStringLiteral("/snd/時報.wav");
    s.almpath = QStringLiteral("/snd/alarm \"loud\".mp3");
    s.day = false;
    s.lang = true;
    s.scdmsg = QStringLiteral("会議 10:00\\資料");
    s.playdir = QStringLiteral("/music");
    s.keyhot = 3;
    s.jhotype = 7;
    s.timemax = 32400;
    s.playlistdir = QStringLiteral("/export");
    s.playpath = QStringLiteral("/data/play/朝.ply");
    s.slutim = 600;
    s.titlebar = 0x1F9;
    s.szmg = true;
    s.tFontsize = 26;
    s.zone1 = QStringLiteral("(UTC+09:00) 東京@\\@Tokyo Standard Time");
    s.zone2 = QStringLiteral("(UTC-05:00) ニューヨーク@\\@Eastern Standard Time");
    s.tzi1 = cityRecord(-540, 0);
    s.tzi2 = cityRecord(300, 1);
    return s;
}

// tmp is declared before the two ScopedEnv members because their values use tmp.path() and members
// are initialised in declaration order. The XDG variables move the store file and both autostart
// folders into the temporary directory.
class SettingsStoreTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    ScopedEnv configHome{"XDG_CONFIG_HOME", QFile::encodeName(tmp.path() + "/config")};
    ScopedEnv configDirs{"XDG_CONFIG_DIRS", QFile::encodeName(tmp.path() + "/sys")};
    TShellLink link;

    // The file that load and save use. It follows XDG_CONFIG_HOME, as the two startup folders
    // follow XDG_CONFIG_HOME and XDG_CONFIG_DIRS.
    QString storeFile() const { return tmp.path() + "/config/Vennic/Horalux.reg"; }
    QString programDir() const { return tmp.path() + "/Horalux/"; }
    QString exe() const { return tmp.path() + "/Horalux/Clock"; }
    QString userStartup() const { return tmp.path() + "/config/autostart"; }
    QString commonStartup() const { return tmp.path() + "/sys/autostart"; }

    void SetUp() override { touch(exe()); }

    // Loads defaults from a store holding just what fill() puts there.
    ClockSettings loadWith(const std::function<void(RegistryKey &)> &fill)
    {
        // An in-memory tree, so loadWith never touches the store file on disk.
        RegTree tree;
        {
            // The key lives only inside these braces, so it is destroyed before loadFrom reads the
            // tree.
            RegistryKey key(tree);
            key.openKey(kKey, true);
            key.writeBool(QStringLiteral("statup"), true); // not a first start
            fill(key);
        }
        ClockSettings s;
        // The static loadFrom works on the given tree. Anything fill() did not write leaves the
        // field as a default-constructed ClockSettings has it.
        SettingsStore::loadFrom(tree, s, link, programDir(), exe());
        return s;
    }
};

} // namespace

TEST_F(SettingsStoreTest, FirstStartThenCloseWritesEverything)
{
    ClockSettings s;
    // The store file does not exist yet, so this load is a first start and writes its two
    // bookkeeping values at once.
    const auto report = SettingsStore().load(s, link, programDir(), exe());
    EXPECT_TRUE(report.firstStart);
    EXPECT_TRUE(report.firstStartWritten);
    EXPECT_FALSE(report.storeWasCorrupt);
    EXPECT_FALSE(s.statup) << "no link in the user's folder";

    // Already on disk before the window closes.
    RegFileStore afterStart(storeFile());
    // Right after the first load, exactly these two names are present, in this order.
    EXPECT_EQ(afterStart.valueNames(kKey), (QStringList{QStringLiteral("statup"), QStringLiteral("updatepath")}));
    EXPECT_EQ(afterStart.value(kKey, QStringLiteral("updatepath"))->text, programDir());

    ASSERT_TRUE(SettingsStore().save(s));
    RegFileStore afterClose(storeFile());
    // save keeps the two bookkeeping values first and then writes saveOrder's 32 names after them.
    EXPECT_EQ(afterClose.valueNames(kKey), QStringList({QStringLiteral("statup"), QStringLiteral("updatepath")}) + SettingsStore::saveOrder());
    EXPECT_EQ(SettingsStore::saveOrder().size(), 32);
    EXPECT_EQ(afterClose.value(kKey, QStringLiteral("color-no"))->dword, 0u);
    // A default settings object stores noCityRecord() as its first city record.
    EXPECT_EQ(afterClose.value(kKey, QStringLiteral("tzi1"))->bytes, ClockSettings::noCityRecord());

    // Second start: nothing is first-start any more and every value comes back.
    const ClockSettings changed = everythingChanged();
    ASSERT_TRUE(SettingsStore().save(changed));
    ClockSettings again;
    const auto second = SettingsStore().load(again, link, programDir(), exe());
    EXPECT_FALSE(second.firstStart);
    // The whole stored form must match, not only the fields checked one by one below.
    EXPECT_EQ(stored(again), stored(changed));
    EXPECT_EQ(ClockSettings::positionLeft(again.anaxy), -30);
    EXPECT_EQ(ClockSettings::positionTop(again.anaxy), -5);
}

// The position packs left into the high 16 bits and top into the low 16 bits, both as two's
// complement. For example, -30 is 0xFFE2 and -5 is 0xFFFB, which gives 0xFFE2FFFB, and 32767 with
// -32768 gives 0x7FFF8000.
TEST_F(SettingsStoreTest, WindowPositionPacking)
{
    const struct {
        int left, top;
        uint32_t stored;
    } cases[] = {
        {-30, -5, 0xFFE2FFFBu},
        {100, 20, 0x00640014u},
        {0, 0, 0u},
        {-1, -1, 0xFFFFFFFFu},
        {32767, -32768, 0x7FFF8000u},
    };
    for (const auto &c : cases) {
        ClockSettings s;
        s.anaxy = ClockSettings::packPosition(c.left, c.top);
        RegTree t;
        SettingsStore::saveTo(t, s);
        EXPECT_EQ(t.value(kKey, QStringLiteral("anaxy"))->dword, c.stored) << c.left << "," << c.top;
        // Written back as a signed integer, so 0xFFFFFFFF goes in as -1 and must still unpack to
        // -1,-1.
        const ClockSettings back = loadWith([&](RegistryKey &k) { k.writeInteger("anaxy", int32_t(c.stored)); });
        EXPECT_EQ(ClockSettings::positionLeft(back.anaxy), c.left);
        EXPECT_EQ(ClockSettings::positionTop(back.anaxy), c.top);
    }
}

// A value outside its range leaves the field at its default rather than clamping it. t_fontsize
// takes 10 and 26 but refuses 15, so its accepted values are not one unbroken interval.
TEST_F(SettingsStoreTest, ValuesOutsideTheirRangeKeepTheDefault)
{
    const ClockSettings d;
    const struct {
        const char *name;
        int32_t value;
        // A pointer to member lets one table check every int field against the same default
        // object.
        int ClockSettings::*field;
        bool accepted;
    } cases[] = {
        {"hour", 0, &ClockSettings::hour, true},          {"hour", 23, &ClockSettings::hour, true},
        {"hour", 24, &ClockSettings::hour, false},        {"hour", -1, &ClockSettings::hour, false},
        {"min", 59, &ClockSettings::min, true},           {"min", 60, &ClockSettings::min, false},
        {"analve", 30, &ClockSettings::analve, true},     {"analve", 29, &ClockSettings::analve, false},
        {"analve", 255, &ClockSettings::analve, true},    {"analve", 256, &ClockSettings::analve, false},
        {"anacolor-no", 0, &ClockSettings::anacolorNo, true}, {"anacolor-no", 6, &ClockSettings::anacolorNo, true},
        {"anacolor-no", 7, &ClockSettings::anacolorNo, false}, {"anacolor-no", -1, &ClockSettings::anacolorNo, false},
        {"hidestop", 0, &ClockSettings::hidestop, true},  {"hidestop", 10, &ClockSettings::hidestop, true},
        {"hidestop", 11, &ClockSettings::hidestop, false},
        {"slutim", 600, &ClockSettings::slutim, true},    {"slutim", 601, &ClockSettings::slutim, false},
        {"slutim", -1, &ClockSettings::slutim, false},
        {"jhotype", 7, &ClockSettings::jhotype, true},    {"jhotype", 8, &ClockSettings::jhotype, false},
        {"timemax", 32400, &ClockSettings::timemax, true}, {"timemax", 32401, &ClockSettings::timemax, false},
        {"timemax", -1, &ClockSettings::timemax, false},
        {"keyhot", 3, &ClockSettings::keyhot, true},      {"keyhot", 4, &ClockSettings::keyhot, false},
        {"titlebar", 0x1FF, &ClockSettings::titlebar, true}, {"titlebar", 0x200, &ClockSettings::titlebar, false},
        {"titlebar", -1, &ClockSettings::titlebar, false},
        {"t_fontsize", 10, &ClockSettings::tFontsize, true}, {"t_fontsize", 26, &ClockSettings::tFontsize, true},
        {"t_fontsize", 15, &ClockSettings::tFontsize, false}, {"t_fontsize", 8, &ClockSettings::tFontsize, false},
        {"t_fontsize", 27, &ClockSettings::tFontsize, false},
    };
    for (const auto &c : cases) {
        const ClockSettings s = loadWith([&](RegistryKey &k) { k.writeInteger(QLatin1String(c.name), c.value); });
        // The expected value is either the written one or the field of d, a default-constructed
        // settings object.
        EXPECT_EQ(s.*c.field, c.accepted ? c.value : d.*c.field) << c.name << " = " << c.value;
    }

    // zone1 is present here, yet a tzi1 of any tried length other than 48 bytes falls back to
    // noCityRecord().
    for (const int size : {0, 47, 49, 96}) {
        const ClockSettings s = loadWith([&](RegistryKey &k) {
            k.writeString("zone1", "z");
            k.writeBinary("tzi1", QByteArray(size, '\0'));
        });
        EXPECT_EQ(s.tzi1, ClockSettings::noCityRecord()) << size << " bytes";
    }
}

TEST_F(SettingsStoreTest, ValuesOfAnotherTypeCountAsAbsent)
{
    const ClockSettings d;
    // Each value has a type other than the one its field reads. Only zone1 is a proper string, so
    // it alone survives; tzi1 written as a string and tzi2 as an integer are both dropped.
    const ClockSettings s = loadWith([](RegistryKey &k) {
        k.writeString("hour", "12");
        k.writeBinary("min", QByteArray(4, '\x05'));
        k.writeString("alarm sw", "1");
        k.writeString("day", "0");
        k.writeInteger("soundpath", 1);
        k.writeBinary("scdmsg", "text");
        k.writeString("zone1", "z");
        k.writeString("tzi1", QString(48, QLatin1Char('a')));
        k.writeInteger("tzi2", 0);
    });
    // The expected side is an immediately called lambda: defaults plus zone1 "z".
    EXPECT_EQ(stored(s), [&] {
        ClockSettings e;
        e.zone1 = QStringLiteral("z");
        return stored(e);
    }());
    EXPECT_EQ(s.hour, d.hour);
    EXPECT_EQ(s.day, d.day);

    // A "statup" that is not a flag is a first start.
    RegTree tree;
    {
        RegistryKey key(tree);
        key.openKey(kKey, true);
        // A string where a flag belongs is read as no flag at all.
        key.writeString("statup", "yes");
    }
    ClockSettings fresh;
    EXPECT_TRUE(SettingsStore::loadFrom(tree, fresh, link, programDir(), exe()).firstStart);
    // loadFrom writes into the tree it reads from: after the first start, "statup" holds a Dword.
    EXPECT_EQ(tree.value(kKey, "statup")->type, uint32_t(RegType::Dword));
}

TEST_F(SettingsStoreTest, FlagsReadAnyNonZeroAndWriteOne)
{
    // Any non-zero integer, such as 2 or -7, reads as true and 0 reads as false. saveTo then
    // writes 1 for every true flag.
    const ClockSettings s = loadWith([](RegistryKey &k) {
        k.writeInteger("layered", 2);
        k.writeInteger("day", 0);
        k.writeInteger("szmg", -7);
    });
    EXPECT_TRUE(s.layered);
    EXPECT_FALSE(s.day);
    EXPECT_TRUE(s.szmg);
    RegTree t;
    SettingsStore::saveTo(t, s);
    EXPECT_EQ(t.value(kKey, "layered")->dword, 1u);
    EXPECT_EQ(t.value(kKey, "szmg")->dword, 1u);
}

TEST_F(SettingsStoreTest, CitiesAreReadOnlyWithZone1)
{
    const QByteArray rec = cityRecord(-540, 1);
    // Without zone1, the loader ignores zone2 and both city records, even well-formed ones.
    const ClockSettings withoutZone = loadWith([&](RegistryKey &k) {
        k.writeString("zone2", "two");
        k.writeBinary("tzi1", rec);
        k.writeBinary("tzi2", rec);
    });
    EXPECT_EQ(withoutZone.zone2, QString());
    EXPECT_EQ(withoutZone.tzi1, ClockSettings::noCityRecord()) << "deleting zone1 switches the world clock off";
    EXPECT_EQ(withoutZone.tzi2, ClockSettings::noCityRecord());

    // zone1 alone is kept, but with no tzi1 stored the first city stays noCityRecord().
    const ClockSettings zoneOnly = loadWith([&](RegistryKey &k) { k.writeString("zone1", "one"); });
    EXPECT_EQ(zoneOnly.zone1, QStringLiteral("one"));
    EXPECT_EQ(zoneOnly.tzi1, ClockSettings::noCityRecord());

    const ClockSettings all = loadWith([&](RegistryKey &k) {
        k.writeString("zone1", "one");
        k.writeString("zone2", "two");
        k.writeBinary("tzi1", rec);
        k.writeBinary("tzi2", rec);
    });
    EXPECT_EQ(all.zone2, QStringLiteral("two"));
    EXPECT_EQ(all.tzi1, rec);
    EXPECT_EQ(all.tzi2, rec);
}

TEST_F(SettingsStoreTest, FirstStartTakesOverAUserRegistrationAndClearsIt)
{
    touch(userStartup() + "/Clock.desktop");
    touch(userStartup() + "/Horalux.desktop");
    touch(userStartup() + "/Other.desktop");
    touch(commonStartup() + "/Horalux.desktop");
    ClockSettings s;
    EXPECT_TRUE(SettingsStore().load(s, link, programDir(), exe()).firstStart);
    EXPECT_TRUE(s.statup);
    EXPECT_EQ(QDir(userStartup()).entryList(QDir::Files), QStringList{QStringLiteral("Other.desktop")});
    EXPECT_TRUE(QFile::exists(commonStartup() + "/Horalux.desktop")) << "only the selected folder is cleared";
    EXPECT_EQ(RegFileStore(storeFile()).value(kKey, "statup")->dword, 1u);

    // Later starts leave the links alone.
    link.CreateLink(exe(), nullptr, TShellLink::CSIDL_STARTUP, SettingsStore::appTitle(), true);
    ClockSettings later;
    // The store already holds statup, so this is no first start. The link made just before stays
    // in place and statup reads true.
    EXPECT_FALSE(SettingsStore().load(later, link, programDir(), exe()).firstStart);
    EXPECT_TRUE(later.statup);
    EXPECT_TRUE(QFile::exists(userStartup() + "/Horalux.desktop"));
}

// With no user link, statup stays false and the common folder's link is the one removed.
TEST_F(SettingsStoreTest, FirstStartWithoutUserLinkClearsTheCommonFolder)
{
    touch(commonStartup() + "/Horalux.desktop");
    ClockSettings s;
    SettingsStore().load(s, link, programDir(), exe());
    EXPECT_FALSE(s.statup);
    EXPECT_FALSE(QFile::exists(commonStartup() + "/Horalux.desktop"));
}

TEST_F(SettingsStoreTest, UpdatePathIsWrittenOnlyWhenAbsent)
{
    {
        // The store object goes out of scope before load opens the same file.
        RegFileStore store(storeFile());
        RegistryKey key(store);
        key.openKey(kKey, true);
        key.writeBool("statup", false);
        key.writeString("updatepath", "/elsewhere/");
    }
    ClockSettings s;
    const auto report = SettingsStore().load(s, link, programDir(), exe());
    EXPECT_FALSE(report.firstStart);
    // The existing updatepath "/elsewhere/" is not replaced by programDir().
    EXPECT_EQ(RegFileStore(storeFile()).value(kKey, "updatepath")->text, QStringLiteral("/elsewhere/"));
}

TEST_F(SettingsStoreTest, CorruptStoreStartsFromDefaults)
{
    // The file ends in the middle of a value, so the load reports a corrupt store.
    touch(storeFile(), "REGEDIT4\r\n[HKEY_CURRENT_USER\\Software\\Vennic\\Horalux]\r\n\"hour\"=dword:0000000c\r\n\"min\"=dwo");
    const QByteArray bad = readAll(storeFile());
    ClockSettings s;
    const auto report = SettingsStore().load(s, link, programDir(), exe());
    EXPECT_TRUE(report.storeWasCorrupt);
    EXPECT_TRUE(report.firstStart);
    EXPECT_EQ(stored(s), stored(ClockSettings()));
    // The damaged bytes are kept beside the store as ".bad", unchanged.
    EXPECT_EQ(readAll(storeFile() + ".bad"), bad);
    EXPECT_EQ(RegFileStore(storeFile()).state(), RegFileStore::State::Loaded) << "a fresh file replaced it";
}

TEST_F(SettingsStoreTest, FailedSaveIsReported)
{
    // A plain file where the Vennic folder should be makes the save fail, and that file is left as
    // it was.
    touch(tmp.path() + "/config/Vennic", "a file where the folder belongs");
    EXPECT_FALSE(SettingsStore().save(ClockSettings()));
    EXPECT_EQ(readAll(tmp.path() + "/config/Vennic"), QByteArray("a file where the folder belongs"));
}

// ---- sound-file histories ----

TEST_F(SettingsStoreTest, HistoryKeepsTheLastTwelveExistingFiles)
{
    const QString userData = tmp.path() + "/Horalux/data/user/";
    QStringList history;
    // With 15 files, saveHistory trims the list in place to its last 12, s4 to s15.
    for (int i = 1; i <= 15; ++i) {
        const QString f = tmp.path() + QStringLiteral("/sounds/s%1.wav").arg(i);
        touch(f);
        history << f;
    }
    const QString file = SettingsStore::signalHistoryFile(userData);
    EXPECT_EQ(file, userData + "path1.txt");
    ASSERT_TRUE(SettingsStore::saveHistory(file, history)) << "the user folder is made when missing";
    EXPECT_EQ(history.size(), 12);
    EXPECT_EQ(history.first(), tmp.path() + "/sounds/s4.wav");
    EXPECT_EQ(SettingsStore::loadHistory(file), history);

    // Deleted files disappear at the next close; the front is not refilled.
    QFile::remove(tmp.path() + "/sounds/s4.wav");
    // Removing s4 and s10 leaves ten entries. s1 to s3 do not come back because they are no longer
    // in the list.
    QFile::remove(tmp.path() + "/sounds/s10.wav");
    QStringList loaded = SettingsStore::loadHistory(file);
    ASSERT_TRUE(SettingsStore::saveHistory(file, loaded));
    QStringList expected;
    for (int i : {5, 6, 7, 8, 9, 11, 12, 13, 14, 15})
        expected << tmp.path() + QStringLiteral("/sounds/s%1.wav").arg(i);
    EXPECT_EQ(SettingsStore::loadHistory(file), expected);

    // Folders and missing entries never survive; the file is UTF-8 with CR LF.
    QStringList mixed{tmp.path() + "/sounds", tmp.path() + "/sounds/s5.wav", tmp.path() + "/sounds/none.wav"};
    // The folder and the missing file are dropped. What remains is written as UTF-8 with a CR LF
    // after each entry.
    ASSERT_TRUE(SettingsStore::saveHistory(SettingsStore::alarmHistoryFile(userData), mixed));
    EXPECT_EQ(readAll(userData + "path2.txt"), (tmp.path() + "/sounds/s5.wav\r\n").toUtf8());
    // A missing history file loads as an empty list.
    EXPECT_EQ(SettingsStore::loadHistory(userData + "missing.txt"), QStringList());
}

// CR, LF and CR LF each end a line, blank lines are skipped and spaces are kept. A byte-order mark
// is dropped wherever a line starts with one, and input labelled CP932 decodes to the same text as
// its UTF-8 form.
TEST(PathList, LinesAndEncodings)
{
    const struct {
        const char *label;
        QByteArray bytes;
        QStringList expected;
    } cases[] = {
        {"CR LF", "/a\r\n/b\r\n", {"/a", "/b"}},
        {"LF", "/a\n/b", {"/a", "/b"}},
        {"CR", "/a\r/b\r", {"/a", "/b"}},
        {"mixed, blank lines skipped", "/a\r\n\r\n/b\n\n\r/c", {"/a", "/b", "/c"}},
        {"spaces kept", " /a b \r\n", {" /a b "}},
        {"UTF-8 with BOM", "\xEF\xBB\xBF/音楽/a.wav\r\n", {"/音楽/a.wav"}},
        {"CP932 from Windows", "C:\\\x89\xB9\x8A\x79\\\x8E\x9E\x8C\x76.wav\r\n", {"C:\\音楽\\時計.wav"}},
        {"byte-order mark at a join of two lists", "/a\r\n\xEF\xBB\xBF/b\r\n\xEF\xBB\xBF\r\n", {"/a", "/b"}},
        {"empty", "", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PathList::parse(c.bytes), c.expected) << c.label;

    // Empty entries and entries holding a newline are left out. Each kept entry is UTF-8 followed
    // by CR LF.
    EXPECT_EQ(PathList::format({"/a", "", "/bad\nname", "/音"}), QByteArray("/a\r\n/\xE9\x9F\xB3\r\n"))
        << "entries the format cannot hold are left out";
}

TEST(PathList, FilesThatAreNotListsAreRefused)
{
    QTemporaryDir tmp;
    bool ok = true;
    // ok turns false for a missing file, a folder and a file one byte over MaxFileBytes, and each
    // of these returns an empty list.
    EXPECT_EQ(PathList::read(tmp.path() + "/missing.txt", &ok), QStringList());
    EXPECT_FALSE(ok);
    EXPECT_EQ(PathList::read(tmp.path(), &ok), QStringList()) << "a folder";
    EXPECT_FALSE(ok);

    const QString big = tmp.path() + "/big.txt";
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(PathList::MaxFileBytes + 1));
    }
    EXPECT_EQ(PathList::read(big, &ok), QStringList());
    EXPECT_FALSE(ok);

    const QString atLimit = tmp.path() + "/limit.txt";
    {
        QFile f(atLimit);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("/a\r\n");
        // resize pads the file with zero bytes up to exactly MaxFileBytes. That size is still
        // read, and its first line is "/a".
        ASSERT_TRUE(f.resize(PathList::MaxFileBytes));
    }
    const QStringList lines = PathList::read(atLimit, &ok);
    EXPECT_TRUE(ok);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), QStringLiteral("/a"));
}

TEST_F(SettingsStoreTest, WindowFacingCallsWithFolders)
{
    Folders folders;
    folders.programDir = programDir();
    folders.userDataDir = tmp.path() + "/Horalux/data/me/";
    ClockSettings s;
    s.soundpath = QStringLiteral("/default.wav"); // the window's default stays when the store has none
    // This overload takes updatepath from folders.programDir. A soundpath absent from the store
    // keeps the value the caller set.
    SettingsStore().load(s, link, folders, exe());
    EXPECT_EQ(RegFileStore(storeFile()).value(kKey, "updatepath")->text, folders.programDir);
    EXPECT_EQ(s.soundpath, QStringLiteral("/default.wav"));

    const QString kept = tmp.path() + "/a.wav";
    touch(kept);
    QStringList signal{kept, tmp.path() + "/gone.wav"};
    QStringList alarm;
    // saveHistories filters the signal list in place, so the missing "gone.wav" disappears from it
    // as well.
    ASSERT_TRUE(SettingsStore::saveHistories(folders, signal, alarm));
    EXPECT_EQ(signal, QStringList{kept});
    QStringList signalBack{"stale"}, alarmBack{"stale"};
    // loadHistories replaces the "stale" contents. The alarm history was saved empty, so it comes
    // back empty.
    SettingsStore::loadHistories(folders, signalBack, alarmBack);
    EXPECT_EQ(signalBack, QStringList{kept});
    EXPECT_EQ(alarmBack, QStringList());
    // The Folders accessors must name the same files as the SettingsStore helpers given
    // userDataDir.
    EXPECT_EQ(SettingsStore::signalHistoryFile(folders.userDataDir), folders.signalSoundHistoryFile());
    EXPECT_EQ(SettingsStore::alarmHistoryFile(folders.userDataDir), folders.alarmSoundHistoryFile());
}
