// Path adding rules, title cleaning and the file clipboard.
#include "options/FileClipboard.h"
#include "options/PathRules.h"
#include "PathList.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

const QString kMusic = QStringLiteral(".wav.wma.mp3.rmp.mid.rmi.asf.au");

void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write("x");
}

QStringList names(const QStringList &paths, const QString &root)
{
    QStringList out;
    for (const QString &p : paths)
        out.append(p.startsWith(root) ? p.mid(root.size()) : p);
    return out;
}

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

class PathAdderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path() + QLatin1Char('/');
    }
    QString p(const char *rel) const { return root + QString::fromUtf8(rel); }

    QTemporaryDir tmp;
    QString root;
};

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
    adder.AddPaths({p("song.MP3"), p("clip.mp"), p("gone.mp3"), p("notes.txt"), QString()}, TPathAdder::Append);
    // .mp passes the substring rule when added directly.
    EXPECT_EQ(names(rows.rows, root), (QStringList{"song.MP3", "clip.mp"}));
}

TEST_F(PathAdderTest, M3uInsideABatchAppendsItsEntriesAtTheEnd)
{
    touch(p("a.mp3"));
    touch(p("b.mp3"));
    touch(p("list/m1.wav"));
    touch(p("list/m2.mp3"));
    touch(p("list/rel.mp3"));
    // Comments, missing files, refused extensions and a relative line (not
    // resolved against the list's folder) are skipped; lines stand as written.
    ASSERT_TRUE(PathList::write(p("list/play.M3U"), {"#EXTM3U", p("list/m1.wav"), p("list/missing.mp3"),
                                                      p("a.txt"), "rel.mp3", p("list/m2.mp3")}));
    StringRowList rows;
    rows.rows = QStringList{"r0", "r1"};
    TPathAdder adder(rows, kMusic);
    adder.AddPaths({p("a.mp3"), p("list/play.M3U"), p("b.mp3")}, 0);
    EXPECT_EQ(names(rows.rows, root), (QStringList{"r0", "a.mp3", "b.mp3", "r1", "list/m1.wav", "list/m2.mp3"}));
}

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
    EXPECT_LT(std::max(at("top/a.mp3"), at("top/b.WAV")), std::min(at("top/sub/c.mp3"), at("top/sub2/e.wma")));
    EXPECT_LT(at("top/sub/c.mp3"), at("top/sub/deeper/d.au"));
}

TEST_F(PathAdderTest, FolderSearchKeepsTheFileSystemOrderWithinAFolder)
{
    for (int i = 0; i < 40; ++i)
        touch(p("many/") + QStringLiteral("t%1.mp3").arg(i));
    StringRowList rows;
    TPathAdder adder(rows, kMusic);
    adder.AddPaths({p("many/")}, TPathAdder::Append);
    QStringList listed = QDir(p("many")).entryList(QDir::Files, QDir::Unsorted);
    for (QString &n : listed)
        n.prepend(QStringLiteral("many/"));
    EXPECT_EQ(names(rows.rows, root), listed);
}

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
    const QByteArray block = FileClipboard::dropFilesBlock({"/a", "/時"});
    const QByteArray expected = QByteArray("\x14\0\0\0" "\0\0\0\0" "\0\0\0\0" "\0\0\0\0" "\0\0\0\0", 20) +
                                QByteArray("/a\0", 3) + QByteArray("/\xE6\x99\x82\0", 5) + QByteArray("\0", 1);
    EXPECT_EQ(block.toHex(), expected.toHex());
}

TEST(FileClipboard, BadBlocksYieldTheWholeNamesBeforeTheFault)
{
    const QByteArray header("\x14\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 20);
    QByteArray wideHeader = header;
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

    FileClipboard::PutFiles({});
    EXPECT_TRUE(FileClipboard::ReadFiles().isEmpty());
    EXPECT_FALSE(FileClipboard::HasFiles());
}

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
