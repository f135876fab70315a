/*
 * Checks how clock speech texts become kana readings. numberReading reads one number with a
 * counter. readingOf reads whole texts, where NUMK tags carry a number and its counter.
 * synthesisForm rewrites a reading for the synthesizer. Each CounterCase is checked twice, once
 * through a NUMK tag built by numk and once through numberReading directly, so tag parsing and
 * number reading must give the same result. Whole-text cases check the clock's real texts and also
 * malformed input, which must still yield whatever can be spoken.
 */
#include "SpeechText.h"

#include <gtest/gtest.h>

#include <string>

using horalux::speech::numberReading;
using horalux::speech::readingOf;
using horalux::speech::synthesisForm;

namespace {

// Whole-text case. The name becomes the gtest parameter name, so it must be unique within a suite
// and use only letters, digits and underscores.
struct Case {
    const char *name;
    const char *input;
    const char *expected;
};

// gtest finds this overload by argument-dependent lookup, so failure messages show the case name
// instead of raw struct bytes.
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

// Builds the tag with unquoted values, as the clock sends it. For example, numk("9", "じ") gives
// "<NUMK VAL=9 COUNTER=じ>".
std::string numk(const char *value, const char *counter)
{
    return std::string("<NUMK VAL=") + value + " COUNTER=" + counter + ">";
}

// ---------------------------------------------------------------------------
// Number + counter → kana, the sound changes the clock's texts depend on.

struct CounterCase {
    const char *value;
    const char *counter;
    const char *expected;
};

// Prints value and counter so a failing parameter can be identified without decoding the kana
// bytes.
void PrintTo(const CounterCase &c, std::ostream *os) { *os << c.value << " " << c.counter; }

class CounterReading : public ::testing::TestWithParam<CounterCase> {};

TEST_P(CounterReading, ReadsNumberWithCounter)
{
    const CounterCase &c = GetParam();
    // The streamed value and counter label the first expectation. The second needs none, since
    // both must match the same expected reading.
    EXPECT_EQ(readingOf(numk(c.value, c.counter)), c.expected) << c.value << " " << c.counter;
    EXPECT_EQ(numberReading(c.value, c.counter), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Hours, CounterReading, ::testing::Values(
    CounterCase{"0", "じ", "れいじ"},
    CounterCase{"1", "じ", "いちじ"},
    CounterCase{"3", "じ", "さんじ"},
    CounterCase{"4", "じ", "よじ"},
    CounterCase{"6", "じ", "ろくじ"},
    CounterCase{"7", "じ", "しちじ"},
    CounterCase{"8", "じ", "はちじ"},
    CounterCase{"9", "じ", "くじ"},
    CounterCase{"10", "じ", "じゅうじ"},
    CounterCase{"14", "じ", "じゅうよじ"},
    CounterCase{"17", "じ", "じゅうしちじ"},
    CounterCase{"19", "じ", "じゅうくじ"},
    CounterCase{"20", "じ", "にじゅうじ"},
    CounterCase{"23", "じ", "にじゅうさんじ"}));

// Minutes take the handakuten and the small-tsu changes: 6 becomes ろっぷん and 10 becomes じゅっぷん. 4
// reads よん here but よ before じ. The last case shows the counter already written ぷん gives the same
// result as ふん.
INSTANTIATE_TEST_SUITE_P(Minutes, CounterReading, ::testing::Values(
    CounterCase{"1", "ふん", "いっぷん"},
    CounterCase{"2", "ふん", "にふん"},
    CounterCase{"3", "ふん", "さんぷん"},
    CounterCase{"4", "ふん", "よんぷん"},
    CounterCase{"5", "ふん", "ごふん"},
    CounterCase{"6", "ふん", "ろっぷん"},
    CounterCase{"7", "ふん", "ななふん"},
    CounterCase{"8", "ふん", "はっぷん"},
    CounterCase{"9", "ふん", "きゅうふん"},
    CounterCase{"10", "ふん", "じゅっぷん"},
    CounterCase{"11", "ふん", "じゅういっぷん"},
    CounterCase{"15", "ふん", "じゅうごふん"},
    CounterCase{"20", "ふん", "にじゅっぷん"},
    CounterCase{"30", "ふん", "さんじゅっぷん"},
    CounterCase{"44", "ふん", "よんじゅうよんぷん"},
    CounterCase{"59", "ふん", "ごじゅうきゅうふん"},
    CounterCase{"100", "ふん", "ひゃっぷん"},
    CounterCase{"1000", "ふん", "せんぷん"},
    CounterCase{"6", "ぷん", "ろっぷん"}));

// A count of hours follows the clock-hour readings (4 よ, 7 しち, 9 く), not the minute ones. 99 shows
// the rule applies only to the last digit: きゅうじゅう, then く.
INSTANTIATE_TEST_SUITE_P(HoursOfCount, CounterReading, ::testing::Values(
    CounterCase{"1", "じかん", "いちじかん"},
    CounterCase{"4", "じかん", "よじかん"},
    CounterCase{"7", "じかん", "しちじかん"},
    CounterCase{"9", "じかん", "くじかん"},
    CounterCase{"99", "じかん", "きゅうじゅうくじかん"}));

// The counter written with the long-vowel bar, びょー, is read back as びょう. The plain spelling びょう
// gives the same result.
INSTANTIATE_TEST_SUITE_P(Seconds, CounterReading, ::testing::Values(
    CounterCase{"1", "びょー", "いちびょう"},
    CounterCase{"4", "びょー", "よんびょう"},
    CounterCase{"7", "びょー", "ななびょう"},
    CounterCase{"9", "びょー", "きゅうびょう"},
    CounterCase{"10", "びょー", "じゅうびょう"},
    CounterCase{"15", "びょー", "じゅうごびょう"},
    CounterCase{"55", "びょう", "ごじゅうごびょう"}));

// Counters the clock does not send still get the usual sound changes.
INSTANTIATE_TEST_SUITE_P(OtherCounters, CounterReading, ::testing::Values(
    CounterCase{"1", "こ", "いっこ"},
    CounterCase{"6", "こ", "ろっこ"},
    CounterCase{"10", "かい", "じゅっかい"},
    CounterCase{"100", "かい", "ひゃっかい"},
    CounterCase{"8", "さい", "はっさい"},
    CounterCase{"6", "さい", "ろくさい"},
    CounterCase{"3", "にん", "さんにん"},
    CounterCase{"5", "", "ご"},
    CounterCase{"1", "時", "いちじ"},
    CounterCase{"9", "ジ", "くじ"}));

// The number itself, across units.
INSTANTIATE_TEST_SUITE_P(Numbers, CounterReading, ::testing::Values(
    CounterCase{"0", "", "ぜろ"},
    CounterCase{"007", "", "なな"},
    CounterCase{"300", "", "さんびゃく"},
    CounterCase{"600", "", "ろっぴゃく"},
    CounterCase{"800", "", "はっぴゃく"},
    CounterCase{"1000", "", "せん"},
    CounterCase{"3000", "", "さんぜん"},
    CounterCase{"8000", "", "はっせん"},
    CounterCase{"10000", "", "いちまん"},
    CounterCase{"10000000", "", "いっせんまん"},
    CounterCase{"360000", "", "さんじゅうろくまん"},
    CounterCase{"100000000", "", "いちおく"},
    CounterCase{"1000000000000", "", "いっちょう"},
    CounterCase{"-5", "ふん", "まいなすごふん"},
    CounterCase{"1.5", "ふん", "いってんごふん"}));

// ---------------------------------------------------------------------------
// Whole texts: the clock's texts exactly as it sends them, and text the
// library must survive (spoken as far as it can be).

class TextReading : public ::testing::TestWithParam<Case> {};

// Passes the raw text straight to readingOf, with no tag building.
TEST_P(TextReading, ReadsText)
{
    EXPECT_EQ(readingOf(GetParam().input), GetParam().expected);
}

// Both ";" and "," become "、", while "。" is kept. A pause at the very end is dropped, so "…ふん>;"
// ends in にふん with no mark after it.
INSTANTIATE_TEST_SUITE_P(ClockTexts, TextReading, ::testing::Values(
    Case{"time_with_minutes", "<NUMK VAL=9 COUNTER=じ>;<NUMK VAL=4 COUNTER=ふん>です。", "くじ、よんぷんです。"},
    Case{"full_hour", "<NUMK VAL=9 COUNTER=じ>です。", "くじです。"},
    Case{"elapsed_all_parts", "<NUMK VAL=1 COUNTER=じかん>;<NUMK VAL=2 COUNTER=ふん>;<NUMK VAL=5 COUNTER=びょー>",
         "いちじかん、にふん、ごびょう"},
    Case{"elapsed_seconds_only", "<NUMK VAL=15 COUNTER=びょー>", "じゅうごびょう"},
    Case{"trailing_pause_dropped", "<NUMK VAL=2 COUNTER=ふん>;", "にふん"},
    Case{"introduction", "カウントタイマーの,けいかじかんを,おしらせします。",
         "カウントタイマーの、けいかじかんを、おしらせします。"},
    Case{"introduction_again", "カウントタイマーの,けいかじかんを,おしらせしています。",
         "カウントタイマーの、けいかじかんを、おしらせしています。"}), 
    [](const auto &info) { return std::string(info.param.name); });

// Kana, Latin letters and digits survive, and Latin letters are set apart by spaces. Kanji, a
// leading long-vowel bar and a leading small kana are dropped. Runs of pauses collapse to one. Tag
// names and keys are matched case-insensitively, and an unclosed tag is read as plain text. NUM
// ignores its counter, and ALPHA keeps its value as written. A NUMK tag with a missing or
// non-numeric value is dropped entirely. From a counter only its kana are kept.
INSTANTIATE_TEST_SUITE_P(OddTexts, TextReading, ::testing::Values(
    Case{"plain_digits", "12じ", "じゅうにじ"},
    Case{"fullwidth_digits", "１２", "じゅうに"},
    Case{"halfwidth_katakana_with_marks", "ｶﾞｯｺｳ ﾊﾟﾝ", "ガッコウ パン"},
    Case{"kanji_left_out", "九時です", "です"},
    Case{"lone_long_vowel_bar_left_out", "ーあー", "あー"},
    Case{"lone_small_kana_left_out", "ぁいぃ", "いぃ"},
    Case{"pauses_collapse", "あ;;, ,い", "あ、い"},
    Case{"leading_pause_dropped", ";,あ", "あ"},
    Case{"latin_kept_apart", "abcあdef", "abc あ def"},
    Case{"symbols_become_gaps", "あ#$%い", "あ い"},
    Case{"unclosed_tag_read_as_text", "<NUMK VAL=9 COUNTER=じ", "NUMK VAL きゅう COUNTER じ"},
    Case{"quoted_value", "<NUMK VAL=\"12\" COUNTER=じ>", "じゅうにじ"},
    Case{"unknown_tag_skipped", "<FOO VAL=1>あ", "あ"},
    Case{"tag_without_value", "<NUMK COUNTER=じ>あ", "あ"},
    Case{"tag_value_not_a_number", "<NUMK VAL=x COUNTER=じ>あ", "あ"},
    Case{"counter_keeps_only_kana", "<NUMK VAL=3 COUNTER=こ#\x01\x7f漢ー>", "さんこー"},
    Case{"counter_without_kana", "<NUMK VAL=3 COUNTER=#$>", "さん"},
    Case{"lowercase_tag", "<numk val=4 counter=じ>", "よじ"},
    Case{"num_tag_ignores_counter", "<NUM VAL=4 COUNTER=じ>", "よん"},
    Case{"alpha_tag", "<ALPHA VAL=AB>です", "AB です"},
    Case{"invalid_utf8_skipped", "\xff\xfe" "あ\xc3\x28い\xe3\x81", "あ い"},
    Case{"overlong_slash_skipped", "あ\xc0\xafい", "あい"},
    Case{"only_punctuation", "。、;", ""},
    Case{"empty", "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

// 100000 digits exceed every unit up to ちょう, so the reading falls back to one word per digit.
TEST(TextReading, VeryLongInputIsCutNotRefused)
{
    std::string digits(100000, '9');
    const std::string r = readingOf(digits);
    EXPECT_FALSE(r.empty());
    // Beyond the units the digits are read one by one, and only the first 16 KiB count.
    EXPECT_EQ(r.size(), horalux::speech::kMaxTextBytes * std::string("きゅう").size());
}

// An o-row kana followed by う becomes the kana plus ー, in hiragana (ごびょう) and katakana (キョウ)
// alike. This reverses the びょー-to-びょう change seen in the readings above. A text with no such pair
// comes back unchanged.
TEST(SynthesisForm, WritesLongOAsBar)
{
    EXPECT_EQ(synthesisForm("じゅうごびょう"), "じゅうごびょー");
    EXPECT_EQ(synthesisForm("キョウ"), "キョー");
    EXPECT_EQ(synthesisForm("くじ、よんぷんです。"), "くじ、よんぷんです。");
}

} // namespace
