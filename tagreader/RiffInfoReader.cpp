#include "RiffInfoReader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Identifiers.h"
#include "TagFile.h"
#include "TextDecoding.h"

namespace tagomat {
namespace {

std::uint64_t littleEndian32(Bytes b)
{
    return std::uint64_t{b[0]} | (std::uint64_t{b[1]} << 8) | (std::uint64_t{b[2]} << 16) |
           (std::uint64_t{b[3]} << 24);
}

bool hasId(Bytes b, std::size_t at, const char *id)
{
    return at + 4 <= b.size() && std::memcmp(b.data() + at, id, 4) == 0;
}

} // namespace

std::string readRiffInfo(TagFile &file, std::string_view requested)
{
    const std::string_view chunkId = riffIdentifier(requested);
    if (chunkId.empty())
        return {};

    // The data chunk is looked for among the first 64 bytes. Its size field may lie just past
    // them (a WAVE_FORMAT_EXTENSIBLE header puts "data" at 60), so 68 bytes are read.
    std::vector<std::uint8_t> head;
    const Bytes headView = file.view(0, 68);
    head.assign(headView.begin(), headView.end());
    if (head.size() < 8)
        return {};
    // Computed in 64 bits: a RIFF size near 4 GiB plus the 8-byte header must not wrap around.
    const std::uint64_t riffEnd = std::min(littleEndian32(Bytes(head).subspan(4, 4)) + 8, file.size());

    const std::size_t searchEnd = std::min<std::size_t>(head.size(), 64);
    std::size_t dataAt = 0;
    bool found = false;
    for (std::size_t i = 0; i + 4 <= searchEnd; ++i) {
        if (hasId(head, i, "data")) {
            dataAt = i;
            found = true;
            break;
        }
    }
    if (!found || dataAt + 8 > head.size())
        return {};
    const std::uint64_t dataSize = littleEndian32(Bytes(head).subspan(dataAt + 4, 4));
    std::uint64_t restAt = dataAt + 8 + dataSize;
    restAt += restAt & 1; // chunks start on even offsets
    if (restAt >= riffEnd)
        return {};

    std::vector<std::uint8_t> rest;
    if (!file.read(restAt, static_cast<std::size_t>(riffEnd - restAt), rest))
        return {};
    const Bytes buffer(rest);

    // The first "LIST" found must be the INFO list; a list of another kind ends the search.
    std::size_t listAt = 0;
    for (;; ++listAt) {
        if (listAt + 12 > buffer.size())
            return {};
        if (hasId(buffer, listAt, "LIST"))
            break;
    }
    if (!hasId(buffer, listAt + 8, "INFO"))
        return {};
    const std::uint64_t listEnd = std::min<std::uint64_t>(listAt + 8 + littleEndian32(buffer.subspan(listAt + 4, 4)),
                                                          buffer.size());

    std::uint64_t at = listAt + 12;
    while (at + 8 <= listEnd) {
        const Bytes header = buffer.subspan(static_cast<std::size_t>(at), 8);
        if (!isValidIdentifier(header.first(4)))
            return {};
        const std::uint64_t size = littleEndian32(header.subspan(4, 4));
        if (std::equal(chunkId.begin(), chunkId.end(), header.begin())) {
            // A sub-chunk running past its list (or the file) is damaged.
            if (at + 8 + size > listEnd)
                return {};
            return decodeAnsi(buffer.subspan(static_cast<std::size_t>(at + 8), static_cast<std::size_t>(size)));
        }
        at += 8 + size;
        // Odd-sized sub-chunks are followed by a pad byte.
        if (at < listEnd && buffer[static_cast<std::size_t>(at)] == 0)
            ++at;
    }
    return {};
}

} // namespace tagomat
