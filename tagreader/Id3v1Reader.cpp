#include "Id3v1Reader.h"

#include "TagFile.h"
#include "TextDecoding.h"

namespace tagomat {

std::string readId3v1(TagFile &file, std::string_view requested)
{
    constexpr std::size_t kBlockSize = 128;
    if (file.size() < kBlockSize)
        return {};
    const Bytes block = file.view(file.size() - kBlockSize, kBlockSize);
    if (block.size() != kBlockSize || block[0] != 'T' || block[1] != 'A' || block[2] != 'G')
        return {};
    // Fields keep their trailing spaces; they end at their first zero byte.
    if (requested == "TIT2")
        return decodeAnsi(block.subspan(3, 30));
    if (requested == "TPE1")
        return decodeAnsi(block.subspan(33, 30));
    if (requested == "TALB")
        return decodeAnsi(block.subspan(63, 30));
    if (requested == "TYER")
        return decodeAnsi(block.subspan(93, 4));
    if (requested == "COMM")
        return decodeAnsi(block.subspan(97, 30));
    if (requested == "TRCK") {
        // ID3v1.1 keeps the track in byte 126 only behind a zero byte 125; in ID3v1.0 that byte is
        // the comment's last character, and 0 means no track.
        if (block[125] != 0 || block[126] == 0)
            return {};
        return std::to_string(block[126]);
    }
    if (requested == "TCON")
        return std::to_string(block[127]);
    return {};
}

} // namespace tagomat
