#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <initializer_list>

// The settings dialog's rules that need no window.
namespace OptionRules {

// The alarm time in 12-hour form, "hh:nn am/pm": 19:05 -> "07:05 pm",
// 0:30 -> "12:30 am".
QString twelveHourText(int hour, int minute);

// The time of day minutes later than now (the date dropped): 23:10 + 90 -> 00:40.
QTime minutesLater(const QDateTime &now, int minutes);

// The count-timer duration in words: 3725 -> "1時間2分5秒", 0 -> "なし".
QString durationWords(int seconds);

// Seconds of a picked time, at most the count timer's 32400 (9 hours).
int pickedSeconds(const QTime &time);
constexpr int MaxCountSeconds = 32400;

// An open-dialog filter "desc|patterns|desc|patterns" in Qt's form
// ("desc (p1 p2);;…").
QString qtFileFilter(const QString &filter);

// Where a file dialog opens: the first candidate that is an existing
// folder (one remembered may have gone since); empty when none is.
QString dialogFolder(std::initializer_list<QString> candidates);

// The alarm time of two edit texts ("7", "5"); invalid when either is not a
// number in range (hour 0..23, minute 0..59).
QTime alarmTimeOfTexts(const QString &hourText, const QString &minuteText);

// A world-clock preview: "--" with the hint "無効" for no city, else the
// city's date and time "yy/mm/dd hh:nn" at the local date and time, with the
// zone's long display name as hint.
struct CityPreview {
    QString text;
    QString hint;
};
CityPreview cityPreview(const QString &zoneEntry, const QByteArray &record, const QDateTime &localWhen);

// "titlebar" from its seven boxes; the era box writes bit 0 alone.
struct TitleBoxes {
    bool era = false, showInfo = false, noTitle = false, worldTimes = false, alarm = false, elapsed = false,
         topMost = false;
};
int titlebarBits(const TitleBoxes &boxes);
TitleBoxes titleBoxesOf(int titlebar);

} // namespace OptionRules
