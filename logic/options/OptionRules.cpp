/*
 * Stateless helpers behind the settings dialog that need no window. They format alarm and
 * count-timer values and convert a picked time to seconds. They also turn a pipe-separated filter
 * into Qt's form, choose a dialog folder and parse the alarm edit texts. The rest build a
 * world-clock preview from a city record and map the titlebar flag word to and from seven check
 * boxes.
 */
#include "OptionRules.h"

#include "ClockSettings.h"
#include "TimeZones.h"

#include <QFileInfo>
#include <QStringList>

namespace OptionRules {

QString twelveHourText(int hour, int minute)
{
    // Hours 0 and 12 both show as 12, and 13 shows as 1.
    const int h12 = hour % 12 == 0 ? 12 : hour % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(h12, 2, 10, QLatin1Char('0'))
        .arg(minute, 2, 10, QLatin1Char('0'))
        .arg(hour < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
}

QTime minutesLater(const QDateTime &now, int minutes)
{
    const QTime t = now.time();
    // The seconds of now are dropped before adding, and QTime::addSecs wraps past midnight, which
    // is how 23:10 + 90 gives 00:40.
    const QTime later = QTime(t.hour(), t.minute()).addSecs(qint64(minutes) * 60);
    return later;
}

QString durationWords(int seconds)
{
    const int h = seconds / 3600;
    // Worked case: 3725 gives h = 1, then 125 / 60 = 2 minutes, and s = 5.
    const int m = seconds % 3600 / 60;
    const int s = seconds % 60;
    QString text;
    if (h > 0)
        text += QString::number(h) + QStringLiteral("時間");
    if (m > 0)
        text += QString::number(m) + QStringLiteral("分");
    if (s > 0)
        text += QString::number(s) + QStringLiteral("秒");
    return text.isEmpty() ? QStringLiteral("なし") : text;
}

int pickedSeconds(const QTime &time)
{
    const int s = time.hour() * 3600 + time.minute() * 60 + time.second();
    // Only the time of day counts: 10:00 gives 36000 seconds, clamped to 32400.
    return std::min(s, MaxCountSeconds);
}

QString qtFileFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Parts are taken in pairs, and a trailing description without patterns is dropped:
    // "Sound|*.wav;*.mp3" becomes "Sound (*.wav *.mp3)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out.append(parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return out.join(QStringLiteral(";;"));
}

QString dialogFolder(std::initializer_list<QString> candidates)
{
    for (const QString &folder : candidates)
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
    return QString();
}

namespace {

int numberIn(const QString &text, int max)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    // -1 marks both a non-number and an out-of-range value; " 7 " is accepted after trimming.
    return ok && v >= 0 && v <= max ? v : -1;
}

} // namespace

QTime alarmTimeOfTexts(const QString &hourText, const QString &minuteText)
{
    const int h = numberIn(hourText, 23);
    const int m = numberIn(minuteText, 59);
    if (h < 0 || m < 0)
        return QTime();
    return QTime(h, m);
}

CityPreview cityPreview(const QString &zoneEntry, const QByteArray &record, const QDateTime &localWhen)
{
    const CityRecord r = CityRecord::fromBytes(record);
    // A record that is off shows "--" and skips the time-zone lookup.
    if (r.isOff())
        return {QStringLiteral("--"), QStringLiteral("無効")};
    const QDateTime city = TimeZones::CityTime(localWhen, r);
    return {city.toString(QStringLiteral("yy/MM/dd hh:mm")), TimeZones::ZoneDisplayName(zoneEntry, false)};
}

int titlebarBits(const TitleBoxes &b)
{
    int bits = 0;
    if (b.era)
        bits |= ClockSettings::TitleEraDate;
    if (b.showInfo)
        bits |= ClockSettings::TitleShowInfo;
    if (b.noTitle)
        bits |= ClockSettings::TitleNoTitle;
    if (b.worldTimes)
        bits |= ClockSettings::TitleWorldTimes;
    if (b.alarm)
        bits |= ClockSettings::TitleAlarm;
    if (b.elapsed)
        bits |= ClockSettings::TitleElapsed;
    if (b.topMost)
        bits |= ClockSettings::TitleTopMost;
    return bits;
}

TitleBoxes titleBoxesOf(int t)
{
    TitleBoxes b;
    // Any of the low three bits checks the era box, while titlebarBits writes back only
    // ClockSettings::TitleEraDate.
    b.era = (t & 0x7) != 0;
    b.showInfo = t & ClockSettings::TitleShowInfo;
    b.noTitle = t & ClockSettings::TitleNoTitle;
    b.worldTimes = t & ClockSettings::TitleWorldTimes;
    b.alarm = t & ClockSettings::TitleAlarm;
    b.elapsed = t & ClockSettings::TitleElapsed;
    b.topMost = t & ClockSettings::TitleTopMost;
    return b;
}

} // namespace OptionRules
