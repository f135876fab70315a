#pragma once

// The files behind the playlist and history editor: playlists
// "<PlayDir>/<title>.ply", the unplayable-files list and the M3U export.
// All are path lists (PathList.h), written whole or not at all.

#include <QString>
#include <QStringList>

namespace PlayListFiles {

inline const QString Extension = QStringLiteral(".ply");
inline const QString UntitledBase = QStringLiteral("無題");

// playDir ends with '/'.
QString pathOf(const QString &playDir, const QString &title);
// The title of a playlist file: its name without ".ply".
QString titleOf(const QString &playlistFile);

// The titles of the playlist files in playDir (folders left out), sorted
// as the chooser lists them.
QStringList titles(const QString &playDir);

// "無題", else "無題1", "無題2", …: the first without a file.
QString freeTitle(const QString &playDir);

enum class RenameResult { Renamed, NoFile, Refused };
// Renames the playlist file of oldTitle to newTitle. NoFile: there is no old
// file (a new playlist not applied yet), nothing to rename. Refused: the new
// name is not a plain file name here, a playlist of that title exists, or the
// file system said no; the old file stays as it was.
RenameResult rename(const QString &playDir, const QString &oldTitle, const QString &newTitle);

// Apply: the rows become the file; no rows delete it. False when it could
// not be written or deleted (the old file is then whole).
bool apply(const QString &file, const QStringList &rows);

// The rows written to an M3U file, in their order, as a plain path list.
bool exportM3u(const QString &file, const QStringList &rows);

} // namespace PlayListFiles
