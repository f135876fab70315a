// The playlist editor's row operations and files without a window: moving,
// cutting, sorting and shuffling rows; the list view's model; playlist
// titles, renaming, Apply and the M3U export on real files.

#include "PathList.h"
#include "options/PlayListFiles.h"
#include "options/PlayListRows.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Readable paths in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

#include <map>

namespace {

// Exercises the playlist editor's row operations and its file helpers without any window. The row
// functions take a QStringList of paths and a QList of selected indices by reference and change
// both in place, reporting through a bool or through the lists themselves. TPlayListModel wraps a
// path list for a view: its caption carries the row count, and a begin/end update bracket batches
// inserts. PlayListFilesTest gives each file test a fresh temporary play folder, so freeTitle,
// titles, rename, apply and exportM3u act on real files. kRows is the five-row list that every row
// case starts from.
const QStringList kRows{"a", "b", "c", "d", "e"};

TEST(PlayListRows, MovingUpAndDown)
{
    // One row of the table holds the direction, the selection before the call, whether a move is
    // expected, and the rows and selection after it.
    struct Case {
        const char *name;
        bool up;
        QList<int> selected;
        bool moved;
        QStringList rows;
        QList<int> selectedAfter;
    };
    // A move is all or nothing. With the first row selected, an up move changes neither rows nor
    // selection, even when other selected rows could move; the same holds for the last row and a
    // down move. The selection also keeps its given order, as {3, 0} shows. Otherwise each
    // selected index shifts by one with its row, so {2, 3} moving up gives rows a c d b e and
    // selection {1, 2}.
    const Case cases[] = {
        {"up one", true, {2}, true, {"a", "c", "b", "d", "e"}, {1}},
        {"up a block keeps it together", true, {2, 3}, true, {"a", "c", "d", "b", "e"}, {1, 2}},
        {"up two apart", true, {1, 3}, true, {"b", "a", "d", "c", "e"}, {0, 2}},
        {"up with the first row selected", true, {0}, false, kRows, {0}},
        {"up: first row among others", true, {3, 0}, false, kRows, {3, 0}},
        {"up with nothing selected", true, {}, false, kRows, {}},
        {"down one", false, {2}, true, {"a", "b", "d", "c", "e"}, {3}},
        {"down a block keeps it together", false, {1, 2}, true, {"a", "d", "b", "c", "e"}, {2, 3}},
        {"down with the last row selected", false, {4}, false, kRows, {4}},
        {"down: last row among others", false, {1, 4}, false, kRows, {1, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh copies are made for each case, since moveUp and moveDown rewrite both lists in
        // place.
        QStringList rows = kRows;
        QList<int> selected = c.selected;
        const bool moved = c.up ? PlayListRows::moveUp(rows, selected) : PlayListRows::moveDown(rows, selected);
        EXPECT_EQ(moved, c.moved);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(selected, c.selectedAfter);
    }
}

TEST(PlayListRows, CutTakesTheSelectedPathsInListOrder)
{
    QStringList rows = kRows;
    // Index 3 appears twice and out of order, but pathsOf returns each selected row once, in list
    // order: b then d, not d, b, d.
    const QList<int> selected{3, 1, 3};
    EXPECT_EQ(PlayListRows::pathsOf(rows, selected), QStringList({"b", "d"}));
    PlayListRows::remove(rows, selected);
    EXPECT_EQ(rows, QStringList({"a", "c", "e"}));
    // The rows are now a c e. Index 7 is past the end and -1 is below the start, so neither
    // removes anything.
    PlayListRows::remove(rows, {7, -1});
    EXPECT_EQ(rows, QStringList({"a", "c", "e"})) << "indices outside the rows are ignored";
}

TEST(PlayListRows, SortIsDescendingFirstAndCountsLetterCase)
{
    QStringList rows{"/m/b.mp3", "/m/Z.mp3", "/m/a.mp3", "/m/A.mp3", "/m/z.mp3"};
    // Passing true sorts descending, so the lower-cased first and last rows are the z and a paths,
    // whichever of their two letter cases comes out first.
    PlayListRows::sort(rows, true);
    EXPECT_EQ(rows.first().toLower(), "/m/z.mp3");
    EXPECT_EQ(rows.last().toLower(), "/m/a.mp3");
    QStringList ascending = rows;
    PlayListRows::sort(ascending, false);
    // Ascending must be the exact reverse of descending, which can only hold if the two cases of
    // each letter keep a fixed relative order.
    QStringList reversed(rows.rbegin(), rows.rend());
    EXPECT_EQ(ascending, reversed);
    // Letter case counts: "A" and "a" are two places, always in the same order.
    EXPECT_EQ(ascending.size(), 5);
    EXPECT_NE(ascending.indexOf("/m/a.mp3"), ascending.indexOf("/m/A.mp3"));
    // The locale's order, not the code points': capitals do not all come first.
    QStringList mixed{"/m/c.mp3", "/m/B.mp3", "/m/a.mp3"};
    PlayListRows::sort(mixed, false);
    EXPECT_EQ(mixed, QStringList({"/m/a.mp3", "/m/B.mp3", "/m/c.mp3"}));
    // The same two paths go in, in opposite orders. Equal results show that the tie between A and
    // a is decided by the comparison, not by the input order.
    QStringList again{"/m/A.mp3", "/m/a.mp3"};
    PlayListRows::sort(again, false);
    QStringList other{"/m/a.mp3", "/m/A.mp3"};
    PlayListRows::sort(other, false);
    EXPECT_EQ(again, other);
}

TEST(PlayListRows, ShuffleKeepsEveryRowAndIsUniform)
{
    QStringList rows = kRows;
    // Sorting the shuffled rows back and comparing them with kRows shows that no row was lost or
    // duplicated.
    PlayListRows::shuffle(rows, 1);
    QStringList sorted = rows;
    sorted.sort();
    EXPECT_EQ(sorted, kRows);

    // Every order of three rows comes up about equally often.
    std::map<QString, int> seen;
    // Sixty thousand runs over six orders expect 10000 of each, and EXPECT_NEAR allows runs / 6 /
    // 10 = 1000 either way.
    const int runs = 60000;
    for (int seed = 0; seed < runs; ++seed) {
        QStringList three{"1", "2", "3"};
        // Each seed is the loop counter times 2654435761 plus 7, computed in 64 bits, so the
        // product cannot overflow for any of the 60000 counters.
        PlayListRows::shuffle(three, std::uint64_t(seed) * 2654435761u + 7);
        ++seen[three.join(QString())];
    }
    EXPECT_EQ(seen.size(), 6u);
    for (const auto &[order, n] : seen)
        EXPECT_NEAR(n, runs / 6, runs / 6 / 10) << order.toStdString();

    QStringList empty;
    // An empty list must come back empty, without the shuffle failing.
    PlayListRows::shuffle(empty, 5);
    EXPECT_TRUE(empty.isEmpty());
}

TEST(PlayListModel, RowsCaptionAndColours)
{
    TPlayListModel model;
    model.setCaptionName(QStringLiteral("再生リスト"));
    // The caption is the name, a space, and the row count in brackets; an empty model shows 0.
    EXPECT_EQ(model.caption(), "再生リスト [ 0 ]");
    QStringList twelve;
    for (int i = 0; i < 12; ++i)
        twelve << QStringLiteral("/music/%1.mp3").arg(i);
    model.setPaths(twelve);
    EXPECT_EQ(model.caption(), "再生リスト [ 12 ]");
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "再生リスト [ 12 ]");
    // Row backgrounds alternate: even rows are white and odd rows take the light blue 226, 234,
    // 250.
    EXPECT_EQ(model.data(model.index(0, 0), Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
    EXPECT_EQ(model.data(model.index(1, 0), Qt::BackgroundRole).value<QColor>(), QColor(226, 234, 250));
    EXPECT_EQ(model.data(model.index(3, 0), Qt::DisplayRole).toString(), "/music/3.mp3");

    // A caption that had more after its first space gets only the count there.
    model.setCaptionName(QStringLiteral("時報の履歴編集 [ 99 ] old"));
    // The stale count 99 and the trailing word are dropped, and the current count of 12 is written
    // in their place.
    EXPECT_EQ(model.caption(), "時報の履歴編集 [ 12 ]");
}

TEST(PlayListModel, RowsAddedInAnUpdateReachTheViewOnce)
{
    TPlayListModel model;
    model.setCaptionName(QStringLiteral("再生リスト"));
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    // Between beginUpdate and endUpdate, inserted rows are held back from the view.
    model.beginUpdate();
    for (int i = 0; i < 100; ++i)
        model.insertPath(i, QString::number(i));
    EXPECT_EQ(model.rowCount(), 0) << "the view still sees the old rows";
    model.endUpdate();
    // endUpdate publishes all 100 rows as one model reset with no per-row insert signals, and the
    // caption picks up the new count.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(inserts.count(), 0);
    EXPECT_EQ(model.rowCount(), 100);
    EXPECT_EQ(model.caption(), "再生リスト [ 100 ]");
    // Outside an update each row shows as it comes.
    model.insertPath(1, QStringLiteral("x"));
    EXPECT_EQ(inserts.count(), 1);
    EXPECT_EQ(model.paths().at(1), "x");
    // With 101 rows, index 1000 lies past the end, so the path is appended as the last row.
    model.insertPath(1000, QStringLiteral("last"));
    EXPECT_EQ(model.paths().last(), "last");
}

class PlayListFilesTest : public ::testing::Test {
protected:
    // Each test gets its own temporary folder. playDir ends with a slash and is the folder passed
    // to every file helper.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        playDir = dir.path() + QStringLiteral("/play/");
        ASSERT_TRUE(QDir().mkpath(playDir));
    }
    // Creates a playlist file for a title at the path pathOf gives, holding one path; a failed
    // write fails the test.
    void touch(const QString &title) { ASSERT_TRUE(PathList::write(PlayListFiles::pathOf(playDir, title), {"/x.mp3"})); }

    QTemporaryDir dir;
    QString playDir;
};

TEST_F(PlayListFilesTest, FreeTitleCountsOnFromUntitled)
{
    struct Case {
        const char *name;
        QStringList existing;
        QString expected;
    };
    // freeTitle returns 無題 while that name is free. Otherwise it returns 無題 with the smallest
    // positive number not yet taken, so a gap at 1 is reused before 3 is tried.
    const Case cases[] = {
        {"none", {}, "無題"},
        {"untitled taken", {"無題"}, "無題1"},
        {"untitled and 1 taken", {"無題", "無題1"}, "無題2"},
        {"a gap", {"無題", "無題2"}, "無題1"},
        {"only 1 taken", {"無題1"}, "無題"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is emptied and remade, so each case sees only its own existing titles.
        QDir(playDir).removeRecursively();
        QDir().mkpath(playDir);
        for (const QString &t : c.existing)
            touch(t);
        EXPECT_EQ(PlayListFiles::freeTitle(playDir), c.expected);
    }
}

TEST_F(PlayListFilesTest, TitlesAreThePlaylistFilesSorted)
{
    touch("b");
    touch("A");
    touch("朝");
    // A folder named like a playlist file and a .txt file with valid path-list content; titles
    // must return neither.
    ASSERT_TRUE(QDir().mkpath(playDir + "folder.ply"));
    PathList::write(playDir + "other.txt", {"/x"});
    const QStringList titles = PlayListFiles::titles(playDir);
    EXPECT_EQ(titles.size(), 3) << "folders and other files are not playlists";
    // Only the relative order of A and b is fixed here; 朝 only has to be present.
    EXPECT_EQ(titles.mid(0, 2), QStringList({"A", "b"}));
    EXPECT_TRUE(titles.contains("朝"));
}

TEST_F(PlayListFilesTest, Rename)
{
    using R = PlayListFiles::RenameResult;
    touch("old");
    touch("taken");
    // A successful rename moves the file: the old path is gone and the new one holds the same
    // single path.
    EXPECT_EQ(PlayListFiles::rename(playDir, "old", "new"), R::Renamed);
    EXPECT_FALSE(QFile::exists(PlayListFiles::pathOf(playDir, "old")));
    EXPECT_EQ(PathList::read(PlayListFiles::pathOf(playDir, "new")), QStringList{"/x.mp3"});

    struct Case {
        const char *name;
        QString to;
    };
    // Each leaves the old file as it was.
    const Case refused[] = {{"another playlist's title", "taken"},
                            {"a path separator", "sub/new2"},
                            {"a folder's name", "../escape"}};
    // The sub folder exists, so sub/new2 would reach a real path. It is still refused because the
    // title holds a separator.
    ASSERT_TRUE(QDir().mkpath(playDir + "sub"));
    for (const Case &c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlayListFiles::rename(playDir, "new", c.to), R::Refused);
        EXPECT_TRUE(QFile::exists(PlayListFiles::pathOf(playDir, "new")));
    }
    // The refused rename onto taken must not have overwritten that playlist's content.
    EXPECT_EQ(PathList::read(PlayListFiles::pathOf(playDir, "taken")), QStringList{"/x.mp3"});
    // Renaming a title that has no file returns NoFile rather than Refused.
    EXPECT_EQ(PlayListFiles::rename(playDir, "never-applied", "x"), R::NoFile);
}

TEST_F(PlayListFilesTest, ApplyWritesOrDeletesAndExportWritesTheRows)
{
    const QString file = PlayListFiles::pathOf(playDir, "list");
    const QStringList rows{"/music/一.mp3", "/music/two.wav"};
    // apply writes each row as one UTF-8 line ending in CR LF, the last row included.
    ASSERT_TRUE(PlayListFiles::apply(file, rows));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QStringLiteral("/music/一.mp3\r\n/music/two.wav\r\n").toUtf8());
    f.close();
    // Applying an empty list deletes the playlist file instead of writing an empty one. A second
    // empty apply finds nothing to delete and still returns true.
    ASSERT_TRUE(PlayListFiles::apply(file, {}));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(PlayListFiles::apply(file, {})) << "nothing to delete is no failure";

    const QString m3u = dir.path() + "/out.m3u";
    // The exportM3u output reads back through PathList::read as the same rows. A target inside a
    // folder that does not exist makes it return false.
    ASSERT_TRUE(PlayListFiles::exportM3u(m3u, rows));
    EXPECT_EQ(PathList::read(m3u), rows);
    EXPECT_FALSE(PlayListFiles::exportM3u(dir.path() + "/no/such/folder/out.m3u", rows));
}

} // namespace
