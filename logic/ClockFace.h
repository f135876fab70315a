#pragma once

#include "Canvas.h"
#include "ColorScheme.h"
#include "TextStamps.h"

#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QString>
#include <functional>
#include <span>
#include <utility>
#include <vector>

class TimeSource;

// What the face drawing needs to know of the window's state.
struct FaceInputs {
    bool modeFlag = false;             // normal, interactive display
    int releaseKeys = 0;               // "keyhot"
    bool normalDisplayChecked = false; // menu item "通常に表示する"
    int proximityLevel = 0;            // mouse distance to the window centre − 60
    bool day = true;                   // "day"
    bool lang = false;                 // "lang"
    bool szmg = false;                 // "szmg"
    int countMode = 0;                 // 0 time, 1 uptime, 2 count timer
    bool overCurrentTimeButton = false;
    int scheme = 6;                    // "anacolor-no"
    bool highColor = true;
    TColor weekdayColor = 0;
};

// The analog face: draws the dial, mark, box and hands into the face bitmap and
// counts the seconds of the uptime and count-timer displays. Needs no window.
class ClockFace {
public:
    static constexpr QPoint FaceCentre{50, 50};

    struct Hms {
        int hours = 0, minutes = 0, seconds = 0;
    };

    // The face reads the time from time (and counts seconds on its monotonic clock).
    explicit ClockFace(const TimeSource &time);

    void setScheme(const AppliedScheme &scheme)
    {
        m_scheme = scheme;
        m_dials.clear(); // drawn over the new picture next time
        m_lastFrame = FrameKey{};
    }
    const AppliedScheme &scheme() const { return m_scheme; }

    // Draws when forced, when the clock's second changed, or in normal display
    // (for the date/time flip); returns whether it painted anything (a call
    // that would paint the same picture again paints nothing).
    bool draw(QImage &bitmap, bool forced, const FaceInputs &in);
    // Counts n calls that a resting clock did not make, as if they had
    // painted nothing new, so the date/time flip keeps its rhythm.
    void passCalls(int n, bool modeFlag);
    // Calls until the next date/time flip in normal display.
    int callsUntilFlip() const { return FlipCalls - m_flipCalls; }
    static constexpr int FlipCalls = 21;

    // Seconds counted since start or the last count-timer reset, and the
    // seconds shown in the uptime and count-timer modes.
    int runSeconds = 0;
    int shownSeconds = 0;

    // Splits ShownSeconds; at 100 hours the display wraps to 0 (and in the
    // count-timer mode the count restarts too).
    Hms splitShownSeconds(int countMode);

    // Called at the end of every drawing with the forced flag and the minute
    // (world-clock faces).
    std::function<void(Canvas &canvas, bool forced, int minute)> drawCities;

    // The bitmap font size: 8 points until the first city face, 9 afterwards.
    void setBitmapFontPoints(int points) { m_fontPoints = points; }
    int bitmapFontPoints() const { return m_fontPoints; }

    // State of the last drawing (for tests and other displays).
    const QString &lastBoxText() const { return m_boxText; }
    TColor lastBoxColor() const { return m_boxColor; }
    TColor lastDialColor() const { return m_lastDialColor; }
    bool showDateFlag() const { return m_showDateFlag; }
    int lastDrawnSecond() const { return m_lastSecond; }
    // The part of the bitmap the last drawing may have changed.
    QRect changedRect() const { return m_changed; }
    QRegion changedRegion() const;
    // The same as a few rectangles (some may be empty): cheaper to send
    // on than a region.
    std::span<const QRect> changedParts() const { return m_changedParts; }
    // Whether a routine drawing (one that copied the dial) may change any
    // pixel of r: only the hands around the centre and the box do.
    bool routineMayChange(QRect r) const;
    // The last drawing copied the dial instead of drawing it.
    bool dialCopied() const { return m_dialCopied; }

private:
    void countSecondsFrom(qint64 secondStartMs);
    void countSeconds(qint64 secondStartMs);

