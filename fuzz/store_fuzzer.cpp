// The settings store file over hostile bytes: whatever parses must come back
// unchanged after one round of writing and reading again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/RegFileStore.h"
#include "platform/TextDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString root = QStringLiteral("HKEY_CURRENT_USER");

    if (const auto tree = horalux::platform::RegTree::parse(bytes, root)) {
        const QByteArray once = tree->serialize(root);
        const auto again = horalux::platform::RegTree::parse(once, root);
        if (!again || again->serialize(root) != once)
            std::abort();
    }
    (void)horalux::platform::decodeUtf8OrCp932(bytes);
    return 0;
}
