// Path adding rules (M3U import, folder search order, skipped duplicates),
// title cleaning and the file clipboard.
#include "options/FileClipboard.h"
#include "options/M3uFile.h"
#include "options/NameOrder.h"
#include "options/PathRules.h"
#include "PathList.h"

#include <QClipboard>
#include <QCollator>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

// Readable paths in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
// Declaring PrintTo inside Qt's namespace lets Google Test find it by argument-dependent lookup. A
// failed EXPECT_EQ on a QString, or on each QString in a QStringList, then shows quoted text
// instead of raw object bytes.
QT_END_NAMESPACE

namespace {

// All accepted extensions in one string, each with its dot. The substring rule only asks whether a
// file's extension occurs anywhere in it, so ".mp" passes as part of ".mp3". The item rule needs a
// whole dot-separated item, so ".mp" fails it.
const QString kMusic = QStringLiteral(".wav.wma.mp3.rmp.mid.rmi.asf.au");

// Creates the parent folders first, so nested paths such as "list/sub/b.mp3" can be made in one
// call. Writes one byte so the file is not empty.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write("x");
}

// Makes rows comparable to short expectations by cutting the root prefix. For example, root
// "/tmp/q/" and "/tmp/q/a.mp3" give "a.mp3". Rows outside the root, such as "r0", come back
// unchanged.
QStringList names(const QStringList &paths, const QString &root)
{
    QStringList out;
    for (const QString &p : paths)
        out.append(p.startsWith(root) ? p.mid(root.size()) : p);
    return out;
}

// Each case states the outcome of both rules for one path. The extension is matched without regard
// to case ("Song.MP3", "時計.WAV"). A dot in a folder name, a bare trailing dot or no dot at all
// fail both rules.
TEST(ExtensionRules, SubstringAndItemRules)
{
    struct Case {
        const char *name;
        QString path;
        QString allowed;
        bool substring;
        bool item;
    };
    const Case cases[] = {
        {"capital extension", "/m/Song.MP3", kMusic, true, true},
        {"mp is part of mp3 only", "/m/clip.mp", kMusic, true, false},
        {"last item", "/m/x.au", kMusic, true, true},
        {"not accepted", "/m/x.txt", kMusic, false, false},
        {"no extension", "/m/README", kMusic, false, false},
        {"dot in folder, none in name", "/m/a.wav/readme", kMusic, false, false},
        {"bare trailing dot", "/m/song.", kMusic, false, false},
        {"wave page", "/m/a.wav", ".wav", true, true},
        {"wave page refuses mp3", "/m/a.mp3", ".wav", false, false},
        {"japanese name", "/m/時計.WAV", ".wav", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PathRules::passesSubstringRule(c.path, c.allowed), c.substring);
        EXPECT_EQ(PathRules::passesItemRule(c.path, c.allowed), c.item);
    }
}

