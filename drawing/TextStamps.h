#pragma once

#include "Canvas.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The box's texts (the time, the counters, the date) written from stamps
// made with the painter: a new time every second would otherwise be shaped
// and drawn anew every second. A stamp is one character written where the
// pen stands over the pixels it touches; it serves again wherever those
// pixels are the same, so the result is the painter's own. Used for a font
// and colours only after a check showed that digits and colons stamped side
// by side give the pixels that writing the whole text gives, and for any
// other text only once its own first writing matched; otherwise the caller
// writes.
class TextStamps {
public:
    struct Style {
        QFont font;
        TColor color = 0;
        // The fill under the text, for the check.
        TColor background = 0xFFFFFF;
        // A shadow written first, one pixel right and down.
        bool shadow = false;
        TColor shadowColor = 0;
        bool operator==(const Style &o) const
        {
            return font == o.font && color == o.color && background == o.background && shadow == o.shadow &&
                   shadowColor == o.shadowColor;
        }
    };

    // Texts of the characters the style's check covers (digits and colons).
    static bool covers(const QString &text);

    // The text's width when the stamps serve this style, else -1.
    int width(const QString &text, const Style &style);

    // Writes text at (x, y) as Canvas::textOut with a clear brush would
    // (the shadow first when the style has one). False, with nothing
    // written, when the stamps do not serve: a style or text that failed its
    // check, a text too near the picture's edge.
    bool write(QImage &image, int x, int y, const QString &text, const Style &style);

    // Written as one text by the painter, for the check and for tests.
    static void writeWhole(QImage &image, int x, int y, const QString &text, const Style &style);

private:
    // A pixel a character touches, from the pen's whole pixel.
    struct Offset {
        int16_t dx, dy;
    };
    // Where a footprint's offsets lie in the pool; made on first use.
    struct Footprint {
        uint32_t first = 0;
        int32_t count = -1;
    };
    static uint32_t pack(Offset o) { return uint16_t(o.dx) | uint32_t(uint16_t(o.dy)) << 16; }
    static Offset unpack(uint32_t w) { return {int16_t(w & 0xFFFF), int16_t(w >> 16)}; }
    // What the painter made of a character over some pixels: per pixel of
    // its footprint the offset, the pixel under it and the pixel written,
    // in one run of the word pool, so that one use reads one run of memory.
    struct Variant {
        char16_t c = 0;
        uint8_t phase = 0;
        uint32_t count = 0, words = 0;
    };
    // Where characters are written: the pen's whole pixel and the pass.
    // Its variants lie together, oldest first. The one used last is kept
    // apart: a resting clock writes the same hours and minutes over the
    // same pixels every second, so one comparison finds it.
    struct Place {
        int px = 0, y = 0;
        bool shadow = false;
        bool hasLast = false;
        Variant last;
        std::vector<Variant> variants;
    };
    struct Set {
        Style style;
        bool serves = false;
        int height = 0;
        // Advances in 64ths of a pixel: the pen may stand between pixels,
        // and a character is drawn differently for each 64th. The box's
        // characters are looked up in the array, others in the hash.
        std::array<int, 128> asciiAdvance64;
        QHash<QChar, int> advance64;
        std::optional<QFontMetricsF> metrics;
        // Texts of other characters, as their check found them.
        QHash<QString, int> texts;
        // Characters with footprints, and per character 64 phases by two
        // passes of footprints, all offsets in one pool.
        std::vector<char16_t> glyphs;
        std::vector<Footprint> footprints;
        std::vector<Offset> offsets;
        // Places in use are the first placeCount; the rest keep their
        // capacity for when the variants are cleared and made anew.
        std::vector<Place> places;
        size_t placeCount = 0, nextPlace = 0;
        std::vector<uint32_t> words;
        size_t variantCount = 0;
    };
    Set &setFor(const Style &style);
    static Set make(const Style &style);
    enum TextState { Unchecked, Served, Refused };
    static int advanceOf(Set &set, QChar c);
    static bool usable(Set &set, const QString &text);
    static Footprint footprintFor(Set &set, QChar c, int phase, bool shadow);
    static Place &placeFor(Set &set, int px, int y, bool shadow);
    static void clearVariants(Set &set);
    static Variant newVariant(Set &set, Place &place, const QImage &image, QChar c, int phase);
    static bool write(Set &set, QImage &image, int x, int y, const QString &text);

    std::vector<Set> m_sets;
};
