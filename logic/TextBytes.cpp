/*
 * Counts a text's width in bytes character by character through charBytes, then cuts or shortens
 * the text to a byte budget without splitting a character.
 */
#include "TextBytes.h"

#include <QList>

namespace TextBytes {

int charBytes(char32_t ch)
{
    // For example, "Aあ" counts 1 + 2 = 3 bytes.
    if (ch < 0x80 || (ch >= 0xFF61 && ch <= 0xFF9F))
        return 1;
    return 2;
}

int length(const QString &text)
{
    int n = 0;
    for (char32_t ch : text.toUcs4())
        n += charBytes(ch);
    return n;
}

QString left(const QString &text, int n)
{
    QString out;
    int used = 0;
    for (char32_t ch : text.toUcs4()) {
        const int b = charBytes(ch);
        // left("Aあ", 2) stops before "あ" and returns "A".
        if (used + b > n)
            break;
        used += b;
        out += QString::fromUcs4(&ch, 1);
    }
    return out;
}

QString shorten(const QString &text, int n)
{
    if (length(text) <= n)
        return text;
    return left(text, n) + QStringLiteral("...");
}

} // namespace TextBytes
