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

    // The first "LIST" after the data chunk must be the INFO list; a list of another kind ends the
    // search. The rest of the file is scanned in blocks rather than read whole: a streamed WAVE
    // with a data size of 0 would otherwise pull all of its audio into memory.
    constexpr std::size_t kScanBlock = 64 * 1024;
    constexpr std::size_t kListHeader = 12; // "LIST", size, list type
    std::uint64_t listAt = 0;
    bool listFound = false;
    for (std::uint64_t pos = restAt; !listFound && pos + kListHeader <= riffEnd;) {
        const Bytes window = file.view(pos, static_cast<std::size_t>(std::min<std::uint64_t>(kScanBlock, riffEnd - pos)));
        if (window.size() < kListHeader)
            return {};
        for (std::size_t i = 0; i + kListHeader <= window.size(); ++i) {
            if (hasId(window, i, "LIST")) {
                listAt = pos + i;
                listFound = true;
                break;
            }
        }
        // The next block overlaps this one by the header's length less one, so no "LIST" is missed.
        pos += window.size() - (kListHeader - 1);
    }
    if (!listFound)
        return {};
    const Bytes listHeader = file.view(listAt, kListHeader);
    if (listHeader.size() < kListHeader || !hasId(listHeader, 8, "INFO"))
        return {};
    const std::uint64_t listEnd = std::min(listAt + 8 + littleEndian32(listHeader.subspan(4, 4)), riffEnd);
    std::vector<std::uint8_t> list;
    if (!file.read(listAt, static_cast<std::size_t>(listEnd - listAt), list))
        return {};
    const Bytes buffer(list);

    std::uint64_t at = kListHeader;
    while (at + 8 <= buffer.size()) {
        const Bytes header = buffer.subspan(static_cast<std::size_t>(at), 8);
        if (!isValidIdentifier(header.first(4)))
            return {};
        const std::uint64_t size = littleEndian32(header.subspan(4, 4));
        if (std::equal(chunkId.begin(), chunkId.end(), header.begin())) {
            // A sub-chunk running past its list (or the file) is damaged.
            if (at + 8 + size > buffer.size())
                return {};
            return decodeAnsi(buffer.subspan(static_cast<std::size_t>(at + 8), static_cast<std::size_t>(size)));
        }
        at += 8 + size;
        // Odd-sized sub-chunks are followed by a pad byte.
        if (at < buffer.size() && buffer[static_cast<std::size_t>(at)] == 0)
            ++at;
    }
    return {};
}

} // namespace tagomat
