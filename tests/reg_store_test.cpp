// The per-user store file: .reg text form, typed values, atomic saving and
// what happens to files that are not ours.
#include "platform/RegFileStore.h"
#include "platform/Registry.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

using namespace horalux::platform;
using horalux::test::ScopedEnv;

namespace {

// Tests the per-user settings store in three layers. RegTree holds keys and typed values in memory
// and converts them to and from REGEDIT4 .reg text. RegistryKey opens a key in a tree or store and
// reads and writes typed values, returning an empty result when a value has another type.
// RegFileStore keeps such a tree in one file: loading sets its state to Missing, Loaded or
// Corrupt, and flush writes a temporary file that is renamed over the real one. The file tests
// each use a fresh temporary folder, and some use setBeforeRenameHook to stop or disturb a save
// just before its rename.
const QString kRoot = QStringLiteral("HKEY_CURRENT_USER");
// The key path is relative to the root and uses backslash separators, as in .reg text.
const QString kKey = QStringLiteral("Software\\Vennic\\Horalux");

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file reads as an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QStringList filesIn(const QString &dir)
{
    // Hidden and system entries are listed too, so the dot-named temporary files a save leaves are
    // seen.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

struct RoundTripCase {
    const char *label;
    QString name;
    RegValue value;
};

} // namespace

TEST(RegTree, ValuesSurviveWriteAndReadBack)
{
    // Forty-eight bytes counting up from 0xF0, enough to push the hex form onto several lines.
    QByteArray record(48, '\0');
    for (int i = 0; i < 48; ++i)
        record[i] = char(0xF0 + i);
    // Covers each value form: dwords, text needing escapes or a hex form, binary, a raw type 7
    // kept byte for byte, an odd value name and the unnamed default value.
    const RoundTripCase cases[] = {
        {"dword zero", QStringLiteral("a"), RegValue::fromDword(0)},
        {"dword all bits", QStringLiteral("b"), RegValue::fromDword(0xFFE2FFFBu)},
        {"plain text", QStringLiteral("soundpath"), RegValue::fromString(QStringLiteral("/opt/Horalux/Sound/時計.wav"))},
        {"quotes and backslashes", QStringLiteral("q"), RegValue::fromString(QStringLiteral("a\"b\\c\\\\\"\""))},
        {"empty text", QStringLiteral("e"), RegValue::fromString(QString())},
        {"text with line breaks", QStringLiteral("scdmsg"), RegValue::fromString(QStringLiteral("会議\r\n10時\n[x]"))},
        {"text with tab", QStringLiteral("t"), RegValue::fromString(QStringLiteral("a\tb"))},
        // Written as hex(1) bytes that begin like a UTF-8 byte-order mark.
        {"text starting with U+FEFF and a control", QStringLiteral("bom"),
         RegValue::fromString(QStringLiteral("\uFEFF/opt\x10x"))},
        {"48-byte record (wrapped lines)", QStringLiteral("tzi1"), RegValue::fromBinary(record)},
        {"empty binary", QStringLiteral("z"), RegValue::fromBinary(QByteArray())},
        {"other type kept raw", QStringLiteral("multi"), RegValue::fromRaw(7, QByteArray("a\0b\0\0", 5))},
        {"name with quote and backslash", QStringLiteral("we\"ird\\name"), RegValue::fromDword(5)},
        {"default value", QString(), RegValue::fromString(QStringLiteral("dflt"))},
    };
    RegTree tree;
    ASSERT_TRUE(tree.createKey(kKey));
    for (const auto &c : cases)
        ASSERT_TRUE(tree.setValue(kKey, c.name, c.value)) << c.label;
    const QByteArray text = tree.serialize(kRoot);
    // The text must start with the REGEDIT4 header and CR LF, and no line may pass 82 bytes, so
    // long hex values are split across continuation lines.
    ASSERT_TRUE(text.startsWith("REGEDIT4\r\n")) << text.constData();
    for (const QByteArray &line : text.split('\n'))
        EXPECT_LE(line.size(), 82) << "line too long: " << line.constData();
    // parse returns an empty optional when it rejects the text; here every value must come back
    // equal to what was set.
    const auto back = RegTree::parse(text, kRoot);
    ASSERT_TRUE(back) << text.constData();
    for (const auto &c : cases) {
        const auto v = back->value(kKey, c.name);
        ASSERT_TRUE(v) << c.label;
        EXPECT_TRUE(*v == c.value) << c.label << "\n" << text.constData();
    }
    // Thirteen names, the empty default name among them, must come back as thirteen distinct
    // values.
    EXPECT_EQ(back->valueNames(kKey).size(), qsizetype(std::size(cases)));
}

TEST(RegTree, ReadsWhatRegeditWrites)
{
    // A Windows export: CP932 text, CR LF, wrapped hex, mixed-case names.
    QByteArray file = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Vennic\\Horalux]\r\n"
                      "\"Hour\"=dword:0000000c\r\n"
                      "\"scdmsg\"=\"";
    file += QByteArray("\x89\xEF\x8B\x63"); // 会議 in CP932
    file += "\"\r\n\"tzi1\"=hex:ff,ff,ff,ff,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,\\\r\n"
            "  00,00,00,00,00,00\r\n";
    // A string with a NUL byte inside (possible only in a CP932 file) ends there.
    file += "\"nul\"=\"ab";
    // The string is cut at the NUL, and the lone byte 0x82 before it has no second byte, so it
    // decodes to the replacement character.
    file += QByteArray("\x82\0cd\"\r\n", 7);
    const auto tree = RegTree::parse(file, kRoot);
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->value(kKey, QStringLiteral("nul"))->text, QStringLiteral("ab\uFFFD"));
    EXPECT_EQ(tree->value(kKey, QStringLiteral("hour"))->dword, 12u); // names compare without case
    // Key paths also match regardless of case and with a leading or trailing backslash.
    EXPECT_EQ(tree->value(QStringLiteral("\\SOFTWARE\\vennic\\horalux\\"), QStringLiteral("scdmsg"))->text, QStringLiteral("会議"));
    // The first hex line holds 22 bytes and its continuation 6, making 28.
    EXPECT_EQ(tree->value(kKey, QStringLiteral("tzi1"))->bytes.size(), 28);
    EXPECT_EQ(tree->subkeyNames(QStringLiteral("Software")), QStringList{QStringLiteral("Vennic")});
}

