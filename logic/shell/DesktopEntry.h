#pragma once

#include <QByteArray>
#include <QString>

// Desktop Entry files as links: writing one for a target and reading the
// target back (the Exec= program, or the file URL of a Type=Link entry).
namespace DesktopEntry {

// Link files are small; anything larger is not one of them.
constexpr qint64 MaxFileBytes = 1024 * 1024;

// The text of a link; a folder target is a Type=Link entry with a file URL,
// any other target the program of a Type=Application entry. Empty (refused)
// when the target cannot be written so that it reads back unchanged: an
// empty target, one with U+0000 or an unpaired surrogate, a folder that is
// not an absolute path (file URLs hold absolute paths only), or a program
// with a control character other than tab, newline and carriage return
// (Exec= is a string value, which has no escape for them). Unwritable
// characters in the shown name or comment become U+FFFD.
QByteArray make(const QString &target, const QString &name, const QString &description, bool targetIsFolder);

// The target of a desktop entry; ok tells whether the bytes held a
// [Desktop Entry] group at all.
QString linkTarget(const QByteArray &bytes, bool *ok = nullptr);

// One Exec= argument, quoted and escaped by the Desktop Entry rules (before
// the string escaping of the value itself).
QString quoteExecArgument(const QString &arg);

} // namespace DesktopEntry
