/*
 * Maps the ID3v2.3 identifiers that callers ask for to the names used by ID3v2.2, RIFF INFO and
 * ASF, through one constant table that is searched in order. Each result is a view into that
 * table, so it stays valid after the call. An identifier missing from the table is passed through
 * unchanged for ID3v2.2 but gives an empty view for RIFF and ASF, which the readers treat as "no
 * such value". A separate check tells real frame or chunk ids from padding.
 */
#include "Identifiers.h"

#include <array>

namespace tagomat {
namespace {

// An empty name in a column means that format has no counterpart.
struct Translation {
    std::string_view requested;
    std::string_view id3v22;
    std::string_view riff;
    std::string_view asf;
};

// ID3v2.2 calls unsynchronised lyrics "ULT" ("SLT" holds the time-stamped ones, laid out otherwise).
constexpr std::array<Translation, 13> kTable{{
    {"TIT2", "TT2", "INAM", "Title"},
    {"TPE1", "TP1", "IART", "Author"},
    {"TALB", "TAL", "IPRD", "WM/AlbumTitle"},
    {"TRCK", "TRK", "", "WM/Track"},
    {"TYER", "TYE", "ICRD", "WM/Year"},
    {"COMM", "COM", "ICMT", "Description"},
    {"TCON", "TCO", "IGNR", "WM/Genre"},
    {"TCOM", "TCM", "", ""},
    {"TEXT", "TXT", "", ""},
    {"TPUB", "TPB", "ISRC", ""},
    {"TPOS", "TPA", "", ""},
    {"APIC", "PIC", "", "WM/Picture"},
    {"USLT", "ULT", "ILYC", ""},
}};

const Translation *find(std::string_view requested)
{
    for (const Translation &t : kTable) {
        if (t.requested == requested)
            return &t;
    }
    return nullptr;
}

} // namespace

std::string_view id3v22Identifier(std::string_view requested)
{
    const Translation *t = find(requested);
    return t ? t->id3v22 : requested;
}

std::string_view riffIdentifier(std::string_view requested)
{
    const Translation *t = find(requested);
    return t ? t->riff : std::string_view{};
}

std::string_view asfAttribute(std::string_view requested)
{
    const Translation *t = find(requested);
    return t ? t->asf : std::string_view{};
}

bool isValidIdentifier(std::span<const std::uint8_t> id)
{
    if (id.empty())
        return false;
    // Every byte but the last must be a capital. For example, "TPE1" passes, while zero padding
    // fails at its first byte.
    for (std::size_t i = 0; i + 1 < id.size(); ++i) {
        if (id[i] < 'A' || id[i] > 'Z')
            return false;
    }
    const std::uint8_t last = id.back();
    return (last >= 'A' && last <= 'Z') || (last >= '0' && last <= '9');
}

} // namespace tagomat