TEST(RegTree, RefusesWhatIsNotAStoreFile)
{
    // A valid header and key, so each case that appends to it fails only because of its value
    // line.
    const char *head = "REGEDIT4\r\n[HKEY_CURRENT_USER\\K]\r\n";
    const struct {
        const char *label;
        QByteArray text;
    } cases[] = {
        {"empty file", ""},
        {"no header", "[HKEY_CURRENT_USER\\K]\r\n\"a\"=dword:1\r\n"},
        {"other header", "REGEDIT3\r\n"},
        {"value before any key", "REGEDIT4\r\n\"a\"=dword:00000001\r\n"},
        {"key of another root", "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\K]\r\n"},
        {"unclosed key", "REGEDIT4\r\n[HKEY_CURRENT_USER\\K\r\n"},
        {"deletion entry", "REGEDIT4\r\n[-HKEY_CURRENT_USER\\K]\r\n"},
        {"dword too long", QByteArray(head) + "\"a\"=dword:000000001\r\n"},
        {"dword not hex", QByteArray(head) + "\"a\"=dword:0000000g\r\n"},
        {"dword empty", QByteArray(head) + "\"a\"=dword:\r\n"},
        {"unterminated text", QByteArray(head) + "\"a\"=\"abc\r\n"},
        {"junk after text", QByteArray(head) + "\"a\"=\"abc\" x\r\n"},
        {"unknown escape", QByteArray(head) + "\"a\"=\"a\\nb\"\r\n"},
        {"bad hex byte", QByteArray(head) + "\"a\"=hex:ff,1ff\r\n"},
        {"hex continued past the end", QByteArray(head) + "\"a\"=hex:ff,\\\r\n"},
        {"value deletion", QByteArray(head) + "\"a\"=-\r\n"},
        {"missing equals", QByteArray(head) + "\"a\" dword:00000001\r\n"},
        {"unknown data form", QByteArray(head) + "\"a\"=qword:1\r\n"},
    };
    // Every case must give an empty optional. Deletion forms with a minus, another root, a dword
    // of nine digits, no digits or a non-hex digit, an unknown escape, and hex continued past the
    // end are all refused rather than partly read.
    for (const auto &c : cases)
        EXPECT_FALSE(RegTree::parse(c.text, kRoot).has_value()) << c.label;
}

