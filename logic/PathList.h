#pragma once

#include <QString>
#include <QStringList>

// The path-list text file shared by the sound histories, playlists and the
// unplayable-file list: one full path per line, no header. Written as UTF-8
// with CR LF; read with CR, LF or CR LF, and as CP932 when the file is not
// valid UTF-8 (lists brought over from Windows). Empty lines carry no path
// and are skipped.
namespace PathList {

// A list file larger than this is not a list of paths; it is refused.
constexpr qint64 MaxFileBytes = 16 * 1024 * 1024;

// The lines of the file; empty when it is missing, unreadable or too large
// (ok, when given, tells those apart from an empty list).
QStringList read(const QString &file, bool *ok = nullptr);
QStringList parse(const QByteArray &bytes);

// The bytes of a list file, under the same size cap and with the same ok.
QByteArray readBytes(const QString &file, bool *ok = nullptr);
// The non-empty lines of a decoded text (CR, LF or CR LF; a byte-order mark
// at the start of a line is dropped).
QStringList splitLines(const QString &text);

// Writes the list atomically (the old file stays whole if the write fails).
// The folder must exist.
bool write(const QString &file, const QStringList &paths);
QByteArray format(const QStringList &paths);

} // namespace PathList
