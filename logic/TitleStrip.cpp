/*
 * Builds the title strip's text and its rectangle over a foreground window's title bar. compose()
 * joins, in order, the window title, the local or a world city's date and time, the uptime or
 * count-timer counter, the alarm and the music, each part after a two-space gap. It keeps a
 * rotation between local time, city 1 and city 2 and a music phase that changes which track field
 * shows; both advance once per call. passSteps() moves them on by the compositions a resting clock
 * skipped, and takeForStrip() drops texts that would change nothing. The placement functions
 * derive the strip's rectangle and the pointer's position from a TitleStripTarget alone.
 */
#include "TitleStrip.h"

#include <algorithm>

#include "FaceDrawing.h"
#include "TextBytes.h"
#include "TimeEvents.h"

#include <QFileInfo>

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>

namespace {

// Added only after non-empty text, so a cleared title leaves no leading gap.
const QString kGap = QStringLiteral("  ");

} // namespace

QString TitleStripText::eraDateText(const QDate &date)
{
    QString monthDay;
    monthDay += u'/';
    FaceDrawing::appendPadded(monthDay, date.month(), 2);
    monthDay += u'/';
    FaceDrawing::appendPadded(monthDay, date.day(), 2);
    // ICU's Japanese calendar knows every era, including those to come with
    // newer ICU data. Built once: the strip asks twice a second.
    struct Era {
        std::unique_ptr<icu::SimpleDateFormat> format;
        std::unique_ptr<icu::Calendar> calendar;
    };
    // Each thread builds its formatter and calendar once; if ICU fails, both stay null and the
    // Gregorian year is used below.
    static thread_local const Era era = [] {
        Era e;
        UErrorCode status = U_ZERO_ERROR;
        // Pattern "G" formats the era name alone; the year comes from the calendar.
        auto format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(u"G"),
                                                              icu::Locale("ja_JP@calendar=japanese"), status);
        if (U_FAILURE(status))
            return e;
        // UTC here matches the noon-UTC moment formatted below, so the era and the year read the
        // same day.
        format->adoptTimeZone(icu::TimeZone::createTimeZone("Etc/UTC"));
        e.calendar.reset(format->getCalendar()->clone());
        e.format = std::move(format);
        return e;
    }();
    if (era.format && era.calendar) {
        // Noon UTC of the date: no zone can move it to another day.
        const UDate when = UDate(QDateTime(date, QTime(12, 0), Qt::UTC).toMSecsSinceEpoch());
        UErrorCode status = U_ZERO_ERROR;
        era.calendar->setTime(when, status);
        const int year = era.calendar->get(UCAL_YEAR, status);
        icu::UnicodeString name;
        era.format->format(when, name);
        if (U_SUCCESS(status) && name.length() > 0) {
            // Takes one UTF-16 unit, or two when the first is a lead surrogate, so the initial is
            // never half a character.
            const QString initial = QString::fromUtf16(reinterpret_cast<const char16_t *>(name.getBuffer()),
                                                       U16_IS_LEAD(name.charAt(0)) && name.length() > 1 ? 2 : 1);
            return initial + QString::number(year) + monthDay;
        }
    }
    // Without ICU's calendar data the Gregorian year stands in.
    return QString::number(date.year()) + monthDay;
}

QString TitleStripText::dateTimeText(const QDateTime &t, bool era)
{
    const QDate d = t.date();
    const QTime time = t.time();
    QString text;
    text.reserve(32);
    if (era) {
        text += eraDateText(d);
    } else {
        FaceDrawing::appendPadded(text, d.year(), 4);
        text += u'/';
        FaceDrawing::appendPadded(text, d.month(), 2);
        text += u'/';
        FaceDrawing::appendPadded(text, d.day(), 2);
    }
    text += QStringLiteral(" (");
    text += FaceDrawing::japaneseWeekday(d);
    text += QStringLiteral(") ");
    FaceDrawing::appendPadded(text, time.hour(), 2);
    text += u':';
    FaceDrawing::appendPadded(text, time.minute(), 2);
    text += u':';
    FaceDrawing::appendPadded(text, time.second(), 2);
    return text;
}

