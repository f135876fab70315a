/*
 * Computes the analog face's hand angles and end points, blends colours into image pixels to draw
 * a 16.16 fixed-point anti-aliased line, draws the dial and its marks, and builds the box's padded
 * time text, date text and weekday colour. drawHand and handBounds both place a hand's ends
 * through handPoint, so the rectangle given for a hand holds the pixels its drawing writes.
 * faceFont registers the font substitutions on its first call. weekdayColor keeps its last date
 * and colour per thread.
 */
#include "FaceDrawing.h"

#include "TextBytes.h"

#include <QFontDatabase>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace FaceDrawing {

const QString kMinchoFamily = QStringLiteral("ＭＳ Ｐ明朝");
const QString kGothicFamily = QStringLiteral("ＭＳ Ｐゴシック");

// Six degrees per unit, turned back 90 so that 0 points up; negatives are wrapped. Each
// fractionSeconds unit adds a tenth of a degree: value 0 with 5 gives 270 + 0.5, which lround
// takes to 271.
int minuteSecondAngle(int value, int fractionSeconds)
{
    int base = 6 * value - 90;
    if (base < 0)
        base += 360;
    return int(std::lround(base + fractionSeconds * 0.1));
}

// Thirty degrees per hour plus half a degree per minute: hour 3, minute 30 gives 0 + 15 = 15. Only
// negatives are wrapped, so hour 15 gives 360, which cos and sin take as they are.
int hourAngle(int hour, int minute)
{
    int base = 30 * hour - 90;
    if (base < 0)
        base += 360;
    return int(std::lround(base + minute * 0.5));
}

QPoint handPoint(QPoint centre, int angleDegrees, int length)
{
    // Image y grows downwards, so growing angles turn clockwise on screen: centre (100,100), angle
    // 90, length 50 lands at (100,150).
    const double rad = angleDegrees * kPi / 180.0;
    return centre + QPoint(int(std::lround(std::cos(rad) * length)), int(std::lround(std::sin(rad) * length)));
}

uint32_t blend(uint32_t pixel, TColor c, int weight)
{
    // The weight acts as d/256 with d = weight + 1, so 255 moves a channel all the way to c. In
    // the second byte, pixel 0, colour 255 and weight 127 give 0 + (128 × 255 >> 8) = 127.
    const int d = weight + 1;
    const int p0 = int(pixel & 0xFF), p1 = int((pixel >> 8) & 0xFF), p2 = int((pixel >> 16) & 0xFF);
    const int c0 = int(c & 0xFF), c1 = int((c >> 8) & 0xFF), c2 = int((c >> 16) & 0xFF);
    // Arithmetic shifts on possibly negative products, as the face always did.
    const int r0 = (p0 - ((d * (p0 - c0) + 255) >> 8)) & 0xFF;
    const int r1 = (p1 + ((d * (c1 - p1)) >> 8)) & 0xFF;
    const int r2 = (p2 + ((d * (c2 - p2)) >> 8)) & 0xFF;
    return uint32_t(r0) | (uint32_t(r1) << 8) | (uint32_t(r2) << 16);
}

namespace {

// The rows of an opaque RGB32 image, taken once per line.
struct Rows {
    uchar *bits;
    qsizetype stride;
    int width, height;
    explicit Rows(QImage &image)
        : bits(image.bits()), stride(image.bytesPerLine()), width(image.width()), height(image.height())
    {
    }
};

void blendAt(const Rows &rows, int x, int y, TColor c, int weight)
{
    if (x < 0 || y < 0 || x >= rows.width || y >= rows.height)
        return;
    auto *pixel = reinterpret_cast<uint32_t *>(rows.bits + y * rows.stride) + x;
    // The image is opaque RGB32: keep its top byte set.
    *pixel = blend(*pixel, c, weight) | 0xFF000000u;
}

} // namespace

