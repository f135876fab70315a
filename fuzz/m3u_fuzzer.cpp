// M3U and M3U8 lists from other players over hostile bytes: every entry is a
// path under the list's folder or an absolute one, whatever the lines hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "options/M3uFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const bool utf8Only : {false, true})
        for (const QString &entry : M3uFile::parse(bytes, QStringLiteral("/m"), utf8Only))
            if (!entry.startsWith(QLatin1Char('/')))
                std::abort();
    return 0;
}
