#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Reading M3U and M3U8 playlists written by other players. Lines are ended
// by CR, LF or CR LF; "#EXTM3U", "#EXTINF:…" and every other line that
// starts with '#' are comments; blank lines carry nothing. Text is UTF-8
// when the file starts with a byte-order mark or is named ".m3u8", else
// UTF-8 when the bytes are valid UTF-8 and CP932 when not (lists brought
// over from Windows). The clock writes its own export as a plain path list.
namespace M3uFile {

// ".m3u" or ".m3u8", in any letter case.
bool isM3u(const QString &path);

// The entries as paths, in the file's order: a relative entry is taken
// against folder, an absolute one as it stands, a "file://" address as its
// local path. Whether the files exist is left to the caller.
QStringList parse(const QByteArray &bytes, const QString &folder, bool utf8Only);

// The entries of the file, relative ones resolved against its own folder;
// empty when it is missing, unreadable or larger than a path list may be.
QStringList read(const QString &file);

} // namespace M3uFile