void antiAliasedLine(QImage &image, int x0, int y0, int x1, int y1, TColor c)
{
    // The longer axis is stepped one pixel at a time and the other is kept in 16.16 fixed point.
    // The two pixels across it share the weight by the top 8 bits of the fraction: from (0,0) to
    // (4,1) the step is 16384, and at x = 2 y is 32768, so f is 128, (2,0) gets 127 and (2,1) gets
    // 128. Equal end points take the second branch and draw nothing.
    const Rows rows(image);
    if (std::abs(y1 - y0) < std::abs(x1 - x0)) {
        int y = y0 * 65536;
        const int step = (x1 == x0) ? 0 : (y1 - y0) * 65536 / (x1 - x0);
        const int dir = x1 > x0 ? 1 : -1;
        for (int x = x0; x != x1; x += dir) {
            const int f = (y / 256) & 255;
            blendAt(rows, x, y / 65536, c, 255 - f);
            blendAt(rows, x, y / 65536 + 1, c, f);
            // step already carries the sign of the slope; negating it when x runs backwards keeps
            // y moving towards y1.
            y += dir > 0 ? step : -step;
        }
    } else {
        int x = x0 * 65536;
        const int step = (y1 == y0) ? 0 : (x1 - x0) * 65536 / (y1 - y0);
        const int dir = y1 > y0 ? 1 : -1;
        for (int y = y0; y != y1; y += dir) {
            const int f = (x / 256) & 255;
            blendAt(rows, x / 65536, y, c, 255 - f);
            blendAt(rows, x / 65536 + 1, y, c, f);
            x += dir > 0 ? step : -step;
        }
    }
}

void drawHand(Canvas &canvas, QPoint centre, int angleDegrees, const Hand &hand, bool highColor)
{
    const QPoint tip = handPoint(centre, angleDegrees, hand.length);
    const QPoint tail = handPoint(centre, angleDegrees + 180, hand.tail);
    // Only a zero-width hand in high colour is anti-aliased; the pen path draws centre to tip,
    // then centre to tail.
    if (hand.width >= 1 || !highColor) {
        canvas.setPen(hand.color, hand.width);
        canvas.moveTo(centre.x(), centre.y());
        canvas.lineTo(tip.x(), tip.y());
        canvas.moveTo(centre.x(), centre.y());
        canvas.lineTo(tail.x(), tail.y());
        return;
    }
    canvas.flush();
    antiAliasedLine(*canvas.image(), centre.x(), centre.y(), tip.x(), tip.y(), hand.color);
    antiAliasedLine(*canvas.image(), centre.x(), centre.y(), tail.x(), tail.y(), hand.color);
}

QRect handBounds(QPoint centre, int angleDegrees, const Hand &hand)
{
    const QPoint tip = handPoint(centre, angleDegrees, hand.length);
    const QPoint tail = handPoint(centre, angleDegrees + 180, hand.tail);
    const QRect ends = QRect(centre, centre) | QRect(tip, tip) | QRect(tail, tail);
    // The blend's second pixel, or half a wide pen, reaches past the ends.
    const int margin = std::max(1, hand.width);
    return ends.adjusted(-margin, -margin, margin, margin);
}

void drawDial(Canvas &canvas, int x1, int y1, int x2, int y2, QPoint centre, int r, int s, const DialStyle &style)
{
    canvas.setBrush(style.brush);
    canvas.setPen(0x808080, 3);
    canvas.ellipse(x1, y1, x2, y2);
    canvas.setPen(0x404040, 1);
    canvas.ellipse(x1, y1, x2, y2);

    const int hh = canvas.textHeight(QStringLiteral("1")) / 2;
    const int hw = canvas.textWidth(QStringLiteral("6")) / 2;
    // Twelve marks, one every 5 minutes; mark k sits at 6k degrees from the right, so k = 0 is 3
    // o'clock.
    for (int k = 0; k < 60; k += 5) {
        const QPoint mark = handPoint(centre, 6 * k, r);
        const int h = mark.x(), l = mark.y();
        canvas.setPen(0, 1);
        canvas.setBrush(0xFF0000);
        if (k % 15 == 0) {
            const int quarter = k / 15;                    // 0: 3 o'clock, 1: 6, 2: 9, 3: 12
            // Only seconds 0, 15, 30 and 45 emphasise a quarter: s = 30 matches quarter 1, the
            // mark at 6.
            const bool current = s == ((quarter + 1) % 4) * 15; // 15 for "3", … 0 for "12"
            // Quarters get plain squares below r 40, while the other marks are single pixels up to
            // r 40, so a dial of radius exactly 40 has numerals or bars with pixel minor marks.
            if (r < 40) {
                canvas.roundRect(h - 1, l - 1, h + 2, l + 2, 1, 1);
            } else if (style.numerals) {
                const TColor oldColor = canvas.fontColor();
                canvas.setFontColor(0);
                canvas.setBrushClear();
                canvas.setBold(current);
                switch (quarter) {
                case 0: canvas.textOut(h - 2, l - hh + 1, QStringLiteral("3")); break;
                case 1: canvas.textOut(h - hw + 1, l - hh, QStringLiteral("6")); break;
                case 2: canvas.textOut(h - 2, l - hh + 1, QStringLiteral("9")); break;
                default: canvas.textOut(h - hw - 2 - (current ? 1 : 0), l - 3, QStringLiteral("12")); break;
                }
                canvas.setBold(false);
                canvas.setFontColor(oldColor);
            } else {
                // Each quarter bar reaches outward from its mark: right at 3, down at 6, left at
                // 9, up at 12.
                canvas.setBrush(current ? style.accent : 0xFF0000);
                switch (quarter) {
                case 0: canvas.roundRect(h - 1, l - 1, h + 4, l + 2, 1, 1); break;
                case 1: canvas.roundRect(h - 1, l - 1, h + 2, l + 4, 1, 1); break;
                case 2: canvas.roundRect(h - 3, l - 1, h + 2, l + 2, 1, 1); break;
                default: canvas.roundRect(h - 1, l - 3, h + 2, l + 2, 1, 1); break;
                }
            }
        } else if (r <= 40) {
            canvas.setPixel(h, l, 0);
        } else {
            canvas.roundRect(h - 1, l - 1, h + 1, l + 1, 1, 1);
        }
    }
}

