#pragma once

#include "Canvas.h"

#include <QDate>
#include <QPoint>
#include <QRect>
#include <QString>

// The drawing rules of the analog face that need no window: hand geometry, the
// anti-aliased line written into the image rows, the dial, the box texts.
namespace FaceDrawing {

// The circle constant the face has always used for its hands and marks.
constexpr double kPi = 3.14;

// Degrees, 0 = pointing right, growing clockwise; rounded to whole degrees.
int minuteSecondAngle(int value, int fractionSeconds);
int hourAngle(int hour, int minute);
QPoint handPoint(QPoint centre, int angleDegrees, int length);

// Blend of colour c (0x00BBGGRR, bytes in stored order) into a 32-bit pixel
// value with weight 0..255; the result's top byte is 0.
uint32_t blend(uint32_t pixel, TColor c, int weight);
// 16.16 fixed-point anti-aliased line; the end point is excluded; pixels
// outside the image are skipped.
void antiAliasedLine(QImage &image, int x0, int y0, int x1, int y1, TColor c);

struct Hand {
    int width;
    int tail;
    int length;
    TColor color;
};
// Line from the centre to the tip and to the tail end; width 0 in high colour
// is anti-aliased, everything else a plain pen line.
void drawHand(Canvas &canvas, QPoint centre, int angleDegrees, const Hand &hand, bool highColor);
// Every pixel drawHand may touch lies in this rectangle.
QRect handBounds(QPoint centre, int angleDegrees, const Hand &hand);

struct DialStyle {
    TColor brush;          // fill of the dial
    bool numerals = false; // "szmg": numerals at the quarters (large dials only)
    TColor accent = 0;     // quarter bar colour for the current second
};
// Dial in rect (x1,y1)-(x2,y2) with marks at radius r around centre; s is the
// current second (the matching quarter is emphasised).
void drawDial(Canvas &canvas, int x1, int y1, int x2, int y2, QPoint centre, int r, int s, const DialStyle &style);

// n zero-padded to width digits onto out, as QString::arg(n, width, 10, '0')
// gives it; by hand where it fits, as arg's code is large and clock texts
// are made every second.
void appendPadded(QString &out, int n, int width);
// "hh:nn:ss" style: two digits each.
QString formatBoxSeconds(int hours, int minutes, int seconds);
// Japanese short weekday (日, 月, …) and the English one ("sun", …).
QString japaneseWeekday(const QDate &date);
QString englishWeekday(const QDate &date);
// The date form of the box: "16 日", " 6 日", or with English weekdays "16 sun", " 6 sun".
QString boxDateText(const QDate &date, bool english);
// Red for Sunday, blue for Saturday, else black (from "mm/dd (aaa)").
TColor weekdayColor(const QDate &date);

// Maps the face's Windows font names to the IPA fonts (once per process).
void registerFontSubstitutions();
QFont faceFont(const QString &family, int points);

extern const QString kMinchoFamily; // "ＭＳ Ｐ明朝"
extern const QString kGothicFamily; // "ＭＳ Ｐゴシック"

} // namespace FaceDrawing
