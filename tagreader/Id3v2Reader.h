// ID3v2.2, 2.3 and 2.4 tags at the start of a file.
#pragma once

#include <string>
#include <string_view>

namespace tagomat {

class TagFile;

// The value of the frame asked for by its ID3v2.3 identifier, as UTF-8; empty when the tag has none
// or is damaged. The file starts with "ID3".
std::string readId3v2(TagFile &file, std::string_view requested);

} // namespace tagomat
