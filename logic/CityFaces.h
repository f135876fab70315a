#pragma once

#include "Canvas.h"
#include "ClockSettings.h"
#include "ColorScheme.h"
#include "options/TimeZones.h"

#include <QPoint>
#include <QDateTime>
#include <QString>

// The small world-clock faces beside the main face: up to two cities from
// "tzi1"/"tzi2" with their names "zone1"/"zone2". Draws into the face bitmap
// on a new minute or a forced drawing and keeps each city's hint text.
class CityFaces {
public:
    // Takes the records and names from the settings (after loading or the dialog).
    void configure(const ClockSettings &settings);

    int count() const { return int(!m_record1.isOff()) + int(!m_record2.isOff()); }
    bool citySet(int city) const { return city == 1 ? !m_record1.isOff() : !m_record2.isOff(); }
    // The centre the window's hit test uses (null without cities).
    QPoint hitCentre() const;
    // The faces' centres: city 1 and city 2 (null when not drawn).
    QPoint centre(int city) const;

    struct Style {
        TColor dialBrush = 0xFFF5E1;
        SchemeColors colors;
        TColor windowColor = 0;
        int scheme = 6;
        int colorDepth = 24;
    };
    // Returns whether it drew (forced or a new minute, and a city is set).
    bool draw(Canvas &canvas, bool forced, int minute, const Style &style, const QDateTime &now);

    // The city's long zone name, a line break and its time "yy/mm/dd hh:nn".
    QString hintText(int city) const;
    const QString &hintTime(int city) const { return city == 1 ? m_hintTime1 : m_hintTime2; }

private:
    void drawCity(Canvas &canvas, QPoint c, const CityRecord &record, QString &hintTime, const Style &style,
                  const QDateTime &now);

    CityRecord m_record1 = CityRecord::noCity();
    CityRecord m_record2 = CityRecord::noCity();
    QString m_zone1, m_zone2;
    QString m_hintTime1, m_hintTime2;
    int m_lastMinute = -1;
};
