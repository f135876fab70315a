#pragma once

// The clock's music player on the session bus as an MPRIS 2 player, so media
// keys and the desktop's media widgets show and drive it. The logic is
// MusicRemote; this only answers D-Bus and turns its changes into
// PropertiesChanged. The instance lock keeps the name to one clock per user.

#include "media/MusicRemote.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

class MusicControl;
class TDx8Player;

class MprisService : public QObject {
    Q_OBJECT
public:
    static inline const QString kServiceName = QStringLiteral("org.mpris.MediaPlayer2.horalux");
    static inline const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
    static inline const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
    static inline const QString kNoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");
    static inline const QString kTrackPathPrefix = QStringLiteral("/org/vennic/Horalux/Track/");

    // Publishes the music player (music and its player Dx8Player2) on bus.
    // Null when the bus is not there or the name is taken: the clock then
    // runs as it does without the bus. The service goes with whichever of
    // the two goes first, so a late event never reaches a dead one.
    static MprisService *publish(QDBusConnection bus, MusicControl &music, TDx8Player &player);
    ~MprisService() override;

    MusicRemote &remote() { return *m_remote; }

    // The Metadata map of a state (a{sv}).
    static QVariantMap metadata(const MusicRemoteState &state);
    static QString playbackStatus(MusicRemoteState::Status status);

private:
    MprisService(QDBusConnection bus, MusicControl &music, TDx8Player &player);
    void onStateChanged(const MusicRemoteState &before, const MusicRemoteState &after);

    QDBusConnection m_bus;
    MusicRemote *m_remote;
};
