#include "platform/TextDecode.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <memory>
#include <vector>

namespace horalux::platform {

bool isValidUtf8(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype len = bytes.size();
    qsizetype i = 0;
    while (i < len) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        uint32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + 1 + extra > len) // sequence cut off by the end of the text
            return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char t = p[i + k];
            if ((t & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += extra + 1;
    }
    return true;
}

namespace {

// ICU's own substitute for this code page is U+001A, an invisible control
// character; a visible replacement character says that a byte was lost.
void replacementCharacter(const void *, UConverterToUnicodeArgs *args, const char *, int32_t, UConverterCallbackReason reason,
                          UErrorCode *err)
{
    if (reason > UCNV_IRREGULAR)
        return; // reset, close, clone: nothing to write
    const UChar fffd = 0xFFFD;
    *err = U_ZERO_ERROR;
    ucnv_cbToUWriteUChars(args, &fffd, 1, 0, err);
}

} // namespace

QString decodeCp932(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, decltype(&ucnv_close)> conv(ucnv_open("windows-31j", &status), &ucnv_close);
    if (U_FAILURE(status))
        return QString::fromLatin1(bytes); // no converter: keep every byte visible
    ucnv_setToUCallBack(conv.get(), replacementCharacter, nullptr, nullptr, nullptr, &status);
    // One UTF-16 unit per byte at most for this code page, plus room for substitutes.
    std::vector<UChar> out(size_t(bytes.size()) * 2 + 2);
    status = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(conv.get(), out.data(), int32_t(out.size()), bytes.constData(), int32_t(bytes.size()), &status);
    if (U_FAILURE(status))
        return QString::fromLatin1(bytes);
    return QString(reinterpret_cast<const QChar *>(out.data()), n);
}

QString decodeUtf8OrCp932(const QByteArray &bytes)
{
    QByteArray b = bytes;
    if (b.startsWith("\xEF\xBB\xBF"))
        b.remove(0, 3);
    if (isValidUtf8(b))
        return QString::fromUtf8(b);
    return decodeCp932(b);
}

} // namespace horalux::platform
