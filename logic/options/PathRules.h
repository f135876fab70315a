#pragma once

#include "options/NameOrder.h"

#include <QElapsedTimer>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

// How paths become rows of the playlist and history editor: single files,
// M3U files and folders searched recursively, each filtered by the
// extensions the page accepts; and the cleaning of new playlist titles.
// Nothing here needs a window: the editor hands in its rows and its
// "中止" toggle.
namespace PathRules {

// The lower-cased extension with its dot ("/a/Song.MP3" -> ".mp3"); empty
// when the file name has none. A bare trailing dot is no extension.
QString extensionOf(const QString &path);

// Substring rule: the extension occurs anywhere in the accepted text
// (".mp" passes against ".wav.mp3"). Used for files added directly.
bool passesSubstringRule(const QString &path, const QString &allowedExtensions);

// Item rule: the extension is one whole item of the accepted text (".mp"
// fails against ".wav.mp3"). Used by the folder search.
bool passesItemRule(const QString &path, const QString &allowedExtensions);

// A title made fit for a file name: the half-width characters that file
// names refuse are replaced by their full-width forms (":" -> "：").
QString CleanTitle(const QString &title);

} // namespace PathRules

// The ordered rows the rules add to. The editor's list view implements it;
// StringRowList keeps plain paths.
class PathRowList {
public:
    virtual ~PathRowList() = default;
    virtual int rowCount() const = 0;
    virtual QString pathAt(int index) const = 0;
    // index == rowCount() appends.
    virtual void insertRow(int index, const QString &path) = 0;
};

class StringRowList : public PathRowList {
public:
    QStringList rows;
    int rowCount() const override { return int(rows.size()); }
    QString pathAt(int index) const override { return rows.at(index); }
    void insertRow(int index, const QString &path) override { rows.insert(index, path); }
};

// Lets pending input run while a folder is searched, so that "中止" can be
// pressed; at most every intervalMs so a large tree is not slowed down by
// the event loop.
class InputPump {
public:
    explicit InputPump(int intervalMs = 20) : m_intervalMs(intervalMs) { m_since.start(); }
    void operator()();

private:
    int m_intervalMs;
    QElapsedTimer m_since;
};

// Adds paths to rows by the editor's rules. The editor shows "中止"
// released before AddPaths and hides it, enables Apply and refreshes the
// row count afterwards.
class TPathAdder {
public:
    // Append at the end, or insert at the selection.
    static constexpr int Append = -2;

    TPathAdder(PathRowList &rows, QString allowedExtensions);

    // True while "中止" is pressed down; read before each path and each
    // folder entry.
    std::function<bool()> aborted;
    // Called after each entry of a folder's first pass (the editor passes an
    // InputPump).
    std::function<void()> letInputRun;
    // Files handed over from outside: a path that is in the rows already, or
    // came earlier in the batch, is skipped (compared as the same file on
    // disk). A user's own adds keep every path.
    bool skipKnownPaths = false;

    // where: Append, or the index of the first selected row (-1 when no row
    // is selected: the batch then goes after the first row).
    void AddPaths(const QStringList &paths, int where);

    // The M3U or M3U8 file's entries (M3uFile.h: comments skipped, relative
    // entries taken against the file's folder) that are existing files
    // passing the substring rule, appended at the end whatever the batch's
    // position.
    void ImportM3u(const QString &m3uFile);

    // Files of the folder that pass the item rule, then those of its
    // subfolders, recursively. Within a folder both are in the order a file
    // manager shows them: by name in the user's locale, numbers by value
    // ("2" before "10"). Hidden files and folders are skipped. insertAt: the
    // batch's position, moved on past each row added; Append adds at the
    // end. A folder reached again through a link is not searched twice.
    void SearchFolder(const QString &folder, int &insertAt);

    bool wasAborted() const { return m_aborted; }

private:
    bool checkAbort();
    bool nameIsItem(const char *name) const;
    void addRow(const QString &path, int &insertAt);
    bool isKnown(const QString &path);
    void search(const QString &folder, int &insertAt);

    PathRowList &m_rows;
    QString m_allowed;
    QList<QByteArray> m_allowedItems; // ".mp3", … as bytes, for the search's quick test
    bool m_aborted = false;
    QSet<QPair<quint64, quint64>> m_visited; // (device, inode) of the folders searched
    NameOrder m_order;
    QSet<QString> m_known; // while skipping known paths: the files in the rows and the batch
};
