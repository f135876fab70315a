/*
 * Turns UTF-8 display text into a kana reading for the speech engine. readingOf decodes the text
 * to code points, and one Reader pass then folds full-width ASCII and expands <NUMK>, <NUM> and
 * <ALPHA> tags and bare digit runs into hiragana number words. The same pass keeps kana and ASCII
 * letters, maps punctuation to 、, 。, ? or !, and turns every other character into a single space.
 * A number is read into a Reading whose last element stays separate, so withCounter can apply a
 * counter's sound changes to that element alone. synthesisForm is a separate later pass over a
 * finished reading.
 */
#include "SpeechText.h"

#include <array>
#include <cstdint>

namespace horalux::speech {
namespace {

using Text = std::u32string;

// --- UTF-8 ----------------------------------------------------------------

// Invalid, overlong and surrogate sequences are skipped byte by byte: a text
// that is not clean UTF-8 is still spoken as far as it can be.
Text decodeUtf8(std::string_view in)
{
    // Reserving one code point per byte is an upper bound, since every code point takes at least
    // one byte.
    Text out;
    out.reserve(in.size());
    std::size_t i = 0;
    const std::size_t n = in.size();
    while (i < n) {
        const auto b0 = static_cast<unsigned char>(in[i]);
        if (b0 < 0x80) {
            out.push_back(b0);
            ++i;
            continue;
        }
        int len = 0;
        char32_t cp = 0;
        char32_t min = 0;
        // The lead byte fixes the sequence length and the smallest code point that length may
        // encode; the lower bound is what rejects overlong forms.
        if ((b0 & 0xE0) == 0xC0) {
            len = 2;
            cp = b0 & 0x1F;
            min = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            len = 3;
            cp = b0 & 0x0F;
            min = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            len = 4;
            cp = b0 & 0x07;
            min = 0x10000;
        } else {
            ++i;
            continue;
        }
        // A sequence cut short by the end of the input, for example by the byte limit in
        // readingOf, loses only its lead byte here; its continuation bytes are then skipped one by
        // one by the branch above.
        if (i + len > n) {
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            const auto b = static_cast<unsigned char>(in[i + k]);
            if ((b & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (b & 0x3F);
        }
        // For example, the overlong pair C0 80 decodes to 0, below the minimum 0x80, so only C0 is
        // skipped; 80 is then dropped on the next pass.
        if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            ++i;
            continue;
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

std::string encodeUtf8(const Text &in)
{
    std::string out;
    // Three bytes per code point covers the kana and CJK ranges this text mostly holds; longer
    // output just grows the string.
    out.reserve(in.size() * 3);
    for (char32_t c : in) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

Text u(std::string_view utf8) { return decodeUtf8(utf8); }

// --- Kana classes ---------------------------------------------------------

bool isHiragana(char32_t c) { return (c >= 0x3041 && c <= 0x3096) || (c >= 0x3099 && c <= 0x309F); }
// The katakana middle dot is excluded so it falls through to the symbol handling rather than being
// spoken as kana.
bool isKatakana(char32_t c) { return c >= 0x30A1 && c <= 0x30FF && c != 0x30FB; }
bool isKana(char32_t c) { return isHiragana(c) || isKatakana(c); }

// Marks that espeak-ng reads only inside a word (alone it says "Japanese
// letter" in English): small vowels, the long-vowel bar, iteration marks and
// combining voicing marks.
bool isDependentKana(char32_t c)
{
    switch (c) {
    case 0x3041: case 0x3043: case 0x3045: case 0x3047: case 0x3049: // ぁぃぅぇぉ
    case 0x3063: case 0x3083: case 0x3085: case 0x3087: case 0x308E: // っゃゅょゎ
    case 0x3095: case 0x3096:                                         // ゕゖ
    case 0x30A1: case 0x30A3: case 0x30A5: case 0x30A7: case 0x30A9: // ァィゥェォ
    case 0x30C3: case 0x30E3: case 0x30E5: case 0x30E7: case 0x30EE: // ッャュョヮ
    case 0x30F5: case 0x30F6:                                         // ヵヶ
    case 0x30FC:                                                      // ー
    case 0x309D: case 0x309E: case 0x30FD: case 0x30FE:               // ゝゞヽヾ
    case 0x3099: case 0x309A: case 0x309B: case 0x309C:               // voicing marks
        return true;
    default:
        return false;
    }
}

// Shifts katakana ァ..ヶ down by 0x60 onto the matching hiragana; the long-vowel bar and iteration
// marks lie outside this range and stay as they are.
char32_t toHiragana(char32_t c) { return (c >= 0x30A1 && c <= 0x30F6) ? c - 0x60 : c; }

Text toHiragana(Text s)
{
    for (auto &c : s)
        c = toHiragana(c);
    return s;
}

// Half-width katakana U+FF66..U+FF9D to full width.
constexpr std::array<char32_t, 0x38> kHalfWidthKana = {
    0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5, // ｦｧｨｩｪｫｬｭ
    0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, // ｮｯｰｱｲｳｴｵ
    0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3, 0x30B5, 0x30B7, 0x30B9, // ｶｷｸｹｺｻｼｽ
    0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, // ｾｿﾀﾁﾂﾃﾄﾅ
    0x30CB, 0x30CC, 0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, // ﾆﾇﾈﾉﾊﾋﾌﾍ
    0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4, 0x30E6, // ﾎﾏﾐﾑﾒﾓﾔﾕ
    0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, // ﾖﾗﾘﾙﾚﾛﾜﾝ
};

// Voiced (dakuten) and semi-voiced (handakuten) forms of a full-width kana, 0 if none.
char32_t voiced(char32_t c)
{
    // Works only on full-width katakana; the Reader feeds it kana taken from kHalfWidthKana, which
    // are all katakana. Any other character gets 0, and the voicing mark is then dropped.
    if (c == 0x30A6)
        return 0x30F4; // ウ → ヴ
    // In カ..チ the plain kana sit at even offsets with their voiced forms right after. In ハ..ホ each
    // kana is followed by its voiced and semi-voiced forms, so the step is 3, and ハ (0x30CF) gives
    // 0x30D0.
    if ((c >= 0x30AB && c <= 0x30C1 && (c - 0x30AB) % 2 == 0) // カ..チ
        || c == 0x30C4 || c == 0x30C6 || c == 0x30C8            // ツテト
        || (c >= 0x30CF && c <= 0x30DB && (c - 0x30CF) % 3 == 0)) // ハヒフヘホ
        return c + 1;
    return 0;
}

char32_t semiVoiced(char32_t c)
{
    if (c >= 0x30CF && c <= 0x30DB && (c - 0x30CF) % 3 == 0)
        return c + 2;
    return 0;
}

// --- Numbers --------------------------------------------------------------

const char *const kDigit[10] = {"ぜろ", "いち", "に", "さん", "よん", "ご", "ろく", "なな", "はち", "きゅう"};

// What a number ends with decides how its counter sounds.
enum class Final { Zero, Ones, Ten, Hundred, Thousand, BigUnit, None };

// A number's reading split so that a counter can alter only its final sound. Example: 12345 has
// head いちまんにせんさんびゃくよんじゅう and last ご with kind Ones and digit 5.
struct Reading {
    Text head;   // everything before the last element
    Text last;   // the last element ("いち", "じゅう", "びゃく", "まん", ...)
    Final kind = Final::None;
    int digit = 0; // for Final::Ones: the digit
};

// Moves the previous last element into head before replacing it, so head + last always spells the
// whole number read so far.
void appendElement(Reading &r, Text element, Final kind, int digit = 0)
{
    r.head += r.last;
    r.last = std::move(element);
    r.kind = kind;
    r.digit = digit;
}

// One group of four digits (1..9999). thousandOne: "いっせん" before a big unit.
void readGroup(Reading &r, int g, bool beforeBigUnit)
{
    // Example: g = 3600 gives th 3, hu 6, te 0, on 0. The thousands read さん + ぜん, then the
    // hundreds push that into head and set last to ぴゃく with head ろっ, giving さんぜんろっぴゃく with kind
    // Hundred.
    const int th = g / 1000, hu = (g / 100) % 10, te = (g / 10) % 10, on = g % 10;
    if (th) {
        if (th == 1) {
            appendElement(r, u(beforeBigUnit ? "いっせん" : "せん"), Final::Thousand);
        } else {
            // Digits 3 and 8 change the sound of せん, so the digit goes to head and only the unit
            // becomes last.
            r.head += r.last;
            r.last.clear();
            if (th == 3) {
                r.head += u("さん");
                r.last = u("ぜん");
            } else if (th == 8) {
                r.head += u("はっ");
                r.last = u("せん");
            } else {
                r.head += u(kDigit[th]);
                r.last = u("せん");
            }
            r.kind = Final::Thousand;
        }
    }
    if (hu) {
        r.head += r.last;
        r.last.clear();
        switch (hu) {
        case 1: r.last = u("ひゃく"); break;
        case 3: r.head += u("さん"); r.last = u("びゃく"); break;
        case 6: r.head += u("ろっ"); r.last = u("ぴゃく"); break;
        case 8: r.head += u("はっ"); r.last = u("ぴゃく"); break;
        default: r.head += u(kDigit[hu]); r.last = u("ひゃく"); break;
        }
        r.kind = Final::Hundred;
    }
    if (te) {
        r.head += r.last;
        r.last.clear();
        // Ten itself is じゅう without a digit, and twenty and up put the digit word in front.
        if (te > 1)
            r.head += u(kDigit[te]);
        r.last = u("じゅう");
        r.kind = Final::Ten;
    }
    if (on)
        appendElement(r, u(kDigit[on]), Final::Ones, on);
}

// Integer digits without leading zeros, at most 16 of them.
Reading readInteger(std::string_view digits)
{
    Reading r;
    if (digits == "0") {
        r.last = u(kDigit[0]);
        r.kind = Final::Zero;
        return r;
    }
    static const char *const kUnits[4] = {"", "まん", "おく", "ちょう"};
    // Groups of four digits from the left; the first group takes whatever is left over. Example:
    // "12345" gives 2 groups, a first width of 5 - 0 - 4 = 1 (g = 1), then width 4 (g = 2345),
    // read as いちまん + にせん….
    const int groups = static_cast<int>((digits.size() + 3) / 4);
    std::size_t pos = 0;
    for (int gi = groups - 1; gi >= 0; --gi) {
        const std::size_t width = digits.size() - pos - static_cast<std::size_t>(gi) * 4;
        int g = 0;
        for (std::size_t k = 0; k < width; ++k)
            g = g * 10 + (digits[pos + k] - '0');
        pos += width;
        // An all-zero group says nothing, and its unit is skipped as well. For example, 100000000
        // reads only いち + おく.
        if (g == 0)
            continue;
        // gi > 0 selects いっせん before a big unit, as in いっせんまん.
        readGroup(r, g, gi > 0);
        if (gi > 0) {
            // いっちょう, はっちょう, じゅっちょう: the same sound change as a counter on ち.
            if (gi == 3 && r.kind == Final::Ones && (r.digit == 1 || r.digit == 8)) {
                r.last.pop_back();
                r.last.push_back(U'っ');
            } else if (gi == 3 && r.kind == Final::Ten) {
                r.last = u("じゅっ");
            }
            appendElement(r, u(kUnits[gi]), Final::BigUnit);
        }
    }
    return r;
}

// Beyond what the units reach (and for fractions): digit by digit.
Reading readDigits(std::string_view digits)
{
    // Each digit becomes its own element, so a counter changes only the last digit; zero keeps
    // kind Zero, so 時 makes it れい.
    Reading r;
    for (char ch : digits) {
        const int d = ch - '0';
        appendElement(r, u(kDigit[d]), d == 0 ? Final::Zero : Final::Ones, d);
    }
    return r;
}

// --- Counters -------------------------------------------------------------

enum class Row { Other, K, S, T, H };

Row rowOf(char32_t c)
{
    // The strings are decoded again on every call; only the counter's first character is looked up
    // here.
    const Text k = u("かきくけこ"), s = u("さしすせそ"), t = u("たちつてと"), h = u("はひふへほ");
    if (k.find(c) != Text::npos)
        return Row::K;
    if (s.find(c) != Text::npos)
        return Row::S;
    if (t.find(c) != Text::npos)
        return Row::T;
    if (h.find(c) != Text::npos)
        return Row::H;
    return Row::Other;
}

char32_t hToP(char32_t c) { return c + 2; } // は→ぱ, ひ→ぴ, ...

Text normalizeCounter(const Text &raw)
{
    // Aliases are compared after conversion to hiragana, so katakana ビョー matches びょー as well; the
    // kanji entries are untouched by that conversion.
    Text c = toHiragana(raw);
    struct Alias {
        const char *from, *to;
    };
    static const Alias kAliases[] = {
        {"びょー", "びょう"}, {"ぷん", "ふん"}, {"時間", "じかん"}, {"時", "じ"},
        {"分", "ふん"},       {"秒", "びょう"}, {"個", "こ"},     {"回", "かい"},
    };
    for (const auto &a : kAliases) {
        if (c == u(a.from))
            return u(a.to);
    }
    // A counter is a kana word; anything else in it (symbols, control
    // characters, kanji) would reach the synthesizer unfiltered.
    Text kana;
    for (char32_t ch : c) {
        // A dependent kana is dropped only while nothing has been kept yet, so a counter cannot
        // start with ー or a small kana.
        if (isKana(ch) && (!isDependentKana(ch) || !kana.empty()))
            kana.push_back(ch);
    }
    return kana;
}

// Applies the counter's sound changes to the end of the number.
Text withCounter(Reading r, const Text &counterRaw)
{
    const Text counter = normalizeCounter(counterRaw);
    // An empty or all-filtered counter leaves the number exactly as read.
    if (counter.empty())
        return r.head + r.last;

    // 時 and its compounds: よじ, しちじ, くじ, れいじ.
    if (counter[0] == U'じ') {
        // Only a one-digit ending or zero changes; じゅうじ, for instance, stays as it is.
        if (r.kind == Final::Zero)
            r.last = u("れい");
        else if (r.kind == Final::Ones && r.digit == 4)
            r.last = u("よ");
        else if (r.kind == Final::Ones && r.digit == 7)
            r.last = u("しち");
        else if (r.kind == Final::Ones && r.digit == 9)
            r.last = u("く");
        return r.head + r.last + counter;
    }

    Text rest = counter;
    const Row row = rowOf(counter[0]);
    bool geminate = false;
    if (row != Row::Other) {
        switch (r.kind) {
        case Final::Ones:
            // Example: 6 with かい gives ろっかい, but 6 with さつ keeps ろく because only K and H rows
            // geminate after 6. Ten geminates before K, S, T and H, as in じゅっぷん.
            geminate = r.digit == 1 || r.digit == 8 || (r.digit == 6 && (row == Row::K || row == Row::H));
            break;
        case Final::Ten:
            geminate = true;
            break;
        case Final::Hundred:
            geminate = row == Row::K || row == Row::H;
            break;
        default:
            break;
        }
    }
    if (geminate) {
        // Every element that can geminate ends in one kana (ち, く, う), so replacing the last
        // character with っ yields the short form.
        r.last.pop_back(); // いち→いっ, ろく→ろっ, はち→はっ, じゅう→じゅっ, ひゃく→ひゃっ
        r.last.push_back(U'っ');
        // After a geminate, an H-row counter turns into the P row: 1 and ふん give いっぷん.
        if (row == Row::H)
            rest[0] = hToP(rest[0]);
    } else if (counter == u("ふん") && !r.last.empty() && r.last.back() == U'ん') {
        rest[0] = hToP(rest[0]); // さんぷん, よんぷん, せんぷん, まんぷん
    }
    return r.head + r.last + rest;
}

bool isDigit(char32_t c) { return c >= '0' && c <= '9'; }

// value: [sign] digits [. digits], surrounding blanks allowed.
bool parseNumber(const Text &value, bool &negative, std::string &intPart, std::string &fraction)
{
    // Spaces and tabs are trimmed from both ends before the sign, and none may appear inside the
    // number.
    std::size_t i = 0, n = value.size();
    while (i < n && (value[i] == ' ' || value[i] == '\t'))
        ++i;
    while (n > i && (value[n - 1] == ' ' || value[n - 1] == '\t'))
        --n;
    negative = false;
    if (i < n && (value[i] == '-' || value[i] == '+')) {
        negative = value[i] == '-';
        ++i;
    }
    intPart.clear();
    fraction.clear();
    while (i < n && isDigit(value[i]))
        intPart.push_back(static_cast<char>(value[i++]));
    if (i < n && value[i] == '.') {
        ++i;
        while (i < n && isDigit(value[i]))
            fraction.push_back(static_cast<char>(value[i++]));
    }
    // Any unconsumed character rejects the whole value. "5." is accepted with an empty fraction,
    // but "." and "" are rejected.
    if (i != n || (intPart.empty() && fraction.empty()))
        return false;
    const auto nz = intPart.find_first_not_of('0');
    // Leading zeros are removed and an all-zero or empty integer part becomes "0", so ".5" reads
    // ぜろてんご; zeros in the fraction are kept.
    intPart = nz == std::string::npos ? "0" : intPart.substr(nz);
    return true;
}

Text readNumber(const Text &value, const Text &counter)
{
    bool negative = false;
    std::string intPart, fraction;
    // An unparsable value yields an empty reading with no sign word, so the caller speaks nothing.
    if (!parseNumber(value, negative, intPart, fraction))
        return {};
    Text out;
    if (negative)
        out = u("まいなす");
    // More than 16 integer digits exceed ちょう and are read digit by digit.
    Reading whole = intPart.size() <= 16 ? readInteger(intPart) : readDigits(intPart);
    if (fraction.empty())
        return out + withCounter(std::move(whole), counter);
    // 1.5 → いってんご: the decimal point sounds like a counter on て.
    out += withCounter(std::move(whole), u("てん"));
    // The counter attaches to the last fraction digit: 1.5 with 秒 becomes いってん + ごびょう.
    return out + withCounter(readDigits(fraction), counter);
}

// --- Text -----------------------------------------------------------------

char32_t foldWidth(char32_t c)
{
    if (c >= 0xFF01 && c <= 0xFF5E)
        return c - 0xFEE0; // full-width ASCII
    if (c == 0x3000)
        return ' ';
    return c;
}

bool isAsciiLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// One-pass converter: m_pos walks m_in and output goes to m_out. Helpers look at m_out.back() to
// avoid doubled spaces and punctuation and to join kana with following marks.
class Reader {
public:
    explicit Reader(Text in) : m_in(std::move(in)) {}

    Text run()
    {
        while (m_pos < m_in.size()) {
            // Width folding is applied at each read rather than once up front, so tag() and
            // plainNumber() see the raw input and fold characters themselves.
            const char32_t c = foldWidth(m_in[m_pos]);
            if (c == '<') {
                tag();
                continue;
            }
            if (isDigit(c)) {
                plainNumber();
                continue;
            }
            ++m_pos;
            character(c);
        }
        // Trailing pauses and spaces are dropped, but a final 。, ? or ! stays.
        while (!m_out.empty() && (m_out.back() == ' ' || m_out.back() == U'、'))
            m_out.pop_back();
        return m_out;
    }

private:
    void pause()
    {
        // A pause at the start of the output or after other punctuation adds nothing, so a run
        // like ",;" becomes a single 、.
        dropTrailingSpace();
        if (!m_out.empty() && m_out.back() != U'、' && m_out.back() != U'。' && m_out.back() != '?'
            && m_out.back() != '!')
            m_out.push_back(U'、');
    }

    void sentenceEnd(char32_t mark)
    {
        dropTrailingSpace();
        if (m_out.empty())
            return;
        // A sentence end replaces a pending 、, so "a, ." ends in a single 。.
        if (m_out.back() == U'、')
            m_out.back() = mark;
        else if (m_out.back() != U'。' && m_out.back() != '?' && m_out.back() != '!')
            m_out.push_back(mark);
    }

    void space()
    {
        // Spaces never start the output and never follow a space, 、 or 。.
        if (!m_out.empty() && m_out.back() != ' ' && m_out.back() != U'、' && m_out.back() != U'。')
            m_out.push_back(' ');
    }

    void dropTrailingSpace()
    {
        while (!m_out.empty() && m_out.back() == ' ')
            m_out.pop_back();
    }

    bool afterKana() const { return !m_out.empty() && isKana(m_out.back()); }

    void word(const Text &w)
    {
        // An empty word (an unreadable number) adds not even the separating space.
        if (!w.empty() && !m_out.empty() && isAsciiLetter(m_out.back()))
            m_out.push_back(' ');
        m_out += w;
    }

    void character(char32_t c)
    {
        if (c == ';' || c == ',' || c == U'、' || c == U'，' || c == U'；' || c == 0xFF64) {
            pause();
        } else if (c == '.' || c == U'。' || c == 0xFF61) {
            sentenceEnd(U'。');
        } else if (c == '?' || c == '!') {
            sentenceEnd(c);
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            space();
        } else if (c >= 0xFF66 && c <= 0xFF9D) {
            // The table index is the offset from U+FF66; the range check above keeps it within the
            // 0x38 entries.
            kana(kHalfWidthKana[c - 0xFF66]);
        } else if (c == 0xFF9E || c == 0xFF9F) {
            // A half-width voicing mark joins the kana before it.
            const char32_t joined = m_out.empty() ? 0 : (c == 0xFF9E ? voiced(m_out.back()) : semiVoiced(m_out.back()));
            if (joined)
                m_out.back() = joined;
        } else if (isKana(c)) {
            kana(c);
        } else if (isAsciiLetter(c)) {
            // Kana and ASCII letters are kept apart by a space so they are read as separate words.
            if (afterKana())
                m_out.push_back(' ');
            m_out.push_back(c);
        } else {
            space(); // kanji, symbols, other scripts: nothing espeak-ng reads in Japanese
        }
    }

    void kana(char32_t c)
    {
        // A small kana, ー or iteration mark with no kana before it is dropped, because alone it
        // would be spoken as a letter name.
        if (isDependentKana(c) && !afterKana())
            return;
        if (!m_out.empty() && isAsciiLetter(m_out.back()))
            m_out.push_back(' ');
        m_out.push_back(c);
    }

    void plainNumber()
    {
        Text value;
        while (m_pos < m_in.size()) {
            const char32_t c = foldWidth(m_in[m_pos]);
            // A point belongs to the number only between digits ("1.5", not "5.").
            if (isDigit(c) || (c == '.' && !value.empty() && value.find('.') == Text::npos
                               && m_pos + 1 < m_in.size() && isDigit(foldWidth(m_in[m_pos + 1])))) {
                value.push_back(c);
                ++m_pos;
            } else {
                break;
            }
        }
        // value contains only digits and at most one inner point, so parseNumber always accepts
        // it; bare numbers never take a counter.
        word(readNumber(value, {}));
    }

    // "<NAME KEY=VALUE ...>"; a "<" that opens no tag is dropped.
    void tag()
    {
        const std::size_t start = m_pos + 1;
        std::size_t end = start;
        // The scan stops at 256 characters or at another '<', so a stray '<' never swallows the
        // rest of the text.
        while (end < m_in.size() && end - start < kMaxTagChars && foldWidth(m_in[end]) != '>'
               && foldWidth(m_in[end]) != '<')
            ++end;
        if (end >= m_in.size() || foldWidth(m_in[end]) != '>') {
            // Only the '<' is consumed; everything after it is read again as ordinary text.
            ++m_pos;
            space();
            return;
        }
        m_pos = end + 1;
        Text body;
        for (std::size_t i = start; i < end; ++i)
            body.push_back(foldWidth(m_in[i]));

        std::size_t i = 0;
        Text name;
        // Tag names and keys are upper-cased, so <numk val=3> works, but values keep their case.
        while (i < body.size() && body[i] != ' ' && body[i] != '\t')
            name.push_back(asciiUpper(body[i++]));
        Text value, counter;
        bool hasValue = false;
        while (i < body.size()) {
            while (i < body.size() && (body[i] == ' ' || body[i] == '\t'))
                ++i;
            Text key;
            while (i < body.size() && body[i] != '=' && body[i] != ' ' && body[i] != '\t')
                key.push_back(asciiUpper(body[i++]));
            Text val;
            if (i < body.size() && body[i] == '=') {
                ++i;
                // A quoted value may contain blanks. An unclosed quote runs to the end of the tag
                // body.
                const char32_t quote = (i < body.size() && (body[i] == '"' || body[i] == '\'')) ? body[i] : 0;
                if (quote)
                    ++i;
                while (i < body.size() && (quote ? body[i] != quote : (body[i] != ' ' && body[i] != '\t')))
                    val.push_back(body[i++]);
                if (quote && i < body.size())
                    ++i;
            }
            // A repeated VAL overrides the earlier one, and keys other than VAL and COUNTER are
            // ignored.
            if (key == U"VAL") {
                value = val;
                hasValue = true;
            } else if (key == U"COUNTER") {
                counter = val;
            }
        }
        // A tag without VAL, or with an unknown name, adds nothing to the output, not even a
        // space.
        if (!hasValue)
            return;
        if (name == U"NUMK" || name == U"NUM") {
            // A tag whose value is no number says nothing rather than something wrong.
            word(readNumber(value, name == U"NUMK" ? counter : Text{}));
        } else if (name == U"ALPHA") {
            // Only ASCII letters are kept, set off by spaces so they read as a separate letter
            // sequence; a following pause or sentence end removes the trailing space.
            Text letters;
            for (char32_t c : value) {
                if (isAsciiLetter(c))
                    letters.push_back(c);
            }
            if (!letters.empty()) {
                space();
                m_out += letters;
                m_out.push_back(' ');
            }
        }
    }

    static char32_t asciiUpper(char32_t c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

    // The limit counts the characters between '<' and '>'.
    static constexpr std::size_t kMaxTagChars = 256;
    Text m_in;
    std::size_t m_pos = 0;
    Text m_out;
};

} // namespace

std::string readingOf(std::string_view utf8Text)
{
    // Input is cut at kMaxTextBytes before decoding; a multi-byte character split by the cut is
    // skipped by decodeUtf8.
    if (utf8Text.size() > kMaxTextBytes)
        utf8Text = utf8Text.substr(0, kMaxTextBytes);
    return encodeUtf8(Reader(decodeUtf8(utf8Text)).run());
}

// Reads one number with a counter directly, outside any text or tag; an invalid value gives an
// empty string.
std::string numberReading(std::string_view value, std::string_view counter)
{
    return encodeUtf8(readNumber(decodeUtf8(value), decodeUtf8(counter)));
}

std::string synthesisForm(std::string_view reading)
{
    Text t = decodeUtf8(reading);
    // Every う right after ょ (and ウ right after ョ) becomes the bar ー, so for example きゅうじゅう is
    // unchanged while びょう becomes びょー.
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
        if ((t[i] == U'ょ' && t[i + 1] == U'う') || (t[i] == U'ョ' && t[i + 1] == U'ウ'))
            t[i + 1] = U'ー';
    }
    return encodeUtf8(t);
}

} // namespace horalux::speech
