#pragma once

#include <QString>

// Byte counts of texts as the clock's Japanese code page (CP932) counts them:
// 1 for ASCII and half-width katakana, 2 for every other character.
namespace TextBytes {

int charBytes(char32_t ch);
int length(const QString &text);
// The longest head of the text that fits into n bytes; never splits a character.
QString left(const QString &text, int n);
// Shortening for the bottom panel and the title strip: longer than n bytes →
// the first n bytes (n − 1 when that would split a character) and "...".
QString shorten(const QString &text, int n);

} // namespace TextBytes
