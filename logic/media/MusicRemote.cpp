#include "MusicRemote.h"

#include "media/AudioPlayer.h"
#include "media/MusicControl.h"

#include <utility>

MusicRemote::MusicRemote(MusicControl &music, AudioPlayer &player, QObject *parent)
    : QObject(parent), m_music(music), m_player(player)
{
    m_state = read();
    connect(&m_music, &MusicControl::viewChanged, this, &MusicRemote::noteChange);
}

MusicRemoteState MusicRemote::read() const
{
    MusicRemoteState s;
    if (!m_player.IsOpen())
        return s;
    // The alarm's and the speech's pause is the player's pause, so it reads as
    // Paused. A track at its end is the gap before the next one (the tick goes
    // on within 0.1 s, or closes the player at the list's end): no Stopped
    // flashes between two tracks.
    s.status = m_player.GetMode() == 1 ? MusicRemoteState::Status::Paused : MusicRemoteState::Status::Playing;
    s.trackIndex = m_music.TrackIndex;
    s.path = m_music.TrackPath;
    s.title = m_music.TrackTitle;
    s.artist = m_music.TrackArtist;
    s.album = m_music.TrackAlbum;
    s.lengthUs = m_player.lengthUs();
    s.canPause = s.status != MusicRemoteState::Status::Stopped;
    s.canStep = canStep();
    return s;
}

bool MusicRemote::canStep() const { return m_player.IsOpen() && !m_music.MusicList.isEmpty(); }

qint64 MusicRemote::positionUs() const { return m_player.IsOpen() ? qMax<qint64>(0, m_player.positionUs()) : 0; }

void MusicRemote::noteChange()
{
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QMetaObject::invokeMethod(this, &MusicRemote::refresh, Qt::QueuedConnection);
}

void MusicRemote::refresh()
{
    m_refreshPending = false;
    const MusicRemoteState now = read();
    if (now == m_state)
        return;
    const MusicRemoteState before = std::exchange(m_state, now);
    emit stateChanged(before, m_state);
}

void MusicRemote::Play()
{
    if (!m_player.IsOpen())
        m_music.PlaySpBtnClick();
    else if (m_player.GetMode() == 1)
        m_player.Pause(); // resumes
}

void MusicRemote::Pause()
{
    if (m_player.IsOpen() && m_player.GetMode() == 2)
        m_player.Pause();
}

void MusicRemote::PlayPause()
{
    if (!m_player.IsOpen())
        m_music.PlaySpBtnClick();
    else
        m_player.Pause(); // toggles; a file at its end stays as it is
}

void MusicRemote::Stop()
{
    if (m_player.IsOpen())
        m_music.PlaySpBtnClick();
}

void MusicRemote::Next()
{
    if (canStep())
        m_music.UpDown1Click(+1);
}

void MusicRemote::Previous()
{
    if (canStep())
        m_music.UpDown1Click(-1);
}
