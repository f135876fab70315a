/*
 * Loads the tag library from a path fixed at build time, resolves its one export and calls it with
 * the path converted from UTF-8 to UTF-16. TagomatLibrary keeps one loaded copy across many calls
 * and unloads it when destroyed, while readTag loads, reads and unloads for a single value. read
 * copies the returned text into a std::string at once, so nothing holds the library's buffer past
 * the call.
 */
#include "TagomatLoader.h"

#include <dlfcn.h>
#include <stdexcept>

namespace tagtest {

std::string libraryPath() { return TAGOMAT_LIBRARY_PATH; }

// Decodes each UTF-8 sequence by its lead byte into a code point and writes code points above
// 0xFFFF as a surrogate pair: U+1F3B5 becomes 0xF3B5 after the subtraction, giving 0xD800 + 0x3C =
// 0xD83C and 0xDC00 + 0x3B5 = 0xDFB5.
std::u16string toUtf16(const std::string &utf8)
{
    std::u16string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        char32_t cp = 0;
        std::size_t length = 1;
        if (b < 0x80) {
            cp = b;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            length = 2;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            length = 3;
        } else {
            cp = b & 0x07;
            length = 4;
        }
        // A lead byte that promises more bytes than remain throws instead of reading past the end
        // of the string.
        if (i + length > utf8.size())
            throw std::invalid_argument("truncated UTF-8 in a test path");
        for (std::size_t k = 1; k < length; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += length;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

TagomatLibrary::TagomatLibrary()
{
    // RTLD_NOW resolves every symbol while loading, so a library with unresolvable references
    // fails here and leaves handle_ and function_ null, which loaded() reports and call turns into
    // an exception.
    handle_ = dlopen(libraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_)
        function_ = reinterpret_cast<Function>(dlsym(handle_, "_Tagomat"));
}

TagomatLibrary::~TagomatLibrary()
{
    if (handle_)
        dlclose(handle_);
}

const char *TagomatLibrary::call(const char16_t *path, const char *identifier, const char *extension) const
{
    if (!function_)
        throw std::runtime_error("libTagomat.so did not load: " + libraryPath());
    return function_(path, identifier, extension);
}

std::string TagomatLibrary::read(const std::string &path, const std::string &identifier,
                                 const std::string &extension) const
{
    const std::u16string widePath = toUtf16(path);
    const char *text = call(widePath.c_str(), identifier.c_str(), extension.c_str());
    if (!text)
        throw std::runtime_error("_Tagomat returned null");
    return text;
}

std::string readTag(const std::string &path, const std::string &identifier, const std::string &extension)
{
    TagomatLibrary library;
    return library.read(path, identifier, extension);
}

} // namespace tagtest
