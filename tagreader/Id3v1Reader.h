// The 128-byte ID3v1 block at the end of a file.
#pragma once

#include <string>
#include <string_view>

namespace tagomat {

class TagFile;

std::string readId3v1(TagFile &file, std::string_view requested);

} // namespace tagomat
