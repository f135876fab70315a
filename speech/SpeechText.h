// Turns the clock's texts into the kana that espeak-ng's Japanese voice reads.
// No Qt here: this is part of the speech library.
#pragma once

#include <string>
#include <string_view>

namespace horalux::speech {

// The reading of a text in kana: "<NUMK VAL=n COUNTER=c>" becomes the number
// with its counter and sound changes, ";" and "," a short pause ("、"), kana
// pass through, digits are read as numbers, Latin letters stay for the
// synthesizer, and whatever it cannot pronounce (kanji, symbols, invalid
// UTF-8) is left out.
std::string readingOf(std::string_view utf8Text);

// The number given as a tag value (decimal, optional sign and fraction) read
// with a counter; empty when value is not a number.
std::string numberReading(std::string_view value, std::string_view counter);

// The spelling of a reading that espeak-ng pronounces best (it reads "ょう" as
// two vowels but "ょー" as the long o that is meant).
std::string synthesisForm(std::string_view reading);

// Longest input taken from one text; the rest is not spoken.
inline constexpr std::size_t kMaxTextBytes = 16 * 1024;

} // namespace horalux::speech
