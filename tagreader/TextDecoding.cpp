#include "TextDecoding.h"

#include <algorithm>
#include <dlfcn.h>
#include <memory>

#include <unicode/ucnv.h>

namespace tagomat {
namespace {

void appendUtf8(std::string &out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

constexpr char32_t kReplacement = 0xFFFD;

Bytes untilZero(Bytes bytes)
{
    auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
    return bytes.first(static_cast<std::size_t>(end - bytes.begin()));
}

bool isLeadByte(std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool isTrailByte(std::uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }
bool isHalfWidthKana(std::uint8_t b) { return b >= 0xA1 && b <= 0xDF; }

// Latin-1 text with accents is very often well-formed CP932 too ("Amélie" holds E9 6C, a kanji;
// "Björk" holds F6 72, a user-defined character). So the bytes count as Japanese only when they are
// well-formed, use no user-defined characters (lead bytes F0-F9, which no tagger writes), and show
// a mark of real Japanese text that accented Latin-1 does not make: a double-byte character led by
// 0x81-0x9F (kana, common kanji, full-width signs), a double-byte character whose second byte has
// its top bit set, or two half-width katakana in a row.
bool looksLikeCp932(Bytes bytes)
{
    bool marked = false;
    bool previousWasKana = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint8_t b = bytes[i];
        if (b < 0x80) {
            previousWasKana = false;
            continue;
        }
        if (isHalfWidthKana(b)) {
            if (previousWasKana)
                marked = true;
            previousWasKana = true;
            continue;
        }
        previousWasKana = false;
        if (!isLeadByte(b) || (b >= 0xF0 && b <= 0xF9))
            return false;
        if (i + 1 >= bytes.size() || !isTrailByte(bytes[i + 1]))
            return false;
        if (b <= 0x9F || bytes[i + 1] >= 0x80)
            marked = true;
        ++i;
    }
    return marked;
}

// ICU keeps the tables it loads in caches of its own for the whole process. A host that links no
// ICU itself and loads us for each file (as the clock's music does) would unload ICU with us and
// lose those caches each time, so once we have used ICU it stays.
void keepIcuLoaded()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&ucnv_open), &info) && info.dli_fname)
        dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE); // the handle is kept on purpose
}

// The converter is opened once per loaded library and closed when the library is unloaded.
struct Cp932Converter {
    UConverter *converter = nullptr;
    Cp932Converter()
    {
        keepIcuLoaded();
        UErrorCode status = U_ZERO_ERROR;
        // ICU's name for the Windows code page 932 table (windows-932, windows-31j, ms932 alias it).
        converter = ucnv_open("ibm-943_P15A-2003", &status);
        if (U_FAILURE(status)) {
            converter = nullptr;
            return;
        }
        // Any unmapped or illegal sequence stops the conversion; the caller then reads Latin-1.
        ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    }
    ~Cp932Converter()
    {
        if (converter)
            ucnv_close(converter);
    }
    Cp932Converter(const Cp932Converter &) = delete;
    Cp932Converter &operator=(const Cp932Converter &) = delete;
};

std::optional<std::string> cp932ToUtf8(Bytes bytes)
{
    static Cp932Converter cp932;
    if (!cp932.converter)
        return std::nullopt;
    ucnv_reset(cp932.converter);
    std::u16string units(bytes.size() + 1, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t count = ucnv_toUChars(cp932.converter, reinterpret_cast<UChar *>(units.data()),
                                        static_cast<int32_t>(units.size()),
                                        reinterpret_cast<const char *>(bytes.data()),
                                        static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status) || count < 0)
        return std::nullopt;
    std::string out;
    out.reserve(static_cast<std::size_t>(count) * 3);
    for (int32_t i = 0; i < count; ++i) {
        const char16_t u = units[static_cast<std::size_t>(i)];
        // Private-use results come from vendor extensions that tags do not use: not Japanese text.
        if (u >= 0xE000 && u <= 0xF8FF)
            return std::nullopt;
        appendUtf8(out, u); // the table maps into the BMP only
    }
    return out;
}

std::string latin1ToUtf8(Bytes bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes)
        appendUtf8(out, b);
    return out;
}

} // namespace

std::string decodeAnsi(Bytes bytes)
{
    bytes = untilZero(bytes);
    if (std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b < 0x80; }))
        return std::string(bytes.begin(), bytes.end());
    if (looksLikeCp932(bytes)) {
        if (auto text = cp932ToUtf8(bytes))
            return *text;
    }
    return latin1ToUtf8(bytes);
}

std::string decodeUtf16(Bytes bytes, bool bigEndian)
{
    std::size_t pos = 0;
    if (bytes.size() >= 2) {
        if (bytes[0] == 0xFF && bytes[1] == 0xFE) {
            bigEndian = false;
            pos = 2;
        } else if (bytes[0] == 0xFE && bytes[1] == 0xFF) {
            bigEndian = true;
            pos = 2;
        }
    }
    auto unitAt = [&](std::size_t at) -> char16_t {
        return bigEndian ? static_cast<char16_t>((bytes[at] << 8) | bytes[at + 1])
                         : static_cast<char16_t>(bytes[at] | (bytes[at + 1] << 8));
    };
    std::string out;
    out.reserve(bytes.size());
    // An odd last byte is not a unit: dropped.
    while (pos + 2 <= bytes.size()) {
        const char16_t u = unitAt(pos);
        pos += 2;
        if (u == 0)
            break;
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (pos + 2 <= bytes.size()) {
                const char16_t low = unitAt(pos);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    pos += 2;
                    appendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(low) - 0xDC00));
                    continue;
                }
            }
            appendUtf8(out, kReplacement);
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            appendUtf8(out, kReplacement);
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}

std::string decodeUtf8(Bytes bytes)
{
    bytes = untilZero(bytes);
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::uint8_t b = bytes[i];
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        std::size_t length = 0;
        char32_t cp = 0;
        char32_t minimum = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2; cp = b & 0x1F; minimum = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3; cp = b & 0x0F; minimum = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4; cp = b & 0x07; minimum = 0x10000;
        }
        std::size_t k = 1;
        if (length) {
            for (; k < length && i + k < bytes.size() && (bytes[i + k] & 0xC0) == 0x80; ++k)
                cp = (cp << 6) | (bytes[i + k] & 0x3F);
        }
        if (length && k == length && cp >= minimum && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF)) {
            out.append(reinterpret_cast<const char *>(bytes.data() + i), length);
            i += length;
        } else {
            // One replacement per malformed start byte; its continuation bytes are skipped with it.
            appendUtf8(out, kReplacement);
            i += std::max<std::size_t>(1, length ? k : 1);
        }
    }
    return out;
}

std::string decodeId3Text(std::uint8_t encoding, Bytes bytes)
{
    switch (encoding) {
    case 1:
        return decodeUtf16(bytes, false);
    case 2:
        return decodeUtf16(bytes, true);
    case 3:
        return decodeUtf8(bytes);
    default:
        return decodeAnsi(bytes);
    }
}

std::optional<std::string> utf16PathToUtf8(const char16_t *path)
{
    if (!path)
        return std::nullopt;
    std::string out;
    for (const char16_t *p = path; *p; ++p) {
        char32_t cp = *p;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (p[1] < 0xDC00 || p[1] > 0xDFFF)
                return std::nullopt;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (char32_t(p[1]) - 0xDC00);
            ++p;
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return std::nullopt;
        }
        appendUtf8(out, cp);
    }
    return out;
}

} // namespace tagomat
