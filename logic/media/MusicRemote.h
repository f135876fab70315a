#pragma once

// The music player as a remote control of the desktop sees it (media keys,
// the desktop's media widgets; MPRIS on Linux): what plays, and the few
// commands it may give. Window-free and bus-free: the D-Bus side only turns
// this into messages. Nothing here polls; the owner reports each change of
// the player through noteChange() and the music control's own viewChanged is
// followed, so an idle clock costs nothing.

#include <QObject>
#include <QString>

class AudioPlayer;
class MusicControl;

struct MusicRemoteState {
    enum class Status { Stopped, Paused, Playing };
    Status status = Status::Stopped;
    // PlayIndex of the open track; -1 with nothing open.
    int trackIndex = -1;
    QString path;
    QString title; // the tag's title, else the file name
    QString artist;
    QString album;
    qint64 lengthUs = -1; // -1 when not known
    bool canPause = false;
    // Stepping is the bottom panel's up-down pair, there while a list plays.
    bool canStep = false;

    bool operator==(const MusicRemoteState &) const = default;
};

class MusicRemote : public QObject {
    Q_OBJECT
public:
    // player is the music's player (Dx8Player2), which music drives too.
    MusicRemote(MusicControl &music, AudioPlayer &player, QObject *parent = nullptr);

    const MusicRemoteState &state() const { return m_state; }
    // Read when asked, not followed: it moves all the time a track plays.
    qint64 positionUs() const;

    // The commands. Play with nothing open starts the playlist as "♪" does;
    // Stop is "■"; Next and Previous step as the up-down pair does.
    void Play();
    void Pause();
    void PlayPause();
    void Stop();
    void Next();
    void Previous();

    // Something may have changed: the state is read once the current event is
    // done, so a burst of changes (open, play, tags read) is reported once.
    void noteChange();

signals:
    void stateChanged(const MusicRemoteState &before, const MusicRemoteState &after);

private:
    MusicRemoteState read() const;
    bool canStep() const;
    void refresh();

    MusicControl &m_music;
    AudioPlayer &m_player;
    MusicRemoteState m_state;
    bool m_refreshPending = false;
};