QString TitleStripText::cityText(const TitleStripClock &clock, bool era)
{
    // A step without its city passes on to the next city.
    if (m_rotation == 1 && clock.city1.isOff())
        m_rotation = 2;
    const CityRecord *record = nullptr;
    const QString *zone = nullptr;
    if (m_rotation == 1) {
        record = &clock.city1;
        zone = &clock.zone1;
    } else if (m_rotation == 2 && !clock.city2.isOff()) {
        record = &clock.city2;
        zone = &clock.zone2;
    }
    if (!record)
        return {};
    return u'[' + dateTimeText(TimeZones::CityTime(clock.now, *record), era) + QStringLiteral(" >") +
           TimeZones::ZoneDisplayName(*zone, true);
}

QString TitleStripText::musicText(const TitleStripPointer &pointer, const TitleStripClock &clock)
{
    const bool tagged = !clock.trackArtist.isEmpty() || !clock.trackAlbum.isEmpty();
    // Hovering the title bar or a new caption restarts the cycle. From 28, a tagged track shows
    // the artist for 8 compositions (phase 28 to 21), the album for 10 (20 to 11), the caption
    // once (10), the title for 9 (9 to 1), then the caption from then on. An empty artist or album
    // falls through to the next branch.
    if (pointer.onTitleBar || clock.musicCaption != m_lastMusicCaption) {
        m_musicPhase = tagged ? kMusicPhaseTagged : kMusicPhasePlain;
        m_lastMusicCaption = clock.musicCaption;
    }
    QString part;
    if (m_musicPhase > 20 && !clock.trackArtist.isEmpty())
        part = QStringLiteral("ART > ") + clock.trackArtist;
    else if (m_musicPhase > 10 && !clock.trackAlbum.isEmpty())
        part = QStringLiteral("ALB > ") + clock.trackAlbum;
    else if (m_musicPhase >= 1 && m_musicPhase <= 9)
        part = QStringLiteral("> ") + (tagged && !clock.trackTitle.isEmpty() ? clock.trackTitle
                                                                            : QFileInfo(clock.trackPath).fileName());
    else
        part = QStringLiteral("> ") + clock.musicCaption;
    if (m_musicPhase > 0)
        --m_musicPhase;
    return QStringLiteral("[♪") + part;
}

void TitleStripText::passSteps(int n, bool onTitleBar)
{
    if (n <= 0)
        return;
    // The music phase counts down only once a caption has been seen.
    if (!m_lastMusicCaption.isEmpty())
        m_musicPhase = std::max(0, m_musicPhase - n);
    // The rotation rests while the mouse is on the title bar.
    if (onTitleBar)
        return;
    if (n <= m_countdown) {
        m_countdown -= n;
        return;
    }
    // Counts as compose() would. For example, with countdown 2 and n = 5: after = 2, so the
    // rotation moves on once (1 + 2/13). The countdown becomes 13 - 1 - 2 = 10, which matches
    // 2→1→0→rotate(12)→11→10.
    const int after = n - m_countdown - 1; // steps after the first move on
    m_rotation = (m_rotation + 1 + after / kRotationSteps) % 3;
    m_countdown = kRotationSteps - 1 - after % kRotationSteps;
}