TEST(RegistryKey, AnotherTypeCountsAsAbsent)
{
    RegTree tree;
    RegistryKey key(tree);
    ASSERT_TRUE(key.openKey(kKey, true));
    // Three values of three types; reading any of them as another type returns an empty optional.
    key.writeString(QStringLiteral("s"), QStringLiteral("12"));
    key.writeInteger(QStringLiteral("i"), -1);
    key.writeBinary(QStringLiteral("b"), QByteArray(4, '\1'));
    EXPECT_FALSE(key.readInteger(QStringLiteral("s")));
    EXPECT_FALSE(key.readBool(QStringLiteral("b")));
    EXPECT_FALSE(key.readString(QStringLiteral("i")));
    EXPECT_FALSE(key.readBinary(QStringLiteral("s")));
    EXPECT_EQ(key.readInteger(QStringLiteral("i")), -1);
    // A dword of -1 reads back as -1 with readInteger and as true with readBool.
    EXPECT_EQ(key.readBool(QStringLiteral("i")), true);
    EXPECT_FALSE(key.readInteger(QStringLiteral("missing")));
    EXPECT_TRUE(key.deleteValue(QStringLiteral("i")));
    EXPECT_FALSE(key.valueExists(QStringLiteral("i")));
    // Opening without creation does not make keys.
    RegistryKey other(tree);
    // openKey with creation off fails on a missing key and adds nothing to the tree.
    EXPECT_FALSE(other.openKey(QStringLiteral("Software\\Nobody"), false));
    EXPECT_FALSE(tree.keyExists(QStringLiteral("Software\\Nobody")));
}

class RegFileStoreTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    // The store file sits one folder below the temporary root, so tests can control whether that
    // folder exists.
    QString dir() const { return tmp.path() + QStringLiteral("/Vennic"); }
    QString file() const { return dir() + QStringLiteral("/Horalux.reg"); }
};

TEST_F(RegFileStoreTest, DefaultPathFollowsXdgConfigHome)
{
    {
        ScopedEnv env("XDG_CONFIG_HOME", QFile::encodeName(tmp.path()));
        EXPECT_EQ(RegFileStore::defaultPath(), tmp.path() + QStringLiteral("/Vennic/Horalux.reg"));
    }
    {
        // A relative value is ignored, as the XDG rules say.
        ScopedEnv env("XDG_CONFIG_HOME", "relative/dir");
        // With a relative value the path falls back to .config under the home folder.
        EXPECT_EQ(RegFileStore::defaultPath(), QDir::homePath() + QStringLiteral("/.config/Vennic/Horalux.reg"));
    }
}

TEST_F(RegFileStoreTest, SavesAtomicallyWithOwnerOnlyMode)
{
    RegFileStore store(file());
    // There is no file yet, so the store starts Missing.
    EXPECT_EQ(store.state(), RegFileStore::State::Missing);
    RegistryKey key(store);
    ASSERT_TRUE(key.openKey(kKey, true));
    ASSERT_TRUE(key.writeInteger(QStringLiteral("hour"), 12));
    // The file is checked next without an explicit flush, so the write must reach disk by the time
    // closeKey returns.
    ASSERT_TRUE(key.closeKey());

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file()).constData(), &st), 0);
    // Only the owner may read or write the file: mode 0600.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(filesIn(dir()), QStringList{QStringLiteral("Horalux.reg")}) << "no temporary file left";
    // The exact bytes are the header, a blank line, the key, the dword as eight lower-case hex
    // digits and a closing blank line, all with CR LF.
    EXPECT_EQ(readAll(file()),
              QByteArray("REGEDIT4\r\n\r\n"
                         "[HKEY_CURRENT_USER\\Software\\Vennic\\Horalux]\r\n\"hour\"=dword:0000000c\r\n\r\n"));

    RegFileStore again(file());
    EXPECT_EQ(again.state(), RegFileStore::State::Loaded);
    EXPECT_EQ(again.value(kKey, QStringLiteral("hour"))->dword, 12u);
}

