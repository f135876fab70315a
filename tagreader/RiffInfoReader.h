// The LIST INFO chunk of a RIFF WAVE file, after its data chunk.
#pragma once

#include <string>
#include <string_view>

namespace tagomat {

class TagFile;

// The file starts with "RIFF"; head holds its first bytes (up to 64).
std::string readRiffInfo(TagFile &file, std::string_view requested);

} // namespace tagomat
