#include "ClockFace.h"

#include "FaceDrawing.h"
#include "TimeEvents.h"
#include "TimeSource.h"

#include <algorithm>

using namespace FaceDrawing;

ClockFace::ClockFace(const TimeSource &time) : m_time(time), m_bitmapFont(faceFont(kGothicFamily, 8)) {}

void ClockFace::countSecondsFrom(qint64 secondStartMs) { m_lastSecondStartMs = secondStartMs; }

void ClockFace::countSeconds(qint64 secondStartMs)
{
    // Advance by the whole seconds that really passed (measured on the
    // monotonic clock from the start of one wall-clock second to the start of
    // the next seen one), so a window that was blocked loses no seconds.
    int n = 1;
    if (m_lastSecondStartMs >= 0) {
        const qint64 elapsed = secondStartMs - m_lastSecondStartMs;
        n = int(std::max<qint64>(1, (elapsed + 500) / 1000));
    }
    m_lastSecondStartMs = secondStartMs;
    runSeconds += n;
    shownSeconds += n;
}

ClockFace::Hms ClockFace::splitShownSeconds(int countMode)
{
    const TimeEvents::Hms t = TimeEvents::splitCounters(shownSeconds, runSeconds, countMode);
    return {t.hours, t.minutes, t.seconds};
}

QRegion ClockFace::changedRegion() const
{
    QRegion region;
    for (const QRect &r : m_changedParts)
        if (!r.isEmpty())
            region += r;
    return region;
}

bool ClockFace::routineMayChange(QRect r) const
{
    if (r.intersects(m_boxesChanged) || r.intersects(m_dialChanged))
        return true;
    const int nx = std::clamp(FaceCentre.x(), r.left(), r.right());
    const int ny = std::clamp(FaceCentre.y(), r.top(), r.bottom());
    const int dx = nx - FaceCentre.x(), dy = ny - FaceCentre.y();
    return dx * dx + dy * dy <= HandsReach * HandsReach;
}

namespace {

constexpr Hand kHands[4] = {{3, 6, 37, 0x800000}, {1, 5, 36, 0xFF0000}, {3, 6, 20, 0x800000}, {1, 5, 19, 0xFF0000}};
// The minute hand's two strokes take the minute's angle, the hour's the hour's.
constexpr bool kMinuteStroke[4] = {true, true, false, false};

} // namespace

