#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <sys/types.h>

namespace horalux::platform {

// Writes a whole file so that a crash or a full disk at any moment leaves
// either the old file or the new one: a temporary file ".<name>.XXXXXX" in
// the same folder, fsync, rename over the target, fsync of the folder. The
// folder must exist. On failure the target is untouched and no temporary file
// is left behind. A process killed mid-save does leave its temporary file;
// the next save of the same file removes it (one still being written by a
// live save is locked and stays).
//
// beforeRename is a test hook: it runs after the data is on disk and before
// the rename; returning false abandons the save as if the process had died there.
bool writeFileAtomically(const QString &path, const QByteArray &data, mode_t mode,
                         const std::function<bool()> &beforeRename = {});

} // namespace horalux::platform
