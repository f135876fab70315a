#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <sys/types.h>

namespace horalux::platform {

// Writes a whole file so that a crash or a full disk at any moment leaves
// either the old file or the new one: a temporary file in the same folder,
// fsync, rename over the target, fsync of the folder. The folder must exist.
// On failure the target is untouched and no temporary file is left behind.
//
// beforeRename is a test hook: it runs after the data is on disk and before
// the rename; returning false abandons the save as if the process had died there.
bool writeFileAtomically(const QString &path, const QByteArray &data, mode_t mode,
                         const std::function<bool()> &beforeRename = {});

} // namespace horalux::platform
