/*
 * Draws one or two small analog city clocks and gives their hover text. configure loads both city
 * records and zone names; draw repaints at most once a minute unless forced, placing each set city
 * by how many are set. drawCity also stores the city's time string, which hintText joins to the
 * zone's display name.
 */
#include "CityFaces.h"

#include "FaceDrawing.h"

using namespace FaceDrawing;

void CityFaces::configure(const ClockSettings &s)
{
    m_record1 = CityRecord::fromBytes(s.tzi1);
    m_record2 = CityRecord::fromBytes(s.tzi2);
    m_zone1 = s.zone1;
    m_zone2 = s.zone2;
    // -1 matches no minute, so the first draw after configuring always paints.
    m_lastMinute = -1;
}

QPoint CityFaces::hitCentre() const
{
    switch (count()) {
    case 2: return {121, 22};
    case 1: return {125, 50};
    default: return {};
    }
}

QPoint CityFaces::centre(int city) const
{
    // With both cities set, city 1 sits on top at (121,22) and city 2 below at (126,63); a lone
    // city takes (125,50) whichever number it has.
    if (count() == 2)
        return city == 1 ? QPoint(121, 22) : QPoint(126, 63);
    if (citySet(city))
        return {125, 50};
    return {};
}

bool CityFaces::draw(Canvas &canvas, bool forced, int minute, const Style &style, const QDateTime &now)
{
    if (!forced && minute == m_lastMinute)
        return false;
    m_lastMinute = minute;
    if (count() == 0)
        return false;
    if (citySet(1))
        drawCity(canvas, centre(1), m_record1, m_hintTime1, style, now);
    if (citySet(2))
        drawCity(canvas, centre(2), m_record2, m_hintTime2, style, now);
    return true;
}

void CityFaces::drawCity(Canvas &canvas, QPoint c, const CityRecord &record, QString &hintTime, const Style &style,
                         const QDateTime &now)
{
    const QDateTime t = TimeZones::CityTime(now, record);
    // Kept so hintText shows the time of the last drawing, not of the hover.
    hintTime = t.toString(QStringLiteral("yy/MM/dd hh:mm"));
    const bool highColor = style.colorDepth > 10;

    DialStyle dial;
    dial.brush = style.dialBrush;
    drawDial(canvas, c.x() - 19, c.y() - 19, c.x() + 21, c.y() + 20, c, 17, t.time().second(), dial);

    // The top dial of a pair, or any dial below 10 bits of colour, takes the button colour; under
    // scheme 5 a lone dial at y 50 takes the window colour.
    TColor text = (c.y() < 50 || style.colorDepth < 10) ? style.colors.button : style.colors.accent;
    if (style.scheme == 5 && c.y() == 50)
        text = style.windowColor;
    QFont font = canvas.font();
    font.setPixelSize(faceFont(kGothicFamily, 8).pixelSize());
    canvas.setFont(font);
    canvas.setBrushClear();
    canvas.setFontColor(text);
    canvas.textOut(c.x() + 19, c.y() + 10, t.time().hour() < 12 ? QStringLiteral("a") : QStringLiteral("p"));
    font.setPixelSize(faceFont(kGothicFamily, 9).pixelSize());
    canvas.setFont(font);

    if (record.summerTimeOn()) {
        canvas.setPen(0x2693FF, 1);
        canvas.setBrush(0x2693FF);
        canvas.ellipse(c.x() - 4, c.y() - 4, c.x() + 5, c.y() + 5);
    }
    drawHand(canvas, c, minuteSecondAngle(t.time().minute(), t.time().second()), {0, 4, 15, 0}, highColor);
    drawHand(canvas, c, hourAngle(t.time().hour(), t.time().minute()), {0, 4, 10, 0}, highColor);
    canvas.setPen(0, 1);
    canvas.setBrush(0x808080);
    canvas.ellipse(c.x() - 1, c.y() - 1, c.x() + 2, c.y() + 2);
    canvas.setPixel(c.x(), c.y(), 0xFFFFFF);
}

QString CityFaces::hintText(int city) const
{
    const QString &zone = city == 1 ? m_zone1 : m_zone2;
    return TimeZones::ZoneDisplayName(zone, false) + QLatin1Char('\n') + hintTime(city);
}