void appendPadded(QString &out, int n, int width)
{
    // limit is 10 to the width. Digits are written by hand only for 0 ≤ n < limit: n = 7 in width
    // 2 takes units 10 and 1, giving '0' then '7'. Negative or wider values, such as 123 in width
    // 2, go through arg.
    int limit = 1;
    for (int i = 0; i < width; ++i)
        limit *= 10;
    if (n < 0 || n >= limit) {
        out += QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
        return;
    }
    for (int unit = limit / 10; unit > 0; unit /= 10)
        out += QChar(char16_t(u'0' + n / unit % 10));
}

QString formatBoxSeconds(int hours, int minutes, int seconds)
{
    QString text;
    text.reserve(8);
    appendPadded(text, hours, 2);
    text += u':';
    appendPadded(text, minutes, 2);
    text += u':';
    appendPadded(text, seconds, 2);
    return text;
}

QString japaneseWeekday(const QDate &date)
{
    static const char16_t *names[] = {u"月", u"火", u"水", u"木", u"金", u"土", u"日"};
    return QString::fromUtf16(names[date.dayOfWeek() - 1]);
}

QString englishWeekday(const QDate &date)
{
    static const char *names[] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
    return QString::fromLatin1(names[date.dayOfWeek() - 1]);
}

QString boxDateText(const QDate &date, bool english)
{
    QString text = QString::number(date.day()) + u' ' + japaneseWeekday(date);
    // A day that falls short of 5 by TextBytes::length gets a leading space; the English form
    // keeps the first 3 units by TextBytes::left and adds the English name.
    if (TextBytes::length(text) < 5)
        text.prepend(u' ');
    if (english)
        text = TextBytes::left(text, 3) + englishWeekday(date);
    return text;
}

TColor weekdayColor(const QDate &date)
{
    // Asked every tick; the answer changes once a day.
    static thread_local QDate lastDate;
    static thread_local TColor lastColor = 0;
    // An invalid date never matches the kept one, so it is worked out again on each call.
    if (date.isValid() && date == lastDate)
        return lastColor;
    lastDate = date;
    const QString text = date.toString(QStringLiteral("MM/dd")) + QStringLiteral(" (") + japaneseWeekday(date) + u')';
    // In 0x00BBGGRR order, 0x0000FF is red and 0xFF0000 is blue.
    if (text.contains(u'日'))
        lastColor = 0x0000FF;
    else if (text.contains(u'土'))
        lastColor = 0xFF0000;
    else
        lastColor = 0;
    return lastColor;
}

void registerFontSubstitutions()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    QFont::insertSubstitution(kMinchoFamily, QStringLiteral("IPAPMincho"));
    QFont::insertSubstitution(kGothicFamily, QStringLiteral("IPAPGothic"));
    QFont::insertSubstitution(QStringLiteral("ＭＳ 明朝"), QStringLiteral("IPAMincho"));
    QFont::insertSubstitution(QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"));
}

QFont faceFont(const QString &family, int points)
{
    registerFontSubstitutions();
    QFont font(family);
    // Point sizes as the face was designed for: 96 pixels per inch.
    font.setPixelSize(int(std::lround(points * 96.0 / 72.0)));
    font.setStyleStrategy(QFont::PreferDefault);
    return font;
}

} // namespace FaceDrawing
