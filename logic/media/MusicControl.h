#pragma once

// The clock window's music player: plays the current playlist ("playpath")
// track by track in Dx8Player2, shows the track's title on the bottom panel
// and its tags in the panel's hint, steps with the up-down pair, and keeps the
// files that would not open for the unplayable-files list. Needs no window:
// the state of the small music controls is kept here (MusicControlView) and
// the window mirrors it; the bottom panel's text goes through the host.

#include <QObject>
#include <QString>
#include <QStringList>

class AudioPlayer;
struct ClockSettings;

// What the music control asks of the clock window.
class MusicControlHost {
public:
    virtual ~MusicControlHost() = default;
    // The alarm's schedule text is on the bottom panel.
    virtual bool alarmSoundActive() const = 0;
    // Bytes to which the panel's caption is shortened (window width / 8).
    virtual int stripCharLimit() const = 0;
    // The bottom panel Panel1.
    virtual void setPanelCaption(const QString &caption) = 0;
    virtual void setPanelHint(const QString &hint) = 0;
    // Lets pending window messages run (before a chosen track starts).
    virtual void letMessagesRun() {}
};

// The music controls inside the bottom panel, as the logic sets them.
struct MusicControlView {
    // PlaySpBtn
    QString playCaption = QStringLiteral("♪");
    QString playHint = QStringLiteral("Play");
    bool playVisible = true;
    // Panel2 (holds UpDown1 and Panel3)
    bool panel2Visible = false;
    // UpDown1: the 1-based track number, wrapping between 1 and upDownMax.
    int upDownMin = 1;
    int upDownMax = 1;
    int upDownPosition = 1;
    // Panel3
    QString panel3Caption = QStringLiteral("1");
    QString panel3Hint;
};

class MusicControl : public QObject {
    Q_OBJECT
public:
    static inline const QString kPlayCaption = QStringLiteral("♪");
    static inline const QString kPlayHint = QStringLiteral("Play");
    static inline const QString kStopCaption = QStringLiteral("■");
    static inline const QString kStopHint = QStringLiteral("Stop");
    // "♪" with a playlist that is missing or has no rows.
    static inline const QString kNoPlaylistNote = QStringLiteral("再生リストがありません");
    static inline const QString kUnplayableFileName = QStringLiteral("notplaylist.txt");
    static constexpr int kUnplayableMax = 100;
    static inline const QString kTagomatFileName = QStringLiteral("libTagomat.so");

    // player is Dx8Player2; programDir holds libTagomat.so, userDataDir the
    // unplayable-files list. Both folder names end with '/'.
    MusicControl(const ClockSettings &settings, MusicControlHost &host, AudioPlayer &player, QString programDir,
                 QString userDataDir, QObject *parent = nullptr);

    // Operations of the window (named after the window's handlers).
    void PlaySpBtnClick();
    void ReloadAndPlay(bool force);
    void LoadMusicList(QStringList &list) const;
    void StartTrack(int index);
    void AdvanceOnEnd();
    // The up-down pair was stepped: +1 next, -1 previous (wrapping).
    void UpDown1Click(int direction);
    void Panel1MouseMove();
    void Panel3MouseMove();
    // Hidden when the cursor leaves the window.
    void hideControls();
    QString ReadTrackTags(const QString &path, const QString &identifier);
    // Merges UnplayableList into notplaylist.txt; false when the file could
    // not be read or written (the list is then kept for the next try).
    bool SaveUnplayable();

    QString unplayableFile() const { return m_userDataDir + kUnplayableFileName; }
    QString tagomatPath() const { return m_programDir + kTagomatFileName; }
    bool isOpen() const;

    // The tag hint: artist, album and title on three lines.
    static QString tagHint(const QString &artist, const QString &album, const QString &title);

    // State read by the window, the title strip and the playlist editor.
    QStringList MusicList;
    int PlayIndex = 0;
    QStringList UnplayableList;
    QString TrackPath;
    // The entry TrackPath came from; PlayIndex may run ahead of it while the
    // up-down pair steps.
    int TrackIndex = -1;
    QString TrackTitle;
    QString TrackArtist;
    QString TrackAlbum;
    QString TagHintText;
    QString MusicHint;

    const MusicControlView &view() const { return m_view; }

signals:
    // The controls' state changed: the window copies it to its widgets.
    void viewChanged();

private:
    void setPlayButton(bool started);
    void setPosition(int position);
    void setMax(int max);
    void rememberUnplayable(const QString &path);
    void changed() { emit viewChanged(); }

    const ClockSettings &m_settings;
    MusicControlHost &m_host;
    AudioPlayer &m_player;
    QString m_programDir;
    QString m_userDataDir;
    MusicControlView m_view;
};
