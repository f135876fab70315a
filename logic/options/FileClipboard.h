#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QClipboard;
class QMimeData;

// Lists of files on the clipboard, as file managers exchange them:
// text/uri-list and x-special/gnome-copied-files ("copy"), plus the
// drop-files block under a private type, so that the clock reads back
// exactly the paths, in the order, that it wrote.
namespace FileClipboard {

QString privateMimeType();            // the drop-files block
QString gnomeCopiedFilesMimeType();   // "x-special/gnome-copied-files"

// The drop-files block: a 20-byte header (offset of the list = 20, a point
// of two zeros, not-in-client-area 0, wide 0) and each path as UTF-8 with a
// terminating zero, then one more zero.
QByteArray dropFilesBlock(const QStringList &paths);
// The paths of a block, in order. A block that is too short, names an offset
// outside itself or ends inside a name yields the complete names before that
// point. Wide blocks (UTF-16) are read as well.
QStringList parseDropFilesBlock(const QByteArray &block);

// The clipboard contents for a list of files (null for an empty list).
QMimeData *mimeDataForFiles(const QStringList &paths);
// The files of clipboard contents: the private block when present, else the
// local files of text/uri-list, else those of gnome-copied-files. Empty when
// it holds no files.
QStringList filesFromMimeData(const QMimeData *data);

// Replaces the clipboard: with the files, or empties it when there are none.
void PutFiles(const QStringList &paths, QClipboard *clipboard = nullptr);
QStringList ReadFiles(const QClipboard *clipboard = nullptr);
bool HasFiles(const QClipboard *clipboard = nullptr);

} // namespace FileClipboard