TEST_F(RegFileStoreTest, SaveInterruptedBeforeRenameLeavesThePreviousFile)
{
    {
        RegFileStore store(file());
        store.createKey(kKey);
        store.setValue(kKey, QStringLiteral("hour"), RegValue::fromDword(7));
        ASSERT_TRUE(store.flush());
    }
    const QByteArray before = readAll(file());

    RegFileStore store(file());
    store.setValue(kKey, QStringLiteral("hour"), RegValue::fromDword(8));
    bool reachedRename = false;
    // A hook returning false makes flush stop before the rename and return false.
    store.setBeforeRenameHook([&] {
        reachedRename = true;
        return false; // the process dies between write and rename
    });
    EXPECT_FALSE(store.flush());
    EXPECT_TRUE(reachedRename);
    // The real file is byte for byte as before, and no temporary file remains.
    EXPECT_EQ(readAll(file()), before);
    EXPECT_EQ(filesIn(dir()), QStringList{QStringLiteral("Horalux.reg")});

    // The change is still pending and goes out with the next good flush.
    store.setBeforeRenameHook({});
    EXPECT_TRUE(store.flush());
    // A store opened afresh on the file sees the pending value 8.
    EXPECT_EQ(RegFileStore(file()).value(kKey, QStringLiteral("hour"))->dword, 8u);
}

TEST_F(RegFileStoreTest, SaveRemovesTheTemporaryFilesOfKilledSavesOnly)
{
    enum Kind { Plain, Locked, Link };
    // A temporary name is the store file's name with a leading dot, then a dot and exactly six
    // letters or digits. A save deletes such a file only when it is a plain file not held under an
    // exclusive flock; links and other names are left alone.
    const struct {
        const char *name;
        Kind kind;
        bool removed;
        const char *why;
    } cases[] = {
        {".Horalux.reg.Ab3xYz", Plain, true, "left by a save that was killed"},
        {".Horalux.reg.000000", Plain, true, "digits only are a temporary name too"},
        {".Horalux.reg.Qw9Rt2", Locked, false, "a save still writing it holds the lock"},
        {".Horalux.reg.Zz9Zz9", Link, false, "not a file a save made"},
        {".Horalux.reg.bad", Plain, false, "not the six characters of a temporary name"},
        {".Horalux.reg.Ab3xYz7", Plain, false, "one character too many"},
        {".Horalux.reg.Ab-xYz", Plain, false, "not a character of a temporary name"},
        {"Horalux.reg.Ab3xYz", Plain, false, "not hidden: not ours"},
        {".Other.reg.Ab3xYz", Plain, false, "another file's"},
    };
    QDir().mkpath(dir());
    std::vector<int> locks;
    for (const auto &c : cases) {
        const QString path = dir() + QLatin1Char('/') + QLatin1String(c.name);
        if (c.kind == Link) {
            writeAll(tmp.path() + QStringLiteral("/elsewhere"), "someone's file");
            // A symbolic link with a temporary name, pointing at a file outside the store folder.
            ASSERT_TRUE(QFile::link(tmp.path() + QStringLiteral("/elsewhere"), path)) << c.name;
            continue;
        }
        writeAll(path, "half a store");
        if (c.kind == Locked) {
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            // Holding LOCK_EX on an open descriptor marks this file as one a running save is still
            // writing. The locks stay held until after the flush.
            ASSERT_EQ(::flock(fd, LOCK_EX), 0);
            locks.push_back(fd);
        }
    }

    RegFileStore store(file());
    store.createKey(kKey);
    store.setValue(kKey, QStringLiteral("hour"), RegValue::fromDword(5));
    ASSERT_TRUE(store.flush());
    for (int fd : locks)
        ::close(fd);

    const QStringList left = filesIn(dir());
    for (const auto &c : cases)
        EXPECT_EQ(!left.contains(QLatin1String(c.name)), c.removed) << c.name << ": " << c.why;
    EXPECT_EQ(RegFileStore(file()).value(kKey, QStringLiteral("hour"))->dword, 5u);
}

