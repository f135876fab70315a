// Playlists, histories and the unplayable-file list (path-list files) over
// hostile bytes: the paths read come back unchanged after writing them out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "PathList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList paths = PathList::parse(bytes);
    for (const QString &path : paths)
        if (path.isEmpty() || path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r')))
            std::abort();
    if (PathList::parse(PathList::format(paths)) != paths)
        std::abort();
    return 0;
}
