// The values are asked for by ID3v2.3 frame identifiers; these give the names the other formats use.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace tagomat {

// The ID3v2.2 identifier; one not in the table is used unchanged.
std::string_view id3v22Identifier(std::string_view requested);
// The RIFF INFO chunk id; empty when the format has no such value.
std::string_view riffIdentifier(std::string_view requested);
// The ASF (WMA) attribute name; empty when the format has no such value.
std::string_view asfAttribute(std::string_view requested);

// A frame or chunk id: capitals, the last one a capital or a digit. Ends the walk at the padding.
bool isValidIdentifier(std::span<const std::uint8_t> id);

} // namespace tagomat