TEST_F(RegFileStoreTest, SaveWhoseTemporaryFileWasTakenForAnOrphanStartsOver)
{
    // Another save may remove a temporary file in the moment between its
    // creation and its lock; here it goes just before the rename.
    RegFileStore store(file());
    store.createKey(kKey);
    store.setValue(kKey, QStringLiteral("hour"), RegValue::fromDword(9));
    int calls = 0;
    // On its first call the hook deletes every file in the folder, the save's own temporary file
    // among them, as another save's cleanup could.
    store.setBeforeRenameHook([&] {
        if (++calls == 1)
            for (const QString &name : filesIn(dir()))
                QFile::remove(dir() + QLatin1Char('/') + name);
        return true;
    });
    ASSERT_TRUE(store.flush());
    // Two hook calls show the save wrote a new temporary file and tried again, and the second
    // attempt succeeded.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(filesIn(dir()), QStringList{QStringLiteral("Horalux.reg")});
    EXPECT_EQ(RegFileStore(file()).value(kKey, QStringLiteral("hour"))->dword, 9u);
}

TEST_F(RegFileStoreTest, FailedSaveIsReportedAndWritesNothing)
{
    // The store's folder cannot be made: a plain file sits where it belongs.
    writeAll(dir(), "not a folder");
    RegFileStore store(file());
    store.createKey(kKey);
    store.setValue(kKey, QStringLiteral("hour"), RegValue::fromDword(1));
    // The folder cannot be created, so flush reports failure and the blocking file keeps its
    // content.
    EXPECT_FALSE(store.flush());
    EXPECT_EQ(readAll(dir()), QByteArray("not a folder"));
}

TEST_F(RegFileStoreTest, CorruptFileIsKeptAsBadAndTheStoreStartsEmpty)
{
    const struct {
        const char *label;
        QByteArray bytes;
    } cases[] = {
        {"garbage", QByteArray("\x00\x01\x02garbage", 10)},
        {"truncated value", "REGEDIT4\r\n[HKEY_CURRENT_USER\\Software\\Vennic\\Horalux]\r\n\"hour\"=dwo"},
        {"empty file", ""},
    };
    for (const auto &c : cases) {
        QDir().mkpath(dir());
        // Removes the .bad left by the previous case, so each case's moved-aside file can be
        // checked.
        QFile::remove(file() + QStringLiteral(".bad"));
        writeAll(file(), c.bytes);
        RegFileStore store(file());
        // A file that fails to parse, even an empty one, makes the store Corrupt and empty, and
        // the file is moved to .bad with its bytes intact.
        EXPECT_EQ(store.state(), RegFileStore::State::Corrupt) << c.label;
        EXPECT_FALSE(store.keyExists(kKey)) << c.label;
        EXPECT_FALSE(QFile::exists(file())) << c.label;
        EXPECT_EQ(readAll(file() + QStringLiteral(".bad")), c.bytes) << c.label;

        // The next save writes a good file and leaves the bad one alone.
        store.createKey(kKey);
        store.setValue(kKey, QStringLiteral("hour"), RegValue::fromDword(3));
        ASSERT_TRUE(store.flush()) << c.label;
        EXPECT_EQ(RegFileStore(file()).state(), RegFileStore::State::Loaded) << c.label;
        EXPECT_EQ(readAll(file() + QStringLiteral(".bad")), c.bytes) << c.label;
    }
}

TEST_F(RegFileStoreTest, AFolderInPlaceOfTheFileIsMovedAside)
{
    // A folder at the store file's path also counts as corrupt. It is renamed to .bad as a folder,
    // after which a save succeeds.
    QDir().mkpath(file());
    RegFileStore store(file());
    EXPECT_EQ(store.state(), RegFileStore::State::Corrupt);
    EXPECT_TRUE(QFileInfo(file() + QStringLiteral(".bad")).isDir());
    store.createKey(kKey);
    EXPECT_TRUE(store.flush());
}

TEST_F(RegFileStoreTest, OversizedFileIsNotRead)
{
    QDir().mkpath(dir());
    QByteArray big = "REGEDIT4\r\n[HKEY_CURRENT_USER\\K]\r\n\"a\"=\"";
    // MaxFileBytes of text, plus the header and quotes, makes the file larger than the limit.
    big += QByteArray(RegFileStore::MaxFileBytes, 'x');
    big += "\"\r\n";
    writeAll(file(), big);
    RegFileStore store(file());
    // The file is refused as Corrupt and moved to .bad whole, its size unchanged.
    EXPECT_EQ(store.state(), RegFileStore::State::Corrupt);
    EXPECT_EQ(QFileInfo(file() + QStringLiteral(".bad")).size(), big.size());
}