QString TitleStripText::compose(const QString &title, const TitleStripPointer &pointer, const TitleStripClock &clock)
{
    const int bits = clock.titlebar;
    QString text = title;
    // Bit 0x010 hides the window's own title, except while the pointer is on the title bar within
    // 100 pixels of its left end.
    if ((bits & 0x010) && !(pointer.onTitleBar && pointer.nearLeftEnd))
        text.clear();
    const bool era = eraDate(bits);
    if (!text.isEmpty())
        text += kGap;

    // The date and time: local, or the city of this rotation step.
    QString city;
    // A city shows only when bit 0x020 is set and the pointer is off the title bar; otherwise
    // local time shows.
    if (!pointer.onTitleBar && (m_rotation == 1 || m_rotation == 2) && (bits & 0x020))
        city = cityText(clock, era);
    text += city.isEmpty() ? dateTimeText(clock.now, era) : city;

    // The rotation rests while the mouse is on the title bar.
    if (!pointer.onTitleBar) {
        // Each rotation step lasts kRotationSteps compositions; the rotation cycles 0→1→2→0.
        if (m_countdown < 1) {
            m_rotation = (m_rotation + 1) % 3;
            m_countdown = kRotationSteps - 1;
        } else {
            --m_countdown;
        }
    }

    // Bit 0x080, or the pointer on the title bar, shows the counter. The count timer shows only
    // when a maximum is set.
    if (((bits & 0x080) || pointer.onTitleBar) &&
        (clock.countMode == 1 || (clock.countMode == 2 && clock.timemax > 0))) {
        if (!text.isEmpty())
            text += kGap;
        text += clock.countMode == 1 ? QStringLiteral("[LT > ") : QStringLiteral("[CT > ");
        text += TimeEvents::stripText(TimeEvents::split(clock.shownSeconds));
    }

    if (clock.alarmChecked && (bits & 0x040) && !clock.scdmsg.isEmpty()) {
        if (!text.isEmpty())
            text += kGap;
        text += u'[';
        FaceDrawing::appendPadded(text, clock.alarmHour, 2);
        text += u':';
        FaceDrawing::appendPadded(text, clock.alarmMinute, 2);
        text += QStringLiteral(" > ");
        // On the title bar the full schedule text shows; otherwise it is cut to stripCharLimit
        // bytes.
        text += pointer.onTitleBar ? clock.scdmsg : TextBytes::shorten(clock.scdmsg, clock.stripCharLimit);
    }

    if (!clock.musicCaption.isEmpty()) {
        if (!text.isEmpty())
            text += kGap;
        text += musicText(pointer, clock);
    }
    return text;
}

bool TitleStripText::takeForStrip(const QString &text, const QString &title)
{
    // A text equal to the title is refused without being remembered, so the next differing text is
    // still compared with the older shown one.
    if (text == title || text == m_lastShown)
        return false;
    m_lastShown = text;
    return true;
}

namespace TitleStripPlacement {

// Without a close box no buttons are counted. For example, with b = 20 and close, minimise and
// maximise: 22 + 40 = 62. A help box adds b only when the minimise and maximise boxes are not both
// present.
int captionButtonWidth(const TitleStripTarget &t, int b)
{
    if (!t.closeBox)
        return 0;
    int width = b + 2;
    if (t.minimiseBox || t.maximiseBox)
        width += 2 * b;
    if (t.helpBox && !(t.minimiseBox && t.maximiseBox))
        width += b;
    return width;
}

QRect titleBarRect(const TitleStripTarget &t, int b)
{
    QRect r = t.titleBar;
    // The title bar is widened by two buttons' room.
    if (t.toolWindow && (t.minimiseBox || t.maximiseBox))
        r.setRight(r.right() + 2 * b);
    return r;
}

int leftOffset(const TitleStripTarget &t, int b)
{
    return titleBarRect(t, b).left() - t.window.left() < 26 ? 0 : 4;
}

int toolWindowExtra(const TitleStripTarget &t) { return t.toolWindow ? 4 : 0; }

QRect stripRect(const TitleStripTarget &t, int b)
{
    const QRect bar = titleBarRect(t, b);
    const int width = bar.width() + toolWindowExtra(t) - captionButtonWidth(t, b);
    const int height = t.captionHeight - 2;
    // qMax(1, …) keeps the rectangle at least one pixel each way, even for tiny or button-filled
    // title bars.
    return QRect(bar.left() - leftOffset(t, b), bar.top(), qMax(1, width), qMax(1, height));
}

TitleStripPointer pointerOn(const TitleStripTarget &t, QPoint p)
{
    TitleStripPointer out;
    // The left and right edges count as inside; the caption's bottom edge is exclusive.
    out.onTitleBar = p.x() >= t.window.left() && p.x() <= t.window.right() && p.y() >= t.window.top() &&
                     p.y() < t.window.top() + t.captionHeight;
    out.nearLeftEnd = out.onTitleBar && p.x() - t.window.left() < 100;
    return out;
}

} // namespace TitleStripPlacement