// CleanTitle swaps every character refused in a file name, at each occurrence, for its full-width
// form; the backslash becomes the full-width yen sign. Text with nothing refused comes back as it
// was.
TEST(TitleCleaning, HalfWidthCharactersBecomeFullWidth)
{
    struct Case {
        const char *name;
        QString title;
        QString cleaned;
    };
    const Case cases[] = {
        {"colon", "朝:昼", "朝：昼"},
        {"every refused character", "a.b/c\"d:e;f*g<h>i?j\\k|l", "a．b／c”d：e；f＊g＜h＞i？j￥k｜l"},
        {"all occurrences", "1:2:3", "1：2：3"},
        // In CP932 these end in the backslash byte 0x5C; they stay whole.
        {"double-byte characters stay whole", "表示ソ十\\能", "表示ソ十￥能"},
        {"nothing to do", "無題2", "無題2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PathRules::CleanTitle(c.title), c.cleaned);
    }
}

// Sixty names are compared in every ordered pair, each with itself too: 3600 comparisons for each
// of seven locales. The two twenty-digit names exceed the 64-bit integer range, so numeric runs
// cannot all be read as machine integers.
TEST(NameOrder, PlainNamesGoInTheLocalesOrder)
{
    // Names of printable ASCII take a quick way; every pair must still come
    // out as the locale's collator (numbers by value, case not counting)
    // says, ties by code point. Danish, Czech and Hungarian sort some letter
    // pairs as one.
    const QStringList names{
        "a", "A", "aa", "ab", "az", "ch", "ci", "cs", "ct", "h", "i", "a.mp3", "a b.mp3", "a_b.mp3", "a-b.mp3",
        "a(1).mp3", "a[1].mp3", "a1.mp3", "a01.mp3", "a001.mp3", "a2.mp3", "a10.mp3", "a010.mp3", "a1b", "a1.5",
        "a 1", "B.mp3", "b", "_x", "~x", "x~", "x!", "x 2", "x 10", "x10y2", "x10y10", "1", "01", "0", "00", "9a",
        "10a", "z", "Z9z", "..", ".a", "@", "#1", "$1", "+1", "=", "Track 02 - Intro.mp3", "track 2 - intro.MP3",
        "100000000000000000000", "99999999999999999999", "曲2", "曲10", "é", "e", "f"};
    for (const char *name : {"ja_JP", "en_US", "de_DE", "da_DK", "cs_CZ", "hu_HU", "sv_SE"}) {
        SCOPED_TRACE(name);
        const QLocale locale(QString::fromLatin1(name));
        const NameOrder order(locale);
        QCollator reference(locale);
        reference.setNumericMode(true);
        reference.setCaseSensitivity(Qt::CaseInsensitive);
        // Only the sign is compared, because a collator and QString::compare may return any
        // magnitude.
        auto sign = [](int v) { return (v > 0) - (v < 0); };
        for (const QString &a : names) {
            for (const QString &b : names) {
                // When the collator calls two names equal, such as "a" and "A" with case ignored,
                // QString::compare breaks the tie, so NameOrder must give a strict order too.
                // ASSERT stops the loop at the first mismatching pair rather than reporting
                // thousands.
                const int expected = reference.compare(a, b) != 0 ? reference.compare(a, b) : a.compare(b);
                ASSERT_EQ(sign(order.compare(a, b)), sign(expected)) << a.toStdString() << " : " << b.toStdString();
            }
        }
    }
}

// Each test gets its own temporary folder, which QTemporaryDir removes on destruction. root ends
// with a slash, so p("a.mp3") is a plain join and names() strips the slash with the prefix.
class PathAdderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a usable temporary folder, no file in these tests could be created, so the test
        // stops here.
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path() + QLatin1Char('/');
    }
    QString p(const char *rel) const { return root + QString::fromUtf8(rel); }

    QTemporaryDir tmp;
    QString root;
};

