#pragma once

#include "Canvas.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <map>
#include <optional>
#include <tuple>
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
    // The pixels a character touches, from the pen's whole pixel, and what
    // the painter made of them over the pixels that were there.
    struct Footprint {
        std::vector<QPoint> at;
    };
    struct Variant {
        std::vector<uint32_t> under, written;
    };
    struct Set {
        Style style;
        bool serves = false;
        int height = 0;
        // Advances in 64ths of a pixel: the pen may stand between pixels,
        // and a character is drawn differently for each 64th.
        QHash<QChar, int> advance64;
        std::optional<QFontMetricsF> metrics;
        // Texts of other characters, as their check found them.
        QHash<QString, int> texts;
        // By character, 64th and pass.
        std::map<std::tuple<QChar, int, bool>, Footprint> footprints;
        // By character, 64th, pass and place; the newest first.
        std::map<std::tuple<QChar, int, bool, int, int>, std::vector<Variant>> variants;
        size_t variantCount = 0;
    };
    Set &setFor(const Style &style);
    static Set make(const Style &style);
    enum TextState { Unchecked, Served, Refused };
    static int advanceOf(Set &set, QChar c);
    static bool usable(Set &set, const QString &text);
    static const Footprint &footprintFor(Set &set, QChar c, int phase, bool shadow);
    static bool write(Set &set, QImage &image, int x, int y, const QString &text);

    std::vector<Set> m_sets;
};