const QImage &ClockFace::handsLayer(bool highColor)
{
    if (m_handsLayer.isNull()) {
        const QRect handsRect(FaceCentre - QPoint(HandsReach, HandsReach),
                              QSize(2 * HandsReach + 1, 2 * HandsReach + 1));
        QImage layer(handsRect.size(), QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        Canvas lc(&layer);
        const QPoint c = FaceCentre - handsRect.topLeft();
        for (int i = 0; i < 4; ++i)
            drawHand(lc, c, kMinuteStroke[i] ? m_handsKey.minuteAngle : m_handsKey.hourAngle, kHands[i], highColor);
        lc.flush();
        m_handsLayer = layer;
    }
    return m_handsLayer;
}

const ClockFace::HandInk &ClockFace::handInk(int stroke, int angle, bool highColor)
{
    HandInk &ink = m_handInks[stroke];
    if (ink.angle == angle && ink.highColor == highColor)
        return ink;
    const int side = 2 * HandsReach + 1;
    QImage layer(side, side, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        Canvas lc(&layer);
        drawHand(lc, QPoint(HandsReach, HandsReach), angle, kHands[stroke], highColor);
    }
    ink.angle = angle;
    ink.highColor = highColor;
    ink.at.clear();
    ink.pixel = 0;
    ink.plain = true;
    for (int y = 0; y < side && ink.plain; ++y) {
        const auto *row = reinterpret_cast<const uint32_t *>(layer.constScanLine(y));
        for (int x = 0; x < side; ++x) {
            if (row[x] == 0)
                continue;
            if (row[x] >> 24 != 255 || (!ink.at.empty() && row[x] != ink.pixel)) {
                ink.plain = false;
                break;
            }
            ink.pixel = row[x];
            ink.at.push_back(uint16_t(x | (y << 8)));
        }
    }
    if (!ink.plain)
        ink.at.clear();
    return ink;
}

bool ClockFace::layHandInks(int minuteAngle, int hourAngle, bool highColor)
{
    const HandInk *inks[4];
    for (int i = 0; i < 4; ++i) {
        inks[i] = &handInk(i, kMinuteStroke[i] ? minuteAngle : hourAngle, highColor);
        if (!inks[i]->plain)
            return false;
    }
    // Laid in the painter's order, each stroke over the ones before it.
    const QPoint origin = FaceCentre - QPoint(HandsReach, HandsReach);
    m_handsInk.clear();
    m_handsBounds = QRect();
    for (const HandInk *ink : inks) {
        for (const uint16_t packed : ink->at) {
            const QPoint at = origin + QPoint(packed & 0xFF, packed >> 8);
            m_handsInk.push_back({at, ink->pixel});
            m_handsBounds |= QRect(at, QSize(1, 1));
        }
    }
    m_handsOpaque = true;
    return true;
}

void ClockFace::passCalls(int n, bool modeFlag)
{
    if (!modeFlag || n <= 0)
        return;
    const int total = m_flipCalls + n;
    if ((total / FlipCalls) % 2)
        m_showDateFlag = !m_showDateFlag;
    m_flipCalls = total % FlipCalls;
}

bool ClockFace::draw(QImage &bitmap, bool forced, const FaceInputs &in)
{
    const TimeSource &clock = m_time;
    const QDateTime now = clock.now();
    const QTime t = now.time();
    const int second = t.second();
    if (!forced && second == m_lastSecond && !in.modeFlag)
        return false;
    if (second != m_lastSecond) {
        // The monotonic time at which the current wall-clock second began.
        const qint64 secondStartMs = clock.monotonicMs() - t.msec();
        if (m_lastSecond >= 0)
            countSeconds(secondStartMs);
        else
            countSecondsFrom(secondStartMs);
        m_lastSecond = second;
    }

    const SchemeColors &sc = m_scheme.colors;
    const TColor dialColor = in.highColor ? 0xFFF5E1 : 0xFFFFFF;
    const TColor boxTextColor = in.highColor ? 0x404040 : 0;

    // Dial colour.
    DialStyle dial;
    if (in.modeFlag && in.releaseKeys != 0)
        dial.brush = in.normalDisplayChecked ? sc.accent : sc.text;
    else
        dial.brush = dialColor;
    dial.numerals = in.szmg;
    dial.accent = sc.accent;
    m_lastDialColor = dial.brush;

    // Mark colour and date/time choice.
    TColor markColor;
    if (!in.modeFlag) {
        markColor = sc.text;
        m_showDateFlag = in.proximityLevel > 100;
        if (!in.day)
            m_showDateFlag = !m_showDateFlag;
    } else {
        if (in.releaseKeys != 0)
            markColor = in.scheme == 6 ? 0xFFFFFF : sc.mark;
        else
            markColor = in.scheme == 6 ? 0xC0C0C0 : sc.accent;
        if (++m_flipCalls >= FlipCalls) {
            m_flipCalls = 0;
            m_showDateFlag = !m_showDateFlag;
        }
    }

    // Box text and colour.
    if (!m_showDateFlag || in.overCurrentTimeButton) {
        if (in.countMode == 0) {
            m_boxText = formatBoxSeconds(t.hour(), t.minute(), second);
            m_boxColor = boxTextColor;
        } else {
            const Hms hms = splitShownSeconds(in.countMode);
            m_boxText = formatBoxSeconds(hms.hours, hms.minutes, hms.seconds);
            m_boxColor = in.countMode == 1 ? 0x800080 : 0xFF0000;
        }
    } else {
        m_boxText = boxDateText(now.date(), in.lang);
        m_boxColor = in.weekdayColor;
    }

    // In normal display the face is asked four times a second; a call that
    // would paint the very same picture paints nothing.
    const FrameKey frame{t.hour(), t.minute(), second, dial.brush, dial.numerals, dial.accent, markColor,
                         m_boxText, m_boxColor, m_fontPoints, in.highColor};
    if (!forced && frame == m_lastFrame)
        return false;
    m_lastFrame = frame;

    Canvas canvas(&bitmap);
    canvas.setFontColor(m_fontColor);
    const QRect dialRect(3, 3, 96, 96);
    if (m_fontsFor != m_fontPoints) {
        // The canvas starts with the font the last drawing left: the old box font.
        if (m_bitmapIsGothic)
            m_bitmapFont = m_gothicFont;
        m_bitmapIsGothic = false;
        m_minchoFont = faceFont(kMinchoFamily, m_fontPoints);
        m_gothicFont = faceFont(kGothicFamily, m_fontPoints);
        m_fontsFor = m_fontPoints;
    }
    // The minute and hour hands move every ten seconds at most: drawn once
    // into a layer (aliased pens, so the layer's pixels are the very pixels
    // drawing them directly would give) and laid over the box each second.
    const int minuteAngle = minuteSecondAngle(t.minute(), second);
    const int hAngle = hourAngle(t.hour(), t.minute());
    const HandsKey hands{minuteAngle, hAngle, in.highColor};
    const QRect handsRect(FaceCentre - QPoint(HandsReach, HandsReach), QSize(2 * HandsReach + 1, 2 * HandsReach + 1));
    const QRect lastHandsBounds = m_handsBounds;
    const bool handsMoved = hands != m_handsKey;
    if (handsMoved) {
        m_handsKey = hands;
        m_handsLayer = QImage();
        // A forced drawing (the first, a new scheme) paints the hands: ink
        // is worth making only for the positions a running clock moves through.
        if (forced || !layHandInks(minuteAngle, hAngle, in.highColor)) {
            // Aliased pens leave only opaque and clear pixels: the opaque ones
            // are all there is to lay over the face.
            const QImage &layer = handsLayer(in.highColor);
            m_handsInk.clear();
            m_handsOpaque = true;
            m_handsBounds = QRect();
            for (int y = 0; y < layer.height(); ++y) {
                const auto *row = reinterpret_cast<const uint32_t *>(layer.constScanLine(y));
                for (int x = 0; x < layer.width(); ++x) {
                    const uint32_t a = row[x] >> 24;
                    if (a == 255) {
                        const QPoint at = QPoint(x, y) + handsRect.topLeft();
                        m_handsInk.push_back({at, row[x]});
                        m_handsBounds |= QRect(at, QSize(1, 1));
                    } else if (a != 0) {
                        m_handsOpaque = false;
                    }
                }
            }
        }
    }
    const bool laysInk = m_handsOpaque && bitmap.format() == QImage::Format_RGB32;
    const Hand secondHand{0, 15, 37, 0x404040};
    const int secondAngle = minuteSecondAngle(second, 0);
    const QRect secondBounds = handBounds(FaceCentre, secondAngle, secondHand);
    const QRect hubBounds(FaceCentre - QPoint(3, 3), FaceCentre + QPoint(3, 3));

    // The dial with its marks and the maker's mark change seldom: drawn once,
    // then copied.
    const DialKey key{dial.brush,    dial.numerals, dial.accent, second % 15 == 0 ? second / 15 : -1,
                      m_fontPoints, markColor};
    const auto entryFor = [this](const DialKey &k) {
        return std::find_if(m_dials.begin(), m_dials.end(), [&](const DialEntry &e) { return e.key == k; });
    };
    // What this drawing may change, as a few rectangles (a region built
    // from them once, at the end).
    const QRect sweep = secondBounds | hubBounds;
    QRect *const changedParts = m_changedParts;
    std::fill(std::begin(m_changedParts), std::end(m_changedParts), QRect());
    if (const auto found = entryFor(key); found != m_dials.end()) {
        m_dialCopied = true;
        m_dialChanged = QRect();
        if (!(key == m_dialKey)) {
            // Another quarter's dial than the one in the picture: only where the two differ.
            const auto shown = entryFor(m_dialKey);
            m_dialChanged = shown == m_dials.end() ? dialRect
                                                   : differingRect(shown->image, found->image).translated(dialRect.topLeft());
        }
        // A picture nobody touched since this face drew it is the dial
        // wherever nothing was drawn over it (and where the hands stayed,
        // their ink): only what was drawn over it needs the dial back. Laid
        // again, the ink covers what it covered.
        if (!forced && laysInk && m_patchable && bitmap.cacheKey() == m_bitmapKey) {
            const QRect movedHands = handsMoved ? lastHandsBounds : QRect();
            for (const QRect &r : {m_lastBox, m_lastSweep, m_dialChanged, movedHands})
                if (!r.isEmpty())
                    canvas.drawImage(dialRect.topLeft(), found->image, r);
            changedParts[0] = m_lastSweep | sweep;
            changedParts[1] = m_dialChanged;
            changedParts[2] = handsMoved ? movedHands | m_handsBounds : QRect();
        } else {
            canvas.drawImage(dialRect.topLeft(), found->image);
            // Otherwise only the hands and the box change.
            changedParts[0] = handsRect;
            changedParts[1] = m_dialChanged;
        }
    } else {
        canvas.lendFont(m_bitmapIsGothic ? m_gothicFont : m_bitmapFont);
        drawDial(canvas, 3, 3, 99, 99, FaceCentre, 41, second, dial);
        canvas.setFontColor(markColor);
        canvas.setFont(m_minchoFont);
        canvas.setBrushClear();
        canvas.textOut(32, 26, QStringLiteral("Vennic"));
        canvas.flush();
        // New colours or fonts make the kept dials useless.
        DialKey plain = key;
        plain.quarter = -1;
        if (!m_dials.empty()) {
            DialKey kept = m_dials.front().key;
            kept.quarter = -1;
            if (!(kept == plain))
                m_dials.clear();
        }
        m_dials.push_back({key, bitmap.copy(dialRect)});
        changedParts[0] = dialRect;
        m_dialCopied = false;
        m_dialChanged = QRect();
    }
    m_dialKey = key;

    // Box frame with its sunken edge.
    canvas.lendFont(m_gothicFont);
    // Inside the box: its own brush in high colour, else the dial. Kept
    // from drawing to drawing (a style made anew would copy and compare the font).
    const TColor boxBackground = in.highColor ? 0xFFFBEEu : dial.brush;
    if (m_boxStyleFonts != m_fontsFor || m_boxStyle.color != m_boxColor || m_boxStyle.background != boxBackground ||
        m_boxStyle.shadow != in.highColor) {
        m_boxStyle = TextStamps::Style{m_gothicFont, m_boxColor, boxBackground, in.highColor, 0xE0E0E0};
        m_boxStyleFonts = m_fontsFor;
    }
    const TextStamps::Style &boxStyle = m_boxStyle;
    const int stampedWidth = m_stamps.width(m_boxText, boxStyle);
    const int tw = stampedWidth >= 0 ? stampedWidth : canvas.textWidth(m_boxText);
    const int x0 = FaceCentre.x() - tw / 2;
    if (in.highColor) {
        canvas.setPen(0, 1);
        canvas.setBrush(0xFFFBEE);
    } else {
        canvas.setPen(0xFFFFFF, 1);
        canvas.setBrushClear();
    }
    canvas.rectangle(x0 - 4, 64, x0 + tw + 3, 81);
    const QRect box(QPoint(x0 - 4, 64), QPoint(x0 + tw + 3, 81));
    m_boxesChanged = m_lastBox | box; // the old box is wiped, the new one written
    changedParts[3] = m_boxesChanged;
    m_lastBox = box;
    canvas.setPen(0x808080, 1);
    canvas.moveTo(x0 + tw + 1, 65);
    canvas.lineTo(x0 - 3, 65);
    canvas.lineTo(x0 - 3, 79);
    canvas.setPen(in.highColor ? 0xFFC3C4 : 0xC0C0C0, 1);
    canvas.lineTo(x0 + tw + 1, 79);
    canvas.lineTo(x0 + tw + 1, 65);
    canvas.setBrushClear();

    // Box text, with a soft shadow in high colour.
    if (stampedWidth < 0 || !m_stamps.write(bitmap, x0, 67, m_boxText, boxStyle)) {
        if (in.highColor) {
            canvas.setFontColor(0xE0E0E0);
            canvas.textOut(x0 + 1, 68, m_boxText);
        }
        canvas.setFontColor(m_boxColor);
        canvas.textOut(x0, 67, m_boxText);
    }

    // Hands.
    if (laysInk) {
        const int w = bitmap.width(), h = bitmap.height();
        uchar *bits = bitmap.bits();
        const qsizetype stride = bitmap.bytesPerLine();
        for (const auto &[at, pixel] : m_handsInk) {
            if (at.x() >= 0 && at.y() >= 0 && at.x() < w && at.y() < h)
                reinterpret_cast<uint32_t *>(bits + at.y() * stride)[at.x()] = pixel;
        }
    } else {
        canvas.drawImage(handsRect.topLeft(), handsLayer(in.highColor));
    }
    drawHand(canvas, FaceCentre, secondAngle, secondHand, in.highColor);

    // Hub.
    canvas.setPen(0, 1);
    canvas.setBrush(0x808080);
    canvas.roundRect(FaceCentre.x() - 2, FaceCentre.y() - 2, FaceCentre.x() + 3, FaceCentre.y() + 2, 1, 1);
    canvas.setPixel(FaceCentre.x(), FaceCentre.y(), 0xFFFFFF);
    m_lastSweep = sweep;
    m_changed = QRect();
    for (const QRect &r : m_changedParts)
        m_changed |= r;

    // The font a next drawing starts with is the box font (kept as a flag:
    // a copy of the font each second costs more than the flag).
    m_bitmapIsGothic = true;
    m_fontColor = canvas.fontColor();
    if (drawCities)
        drawCities(canvas, forced, t.minute());
    canvas.flush();
    // Whether the next drawing may start from this picture.
    m_patchable = laysInk;
    m_bitmapKey = bitmap.cacheKey();
    return true;
}