// where is the selected row: new paths go right after it, so {"r0","r1","r2"} with 1 inserts at
// index 2. -1 means no selection and inserts after the first row, or at the start of an empty
// list. Append adds at the end.
TEST_F(PathAdderTest, InsertPositions)
{
    for (const char *f : {"a.mp3", "b.mp3"})
        touch(p(f));
    struct Case {
        const char *name;
        QStringList before;
        int where;
        QStringList after;
    };
    const Case cases[] = {
        {"append", {"r0", "r1"}, TPathAdder::Append, {"r0", "r1", "a.mp3", "b.mp3"}},
        {"after the selected row", {"r0", "r1", "r2"}, 1, {"r0", "r1", "a.mp3", "b.mp3", "r2"}},
        {"no selection: after the first row", {"r0", "r1"}, -1, {"r0", "a.mp3", "b.mp3", "r1"}},
        {"no selection, empty list", {}, -1, {"a.mp3", "b.mp3"}},
        {"last row selected", {"r0", "r1"}, 1, {"r0", "r1", "a.mp3", "b.mp3"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh list and adder for each case, so no rows carry over between cases.
        StringRowList rows;
        rows.rows = c.before;
        TPathAdder adder(rows, kMusic);
        adder.AddPaths({p("a.mp3"), p("b.mp3")}, c.where);
        EXPECT_EQ(names(rows.rows, root), c.after);
    }
}

TEST_F(PathAdderTest, FilesMissingPathsAndRefusedFiles)
{
    touch(p("song.MP3"));
    touch(p("clip.mp"));
    touch(p("notes.txt"));
    StringRowList rows;
    TPathAdder adder(rows, kMusic);
    // gone.mp3 has an accepted extension but no file, so existence is checked as well as the
    // extension. notes.txt fails the extension rules, and the empty path adds nothing.
    adder.AddPaths({p("song.MP3"), p("clip.mp"), p("gone.mp3"), p("notes.txt"), QString()}, TPathAdder::Append);
    // .mp passes the substring rule when added directly.
    EXPECT_EQ(names(rows.rows, root), (QStringList{"song.MP3", "clip.mp"}));
}

// Direct files go after the selected row (0, so after "r0"), while the list's entries go to the
// end of all rows. The entries keep the list's order. The missing file and a.txt (never created,
// and a refused extension) add nothing.
TEST_F(PathAdderTest, M3uInsideABatchAppendsItsEntriesAtTheEnd)
{
    touch(p("a.mp3"));
    touch(p("b.mp3"));
    touch(p("list/m1.wav"));
    touch(p("list/m2.mp3"));
    touch(p("list/rel.mp3"));
    // Comments, missing files and refused extensions are skipped; a relative
    // line is taken against the list's folder.
    ASSERT_TRUE(PathList::write(p("list/play.M3U"), {"#EXTM3U", p("list/m1.wav"), p("list/missing.mp3"),
                                                      p("a.txt"), "rel.mp3", p("list/m2.mp3")}));
    StringRowList rows;
    rows.rows = QStringList{"r0", "r1"};
    TPathAdder adder(rows, kMusic);
    adder.AddPaths({p("a.mp3"), p("list/play.M3U"), p("b.mp3")}, 0);
    EXPECT_EQ(names(rows.rows, root),
              (QStringList{"r0", "a.mp3", "b.mp3", "r1", "list/m1.wav", "list/rel.mp3", "list/m2.mp3"}));
}

// The batch finds five files. c.mp is dropped inside a folder search because the item rule applies
// there. Names and folders starting with a dot are passed over, and notes.txt is refused. With one
// row and no selection, the files land after "r0", which is also the end.
TEST_F(PathAdderTest, FolderSearchFilesBeforeSubfoldersHiddenSkippedItemRule)
{
    for (const char *f : {"top/a.mp3", "top/b.WAV", "top/c.mp", "top/.hidden.mp3", "top/.secret/x.mp3",
                          "top/sub/c.mp3", "top/sub/deeper/d.au", "top/sub2/e.wma", "top/notes.txt"})
        touch(p(f));
    StringRowList rows;
    rows.rows = QStringList{"r0"};
    TPathAdder adder(rows, kMusic);
    adder.AddPaths({p("top")}, -1);
    const QStringList got = names(rows.rows, root);
    ASSERT_EQ(got.size(), 6) << got.join(", ").toStdString();
    EXPECT_EQ(got.first(), "r0");
    const QStringList found = got.mid(1);
    EXPECT_EQ(QSet<QString>(found.begin(), found.end()),
              (QSet<QString>{"top/a.mp3", "top/b.WAV", "top/sub/c.mp3", "top/sub/deeper/d.au", "top/sub2/e.wma"}));
    // The folder's own files come before any file of its subfolders, and a
    // subfolder's files before those of its own subfolders.
    auto at = [&](const char *n) { return found.indexOf(QString::fromUtf8(n)); };
    // Only relative order is checked here: a before b, and sub before sub2, are left to the
    // file-manager order test.
    EXPECT_LT(std::max(at("top/a.mp3"), at("top/b.WAV")), std::min(at("top/sub/c.mp3"), at("top/sub2/e.wma")));
    EXPECT_LT(at("top/sub/c.mp3"), at("top/sub/deeper/d.au"));
}

// The m3u cases cover encoding choice: a byte-order mark means UTF-8; valid UTF-8 without one is
// read as UTF-8; otherwise an .m3u falls back to CP932. The .m3u8 names, in any case, are always
// UTF-8, and a line that does not decode is dropped.
TEST_F(PathAdderTest, M3uEntriesAsOtherPlayersWriteThem)
{
    // The files the lists point to; "list/" holds the lists.
    for (const char *f : {"top.mp3", "list/a.mp3", "list/sub/b.mp3", "list/曲.mp3", "list/space d.mp3", "list/:odd.mp3"})
        touch(p(f));
    const QByteArray bom("\xEF\xBB\xBF");
    const QByteArray kyokuUtf8("\xE6\x9B\xB2"); // 曲
    const QByteArray kyokuCp932("\x8B\xC8");
    struct Case {
        const char *name;
        const char *listName;
        // root ends with a slash, so "@/top.mp3" becomes root followed by "top.mp3".
        QByteArray bytes; // "@/" stands for the test folder
        QStringList rows;
    };
    const Case cases[] = {
        {"relative entries against the list's folder", "play.m3u", "a.mp3\r\nsub/b.mp3\r\n../top.mp3\r\n",
         {"list/a.mp3", "list/sub/b.mp3", "top.mp3"}},
        {"absolute entries as they stand", "play.m3u", "@/top.mp3\r\n@/list/a.mp3\r\n", {"top.mp3", "list/a.mp3"}},
        {"#EXTM3U and #EXTINF lines skipped", "play.m3u",
         "#EXTM3U\r\n#EXTINF:215,Artist - a.mp3\r\na.mp3\r\n#EXTINF:-1,top.mp3\r\n", {"list/a.mp3"}},
        {"LF and CR line ends, blank lines", "play.m3u", "a.mp3\n\n  \nsub/b.mp3\r../top.mp3", {"list/a.mp3", "list/sub/b.mp3", "top.mp3"}},
        {"UTF-8 without a byte-order mark", "play.m3u", kyokuUtf8 + ".mp3\r\n", {"list/曲.mp3"}},
        {"UTF-8 with a byte-order mark", "play.m3u", bom + "#EXTM3U\r\n" + kyokuUtf8 + ".mp3\r\n", {"list/曲.mp3"}},
        {"CP932 from Windows", "play.m3u", kyokuCp932 + ".mp3\r\na.mp3\r\n", {"list/曲.mp3", "list/a.mp3"}},
        // A stray byte would make the whole text CP932; the mark says otherwise.
        {"byte-order mark keeps UTF-8 despite a bad line", "play.m3u",
         bom + kyokuCp932 + ".mp3\r\n" + kyokuUtf8 + ".mp3\r\n", {"list/曲.mp3"}},
        {"m3u8 is UTF-8 without a mark", "play.m3u8", kyokuUtf8 + ".mp3\r\n", {"list/曲.mp3"}},
        {"m3u8 never falls back to CP932", "play.M3U8", kyokuCp932 + ".mp3\r\na.mp3\r\n", {"list/a.mp3"}},
        {"a missing file is skipped", "play.m3u", "gone.mp3\r\n@/gone.mp3\r\na.mp3\r\n", {"list/a.mp3"}},
        {"file addresses are local paths", "play.m3u", "file://@/list/space%20d.mp3\r\nhttp://radio.example/a.mp3\r\n",
         {"list/space d.mp3"}},
        {"a relative file address against the list's folder too", "play.m3u", "file:a.mp3\r\n", {"list/a.mp3"}},
        {"a name starting with a colon is a file there", "play.m3u", ":odd.mp3\r\n", {"list/:odd.mp3"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString list = p("list/") + QString::fromUtf8(c.listName);
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The copy is needed because replace() changes its array in place and c is const.
        // QFile::encodeName gives the root in the bytes the file system uses.
        f.write(QByteArray(c.bytes).replace("@/", QFile::encodeName(root)));
        f.close();
        StringRowList rows;
        TPathAdder adder(rows, kMusic);
        adder.AddPaths({list}, TPathAdder::Append);
        EXPECT_EQ(names(rows.rows, root), c.rows);
        // Removing the list leaves the folder holding only the touched files for the next case.
        f.remove();
    }
}

// Each folder lists its own files first, then its subfolders, both in numeric, case-blind order.
// For example, "disc2" comes before "disc10" since 2 < 10, and "z.mp3" comes before "a/v.mp3"
// because files come first.
TEST_F(PathAdderTest, FolderSearchListsEachFolderAsAFileManagerDoes)
{
    struct Case {
        const char *name;
        QStringList files; // created in this order under "t/"
        QStringList rows;  // as found, under "t/"
    };
    const Case cases[] = {
        {"numbers by their value", {"t10.mp3", "t9.mp3", "t1.mp3", "t2.mp3", "t100.mp3"},
         {"t1.mp3", "t2.mp3", "t9.mp3", "t10.mp3", "t100.mp3"}},
        {"numbers inside titles", {"Track 10 end.mp3", "Track 2 end.mp3", "Track 1 end.mp3"},
         {"Track 1 end.mp3", "Track 2 end.mp3", "Track 10 end.mp3"}},
        {"letter case does not split the order", {"b.mp3", "C.mp3", "a.mp3", "B2.mp3"},
         {"a.mp3", "b.mp3", "B2.mp3", "C.mp3"}},
        {"files first, subfolders in the same order", {"disc10/x.mp3", "disc2/y.mp3", "disc2/sub/w.mp3", "z.mp3", "a/v.mp3"},
         {"z.mp3", "a/v.mp3", "disc2/y.mp3", "disc2/sub/w.mp3", "disc10/x.mp3"}},
        {"japanese titles", {"曲10.wav", "曲2.wav", "曲1.wav"}, {"曲1.wav", "曲2.wav", "曲10.wav"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // removeRecursively also returns true when the folder does not exist yet, which is so on
        // the first case.
        ASSERT_TRUE(QDir(p("t")).removeRecursively());
        for (const QString &f : c.files)
            touch(p("t/") + f);
        StringRowList rows;
        TPathAdder adder(rows, kMusic);
        adder.AddPaths({p("t")}, TPathAdder::Append);
        // Names are cut against "t/", so expectations read as the file manager shows them inside
        // that folder.
        EXPECT_EQ(names(rows.rows, p("t/")), c.rows);
    }
}

// With skipKnownPaths set, a path is skipped when the same file is already in the list or earlier
// in the batch. That holds even if it is written with "." or "..", or reached through a link. The
// first spelling wins: "dir/./../b.mp3" is kept, then "b.mp3" is skipped. The list's entries a, c,
// c add only one c, and the batch's c is then skipped.
TEST_F(PathAdderTest, HandedOverFilesSkipThePathsTheListHas)
{
    for (const char *f : {"a.mp3", "b.mp3", "c.mp3", "dir/a2.mp3", "dir/c2.mp3"})
        touch(p(f));
    ASSERT_TRUE(QFile::link(p("a.mp3"), p("link-to-a.mp3")));
    ASSERT_TRUE(PathList::write(p("list.m3u"), {"a.mp3", "c.mp3", "c.mp3"}));
    struct Case {
        const char *name;
        QStringList before;
        QStringList batch;
        bool skip;
        QStringList after;
    };
    const Case cases[] = {
        {"a path in the list", {"a.mp3"}, {"a.mp3", "b.mp3"}, true, {"a.mp3", "b.mp3"}},
        {"twice in the batch", {}, {"b.mp3", "b.mp3"}, true, {"b.mp3"}},
        {"the same file written otherwise", {"a.mp3"}, {"dir/../a.mp3", "dir/./../b.mp3", "b.mp3"}, true, {"a.mp3", "dir/./../b.mp3"}},
        {"the same file through a link", {"link-to-a.mp3"}, {"a.mp3"}, true, {"link-to-a.mp3"}},
        {"a folder's files", {"dir/a2.mp3"}, {"dir"}, true, {"dir/a2.mp3", "dir/c2.mp3"}},
        {"an M3U's entries", {"a.mp3"}, {"list.m3u", "c.mp3"}, true, {"a.mp3", "c.mp3"}},
        {"a user's own add keeps them", {"a.mp3"}, {"a.mp3", "b.mp3", "b.mp3"}, false, {"a.mp3", "a.mp3", "b.mp3", "b.mp3"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StringRowList rows;
        for (const QString &r : c.before)
            rows.rows << root + r;
        QStringList batch;
        for (const QString &b : c.batch)
            batch << root + b;
        TPathAdder adder(rows, kMusic);
        adder.skipKnownPaths = c.skip;
        adder.AddPaths(batch, TPathAdder::Append);
        EXPECT_EQ(names(rows.rows, root), c.after);
    }
}

// "back" points at the folder holding it, so following links naively would never end. A link to a
// file is kept as its own row, and a link to nothing adds nothing. The rows are sorted because
// only the set is asserted.
TEST_F(PathAdderTest, LinkLoopsAreSearchedOnce)
{
    touch(p("loop/a.mp3"));
    touch(p("loop/in/b.mp3"));
    ASSERT_TRUE(QFile::link(p("loop"), p("loop/in/back")));
    ASSERT_TRUE(QFile::link(p("loop/a.mp3"), p("loop/in/link.mp3")));
    ASSERT_TRUE(QFile::link(p("nowhere"), p("loop/in/broken.mp3")));
    StringRowList rows;
    TPathAdder adder(rows, kMusic);
    adder.AddPaths({p("loop")}, TPathAdder::Append);
    QStringList got = names(rows.rows, root);
    got.sort();
    EXPECT_EQ(got, (QStringList{"loop/a.mp3", "loop/in/b.mp3", "loop/in/link.mp3"}));
}

// The search covers 30 folders of 20 files, 600 in all, and the batch names "big" twice. The timer
// can only fire inside letInputRun during AddPaths, since the test runs no event loop of its own.
// Equal counts show nothing is added after the flag is set. Fewer than 600 rows shows the search
// stopped before finishing even once.
TEST_F(PathAdderTest, AbortPressedDuringTheSearchKeepsTheRowsFound)
{
    for (int d = 0; d < 30; ++d)
        for (int f = 0; f < 20; ++f)
            touch(p("big/") + QStringLiteral("d%1/f%2.mp3").arg(d).arg(f));
    StringRowList rows;
    TPathAdder adder(rows, kMusic);
    bool abortDown = false;
    adder.aborted = [&] { return abortDown; };
    // "中止" is pressed through the event loop, which the search lets run.
    InputPump pump(0);
    adder.letInputRun = [&] { pump(); };
    int rowsWhenPressed = -1;
    QTimer::singleShot(0, [&] {
        rowsWhenPressed = rows.rowCount();
        abortDown = true;
    });
    adder.AddPaths({p("big"), p("big")}, TPathAdder::Append);
    EXPECT_TRUE(adder.wasAborted());
    ASSERT_GE(rowsWhenPressed, 0);
    EXPECT_EQ(rows.rowCount(), rowsWhenPressed);
    EXPECT_LT(rows.rowCount(), 600);
}

TEST(FileClipboard, DropFilesBlockLayout)
{
    // The 20-byte header starts with the offset of the names, little-endian 0x14 = 20. Byte 16,
    // the wide-name flag, and all other header bytes are zero. Each name follows as
    // zero-terminated UTF-8, and an extra zero ends the list. Hex comparison makes a mismatch
    // readable byte by byte.
    const QByteArray block = FileClipboard::dropFilesBlock({"/a", "/時"});
    const QByteArray expected = QByteArray("\x14\0\0\0" "\0\0\0\0" "\0\0\0\0" "\0\0\0\0" "\0\0\0\0", 20) +
                                QByteArray("/a\0", 3) + QByteArray("/\xE6\x99\x82\0", 5) + QByteArray("\0", 1);
    EXPECT_EQ(block.toHex(), expected.toHex());
}

// The parser keeps each name completed before a fault. A block shorter than the header, or an
// offset past the end or inside the header, yields nothing.
TEST(FileClipboard, BadBlocksYieldTheWholeNamesBeforeTheFault)
{
    const QByteArray header("\x14\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 20);
    QByteArray wideHeader = header;
    // Setting byte 16 marks the names as 16-bit little-endian units, each name ending in a zero
    // unit. A name cut inside a unit is dropped.
    wideHeader[16] = 1;
    struct Case {
        const char *name;
        QByteArray block;
        QStringList paths;
    };
    const Case cases[] = {
        {"shorter than the header", header.left(19), {}},
        {"offset past the end", QByteArray("\xFF\0\0\0", 4) + header.mid(4), {}},
        {"offset inside the header", QByteArray("\x04\0\0\0", 4) + header.mid(4) + QByteArray("/a\0\0", 4), {}},
        {"last name unterminated", header + QByteArray("/a\0/b", 5), {"/a"}},
        {"no final zero", header + QByteArray("/a\0", 3), {"/a"}},
        {"empty list", header + QByteArray("\0", 1), {}},
        {"wide names", wideHeader + QByteArray("/\0x\0\0\0/\0y\0\0\0\0\0", 14), {"/x", "/y"}},
        {"wide, cut in a character", wideHeader + QByteArray("/\0x\0\0\0/", 7), {"/x"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileClipboard::parseDropFilesBlock(c.block), c.paths);
    }
}

// Paths with a space, a "#" and non-ASCII letters must survive the file-URL encoding unchanged and
// in order. The clipboard holds the private type, a URL list, and the GNOME text that starts with
// "copy" and then a line per file URL.
TEST(FileClipboard, RoundTripThroughTheClipboardKeepsPathsAndOrder)
{
    const QStringList paths{"/music/b side.mp3", "/music/時計 #1.wav", "/music/a.mp3"};
    FileClipboard::PutFiles(paths);
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat(FileClipboard::privateMimeType()));
    EXPECT_EQ(data->urls().size(), 3);
    EXPECT_TRUE(data->data(FileClipboard::gnomeCopiedFilesMimeType()).startsWith("copy\nfile:///music/"));
    EXPECT_EQ(FileClipboard::ReadFiles(), paths);
    EXPECT_TRUE(FileClipboard::HasFiles());

    // An empty list leaves the clipboard reporting no files, so it does not keep the earlier
    // three.
    FileClipboard::PutFiles({});
    EXPECT_TRUE(FileClipboard::ReadFiles().isEmpty());
    EXPECT_FALSE(FileClipboard::HasFiles());
}

// setMimeData takes ownership of each QMimeData the factory makes. Non-file URLs are dropped, the
// GNOME list is read even with a "cut" header and percent escapes, and plain text is never taken
// as a path.
TEST(FileClipboard, FilesCopiedByOtherProgramsAreRead)
{
    struct Case {
        const char *name;
        std::function<QMimeData *()> make;
        QStringList paths;
    };
    const Case cases[] = {
        {"uri list of a file manager",
         [] {
             auto *d = new QMimeData;
             d->setUrls({QUrl::fromLocalFile("/x/1.mp3"), QUrl("https://example.org/2.mp3"),
                         QUrl::fromLocalFile("/x/3.wav")});
             return d;
         },
         {"/x/1.mp3", "/x/3.wav"}},
        {"gnome copied files only",
         [] {
             auto *d = new QMimeData;
             d->setData("x-special/gnome-copied-files", "cut\nfile:///x/%E6%99%82.mp3\nfile:///x/b.mp3\n");
             return d;
         },
         {"/x/時.mp3", "/x/b.mp3"}},
        {"plain text is no file list",
         [] {
             auto *d = new QMimeData;
             d->setText("/x/1.mp3");
             return d;
         },
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QGuiApplication::clipboard()->setMimeData(c.make());
        EXPECT_EQ(FileClipboard::ReadFiles(), c.paths);
    }
}

} // namespace
