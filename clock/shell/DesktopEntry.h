#pragma once

#include <QByteArray>
#include <QString>

// Desktop Entry files as links: writing one for a target and reading the
// target back (the Exec= program, or the file URL of a Type=Link entry).
namespace DesktopEntry {

// Link files are small; anything larger is not one of them.
constexpr qint64 MaxFileBytes = 1024 * 1024;

// The text of a link; a folder target is a Type=Link entry.
QByteArray make(const QString &target, const QString &name, const QString &description, bool targetIsFolder);

// The target of a desktop entry; ok tells whether the bytes held a
// [Desktop Entry] group at all.
QString linkTarget(const QByteArray &bytes, bool *ok = nullptr);

// One Exec= argument, quoted and escaped by the Desktop Entry rules (before
// the string escaping of the value itself).
QString quoteExecArgument(const QString &arg);

} // namespace DesktopEntry
