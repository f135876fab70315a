#pragma once

// The title strip's text and its place over the foreground window's title
// bar, without any window: the tracker (TitleStripTracker) feeds these from
// the desktop and the clock, and the tests drive them directly.

#include "options/TimeZones.h"

#include <QDateTime>
#include <QRect>
#include <QString>

// What the clock knows that the strip repeats.
struct TitleStripClock {
    int titlebar = 0; // "titlebar" bits
    QDateTime now;    // local date and time
    // World-clock cities: "tzi1"/"zone1" and "tzi2"/"zone2".
    CityRecord city1 = CityRecord::noCity();
    CityRecord city2 = CityRecord::noCity();
    QString zone1, zone2;
    // The centre box's counter.
    int countMode = 0; // 0 current time, 1 uptime, 2 count timer
    int timemax = 0;
    int shownSeconds = 0;
    // The alarm: NewCheckBox2, "hour", "min", "scdmsg".
    bool alarmChecked = false;
    int alarmHour = 0;
    int alarmMinute = 0;
    QString scdmsg;
    int stripCharLimit = 16; // bytes (the clock's width / 8)
    // The music: its caption on the bottom panel and the playing track's tags.
    QString musicCaption;
    QString trackArtist, trackAlbum, trackTitle, trackPath;
};

// Where the mouse is, as far as the text cares.
struct TitleStripPointer {
    bool onTitleBar = false;
    bool nearLeftEnd = false; // on the title bar within 100 pixels of the window's left edge
};

class TitleStripText {
public:
    // Compositions per step of the local time / city 1 / city 2 rotation (6.5 s).
    static constexpr int kRotationSteps = 13;
    static constexpr int kMusicPhaseTagged = 28; // a track with an artist or album
    static constexpr int kMusicPhasePlain = 10;

    // One composition (every 500 ms) for a target window with this title.
    QString compose(const QString &title, const TitleStripPointer &pointer, const TitleStripClock &clock);

    // Whether the text goes into the strip: it differs from the window's own
    // title and from what the strip shows already. Remembers it when it does.
    bool takeForStrip(const QString &text, const QString &title);
    const QString &lastShown() const { return m_lastShown; }

    // Counts n compositions a resting clock did not make, with the pointer
    // where it was.
    void passSteps(int n, bool onTitleBar);
    // Compositions until the rotation moves on.
    int stepsToRotation() const { return m_countdown + 1; }

    int rotationIndex() const { return m_rotation; }
    int musicPhase() const { return m_musicPhase; }

    // "yyyy/mm/dd (aaa) hh:nn:ss", or with the era form "ge/mm/dd" first.
    static QString dateTimeText(const QDateTime &t, bool era);
    // The Japanese era's initial and year with the month and day: 令8/12/12.
    static QString eraDateText(const QDate &date);
    // The era date form is used when bits 0-2 of "titlebar" are exactly 1.
    static bool eraDate(int titlebar) { return (titlebar & 0x7) == 1; }

private:
    QString cityText(const TitleStripClock &clock, bool era);
    QString musicText(const TitleStripPointer &pointer, const TitleStripClock &clock);

    int m_rotation = 0;                      // 0 local time, 1 city 1, 2 city 2
    int m_countdown = kRotationSteps - 1;    // compositions left in this step
    int m_musicPhase = 0;
    QString m_lastMusicCaption;
    QString m_lastShown;
};

// The foreground window as the strip's placement sees it (screen pixels).
struct TitleStripTarget {
    QRect window;          // the window with its frame
    QRect titleBar;        // the title bar, caption buttons included
    int captionHeight = 0; // height of the title bar
    bool toolWindow = false;
    bool closeBox = false; // the window menu / close button
    bool minimiseBox = false;
    bool maximiseBox = false;
    bool helpBox = false;
};

namespace TitleStripPlacement {

// The room the caption buttons take from the right of the title bar; b is the
// width of one button.
int captionButtonWidth(const TitleStripTarget &t, int b);
// Tool windows draw no minimise or maximise button: their title bar reaches
// over that room.
QRect titleBarRect(const TitleStripTarget &t, int b);
// 4 when the title bar starts at least 26 pixels in from the window's left
// edge (behind a window icon), else 0.
int leftOffset(const TitleStripTarget &t, int b);
int toolWindowExtra(const TitleStripTarget &t);

// The strip's rectangle over the title bar: from its left (less the left
// offset) to the caption buttons, two pixels lower than the caption. Never
// empty, so that the window can be shown.
QRect stripRect(const TitleStripTarget &t, int b);

// Whether the pointer is on the title bar and near its left end.
TitleStripPointer pointerOn(const TitleStripTarget &t, QPoint pointer);

} // namespace TitleStripPlacement