    const TimeSource &m_time;
    AppliedScheme m_scheme;
    int m_lastSecond = -1;
    int m_flipCalls = 0;
    bool m_showDateFlag = false;
    qint64 m_lastSecondStartMs = -1;
    int m_fontPoints = 8;
    QFont m_bitmapFont;
    // The font a drawing starts with is m_gothicFont rather than m_bitmapFont.
    bool m_bitmapIsGothic = false;
    QFont m_minchoFont;
    QFont m_gothicFont;
    // The box's stamp style, and the m_fontsFor its font was made for.
    TextStamps::Style m_boxStyle;
    int m_boxStyleFonts = -1;
    int m_fontsFor = 0;
    TColor m_fontColor = 0xC0C0C0;
    QString m_boxText;
    TColor m_boxColor = 0;
    TColor m_lastDialColor = 0xFFFFFF;

    // The dial with its marks changes only with its colours, the numeral
    // setting and the emphasised quarter: drawn once, then copied.
    struct DialKey {
        TColor brush = 0;
        bool numerals = false;
        TColor accent = 0;
        int quarter = -1;
        int fontPoints = 0;
        TColor markColor = 0;
        bool operator==(const DialKey &) const = default;
    };
    // The key of the dial in the picture now.
    DialKey m_dialKey;
    // The plain dial and its four emphasised quarters, so that a quarter
    // coming and going is a copy, not a drawing.
    struct DialEntry {
        DialKey key;
        QImage image;
    };
    std::vector<DialEntry> m_dials;
    // Where the dial copied last differs from the one before it.
    QRect m_dialChanged;

    // What the last picture showed.
    struct FrameKey {
        int hour = -1, minute = -1, second = -1;
        TColor dialBrush = 0;
        bool numerals = false;
        TColor accent = 0, markColor = 0;
        QString boxText;
        TColor boxColor = 0;
        int fontPoints = 0;
        bool highColor = true;
        bool operator==(const FrameKey &) const = default;
    };
    FrameKey m_lastFrame;
    // The hands reach this far from the centre, with their width and blend.
    static constexpr int HandsReach = 40;
    struct HandsKey {
        int minuteAngle = -1, hourAngle = -1;
        bool highColor = true;
        bool operator==(const HandsKey &) const = default;
    };
    HandsKey m_handsKey;
    // Drawn by the painter only where the ink below does not serve.
    QImage m_handsLayer;
    const QImage &handsLayer(bool highColor);
    // Each stroke of the hands as its pixels' places on a clear layer, all of
    // the one colour an aliased pen leaves; not plain when it left anything
    // else. Kept for the angle the stroke was last drawn at: a moving hand is
    // drawn by the painter once per position (every ten seconds at most),
    // then laid as a copy of pixels. Ink for every angle, kept all day, would
    // hold half a megabyte for what the face shows now.
    struct HandInk {
        int angle = -1;
        bool highColor = true;
        std::vector<uint16_t> at; // x | y << 8 on the layer
        uint32_t pixel = 0;
        bool plain = false;
    };
    HandInk m_handInks[4];
    const HandInk &handInk(int stroke, int angle, bool highColor);
    // The hands' ink from their strokes' ink; false when one is not plain.
    bool layHandInks(int minuteAngle, int hourAngle, bool highColor);
    // The layer's opaque pixels, in the picture's coordinates; whether
    // those are all it has.
    std::vector<std::pair<QPoint, uint32_t>> m_handsInk;
    bool m_handsOpaque = false;
    TextStamps m_stamps;
    // Where the last drawing may have changed the picture.
    QRect m_changed;
    QRect m_changedParts[4];
    // The picture as the last drawing left it (its cache key changes with
    // every write), and what that drawing laid over the dial besides the box
    // and the hands' ink.
    qint64 m_bitmapKey = 0;
    bool m_patchable = false;
    QRect m_lastSweep; // the second hand and the hub
    QRect m_handsBounds;
    bool m_dialCopied = false;
    QRect m_lastBox;
    QRect m_boxesChanged;
};
