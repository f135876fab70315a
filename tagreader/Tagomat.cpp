#include "Tagomat.h"

#include <cstring>
#include <string>
#include <string_view>

#include "AsfReader.h"
#include "Id3v1Reader.h"
#include "Id3v2Reader.h"
#include "RiffInfoReader.h"
#include "TagFile.h"
#include "TextDecoding.h"

namespace tagomat {
namespace {

bool startsWith(Bytes bytes, const char *magic)
{
    const std::size_t length = std::strlen(magic);
    return bytes.size() >= length && std::memcmp(bytes.data(), magic, length) == 0;
}

std::string readTag(const char16_t *path, std::string_view identifier, std::string_view extension)
{
    const bool wma = extension == ".wma";
    if (!wma && extension != ".mp3" && extension != ".wav")
        return {};
    const std::optional<std::string> localPath = utf16PathToUtf8(path);
    if (!localPath)
        return {};
    TagFile file;
    if (!file.open(*localPath))
        return {};

    if (wma) {
        std::string value = readAsfAttribute(file, identifier);
        if (!value.empty())
            return value;
        // Not an ASF file, or no such attribute: examined like any other file.
    }

    std::string value;
    const Bytes head = file.view(0, 64);
    if (startsWith(head, "RIFF"))
        value = readRiffInfo(file, identifier);
    else if (startsWith(head, "ID3"))
        value = readId3v2(file, identifier);
    if (!value.empty())
        return value;
    return readId3v1(file, identifier);
}

} // namespace
} // namespace tagomat

extern "C" const char *_Tagomat(const char16_t *path, const char *identifier, const char *extension)
{
    // Freed when the library is unloaded; replaced by every call.
    static std::string result;
    try {
        result.clear();
        if (path && identifier && extension)
            result = tagomat::readTag(path, identifier, extension);
    } catch (...) {
        // Out of memory and the like: no value, never an exception into the caller.
        result.clear();
    }
    return result.c_str();
}
