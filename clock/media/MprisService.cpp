/*
 * Exposes the clock's music player on a D-Bus connection through two adaptors that hang off one
 * MprisService object. A root adaptor gives fixed identity answers, and a player adaptor reads its
 * properties from MusicRemote's current state and forwards its methods to it. Only publish()
 * creates the service: it checks the bus, registers the object path before claiming the well-known
 * name, and removes the path again if the name is refused. Changes flow back from the player's
 * modeChanged, through MusicRemote::noteChange and its stateChanged, to onStateChanged, which
 * compares the old and new states and sends one PropertiesChanged signal. The destructor gives up
 * the name and the path.
 */
#include "MprisService.h"

#include "media/Dx8Player.h"
#include "media/MusicControl.h"

#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QLoggingCategory>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <tuple>

// Quiet unless asked for (QT_LOGGING_RULES="horalux.mpris.debug=true"): most
// clocks simply run without a bus.
Q_LOGGING_CATEGORY(lcMpris, "horalux.mpris", QtInfoMsg)

namespace {

// org.mpris.MediaPlayer2: who we are. Neither raised nor quit from outside:
// the clock is a desk ornament, not a player window.
class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ CanQuit)
    Q_PROPERTY(bool CanRaise READ CanRaise)
    Q_PROPERTY(bool HasTrackList READ HasTrackList)
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)

public:
    // Parented to the service, so registerObject with ExportAdaptors exports this adaptor's
    // properties and slots at the service's path.
    explicit MprisRootAdaptor(QObject *parent) : QDBusAbstractAdaptor(parent) {}

    // Fixed answers on every read; CanQuit and CanRaise are false, so clients are told not to call
    // Raise and Quit.
    bool CanQuit() const { return false; }
    bool CanRaise() const { return false; }
    bool HasTrackList() const { return false; }
    QString Identity() const { return QStringLiteral("Horalux"); }
    // MPRIS takes the desktop file's base name without its ".desktop" suffix.
    QString DesktopEntry() const { return QStringLiteral("horalux"); }
    // Nothing is opened from outside: the clock plays its own playlist.
    QStringList SupportedUriSchemes() const { return {}; }
    QStringList SupportedMimeTypes() const { return {}; }

public slots:
    // Present because the interface declares these methods; with CanRaise and CanQuit false they
    // do nothing.
    void Raise() {}
    void Quit() {}
};

// org.mpris.MediaPlayer2.Player on MusicRemote. No seeking: the clock's own
// controls have none either, so Position is only read.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(double Rate READ Rate)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
    Q_PROPERTY(double Volume READ Volume)
    Q_PROPERTY(qlonglong Position READ Position)
    Q_PROPERTY(double MinimumRate READ Rate)
    Q_PROPERTY(double MaximumRate READ Rate)
    Q_PROPERTY(bool CanGoNext READ CanStep)
    Q_PROPERTY(bool CanGoPrevious READ CanStep)
    Q_PROPERTY(bool CanPlay READ CanPlay)
    Q_PROPERTY(bool CanPause READ CanPause)
    Q_PROPERTY(bool CanSeek READ CanSeek)
    Q_PROPERTY(bool CanControl READ CanControl)

public:
    // Keeps a reference to the MusicRemote that the service owns as a child; this adaptor is also
    // a child of the service.
    MprisPlayerAdaptor(QObject *parent, MusicRemote &remote) : QDBusAbstractAdaptor(parent), m_remote(remote) {}

    // Each property read asks the remote afresh and nothing is cached here, so a read is current
    // even when no PropertiesChanged was sent.
    QString PlaybackStatus() const { return MprisService::playbackStatus(m_remote.state().status); }
    // MinimumRate and MaximumRate read this same getter, so the allowed range is 1.0 to 1.0 and
    // the rate cannot be changed.
    double Rate() const { return 1.0; }
    QVariantMap Metadata() const { return MprisService::metadata(m_remote.state()); }
    double Volume() const { return 1.0; }
    // In microseconds, as MPRIS counts. onStateChanged never announces Position, so clients have
    // to read it.
    qlonglong Position() const { return m_remote.positionUs(); }
    // This one flag answers both CanGoNext and CanGoPrevious.
    bool CanStep() const { return m_remote.state().canStep; }
    // "♪" always answers: it plays the list or says that there is none.
    bool CanPlay() const { return true; }
    bool CanPause() const { return m_remote.state().canPause; }
    bool CanSeek() const { return false; }
    bool CanControl() const { return true; }

public slots:
    // The bus calls these slots by name. Each one only forwards to the remote, and the state
    // change that follows comes back through stateChanged.
    void Next() { m_remote.Next(); }
    void Previous() { m_remote.Previous(); }
    void Pause() { m_remote.Pause(); }
    void PlayPause() { m_remote.PlayPause(); }
    void Stop() { m_remote.Stop(); }
    void Play() { m_remote.Play(); }
    // Accepted and ignored, in line with CanSeek being false and with the empty URI scheme list.
    void Seek(qlonglong) {}
    void SetPosition(const QDBusObjectPath &, qlonglong) {}
    void OpenUri(const QString &) {}

signals:
    // Declared so the interface lists the signal; with no seeking, nothing here emits it.
    void Seeked(qlonglong position);

private:
    MusicRemote &m_remote;
};

} // namespace

// m_remote is parented to the service, and the player adaptor is created after it because it binds
// to *m_remote. modeChanged drives the remote's recomputation, and stateChanged drives the D-Bus
// notification.
MprisService::MprisService(QDBusConnection bus, MusicControl &music, TDx8Player &player)
    : m_bus(std::move(bus)), m_remote(new MusicRemote(music, player, this))
{
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this, *m_remote);
    connect(&player, &TDx8Player::modeChanged, m_remote, &MusicRemote::noteChange);
    connect(m_remote, &MusicRemote::stateChanged, this, &MprisService::onStateChanged);
}

MprisService *MprisService::publish(QDBusConnection bus, MusicControl &music, TDx8Player &player)
{
    // A disconnected bus only logs at debug level, so the clock runs on without MPRIS.
    if (!bus.isConnected()) {
        qCDebug(lcMpris) << "no session bus, no MPRIS:" << bus.lastError().message();
        return nullptr;
    }
    // The unique_ptr deletes the half-built service on every failure return below.
    std::unique_ptr<MprisService> service(new MprisService(bus, music, player));
    // The object is registered before the name is claimed, so a client that sees the name appear
    // already finds the object at the path.
    if (!bus.registerObject(kObjectPath, service.get(), QDBusConnection::ExportAdaptors))
        return nullptr;
    // This fails when another connection already holds the name.
    if (!bus.registerService(kServiceName)) {
        qCDebug(lcMpris) << kServiceName << "not taken:" << bus.lastError().message();
        bus.unregisterObject(kObjectPath);
        return nullptr;
    }
    // Deleted as a child when the player goes. The lambda below uses the service as its context
    // object, so that connection is dropped if the player removes the service first.
    service->setParent(&player);
    connect(&music, &QObject::destroyed, service.get(), [s = service.get()] { delete s; });
    // Ownership passes to the Qt parent and the destroyed connection.
    return service.release();
}

// Undoes publish() in reverse order: the name first, then the path.
MprisService::~MprisService()
{
    m_bus.unregisterService(kServiceName);
    m_bus.unregisterObject(kObjectPath);
}

// No default case, so a missing enumerator draws a compiler warning. Stopped and any out-of-range
// value reach the final return.
QString MprisService::playbackStatus(MusicRemoteState::Status status)
{
    switch (status) {
    case MusicRemoteState::Status::Playing: return QStringLiteral("Playing");
    case MusicRemoteState::Status::Paused: return QStringLiteral("Paused");
    case MusicRemoteState::Status::Stopped: break;
    }
    return QStringLiteral("Stopped");
}

QVariantMap MprisService::metadata(const MusicRemoteState &state)
{
    QVariantMap m;
    // A negative index means no track, and MPRIS then wants only the NoTrack id. Otherwise index 0
    // gives the id path ending in "/Track/1".
    if (state.trackIndex < 0) {
        m.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(kNoTrack)));
        return m;
    }
    // The entry's number in the list; the clock keeps no other identity of a track.
    m.insert(QStringLiteral("mpris:trackid"),
             QVariant::fromValue(QDBusObjectPath(kTrackPathPrefix + QString::number(state.trackIndex + 1))));
    // Turns the local path into a percent-encoded file URL; toEncoded yields ASCII, so the Latin-1
    // conversion loses nothing.
    m.insert(QStringLiteral("xesam:url"), QString::fromLatin1(QUrl::fromLocalFile(state.path).toEncoded()));
    // Empty tags are left out rather than sent as empty strings. xesam:artist is a string list in
    // the Metadata format.
    if (!state.title.isEmpty())
        m.insert(QStringLiteral("xesam:title"), state.title);
    if (!state.artist.isEmpty())
        m.insert(QStringLiteral("xesam:artist"), QStringList{state.artist});
    if (!state.album.isEmpty())
        m.insert(QStringLiteral("xesam:album"), state.album);
    // The length is sent only when known, in microseconds like Position.
    if (state.lengthUs > 0)
        m.insert(QStringLiteral("mpris:length"), qlonglong(state.lengthUs));
    return m;
}

void MprisService::onStateChanged(const MusicRemoteState &before, const MusicRemoteState &after)
{
    // Only the properties that differ go into the map. For example, a pause that changes only the
    // status from Playing to Paused sends just {PlaybackStatus: "Paused"}.
    QVariantMap changed;
    if (before.status != after.status)
        changed.insert(QStringLiteral("PlaybackStatus"), playbackStatus(after.status));
    // std::tie builds tuples of references that compare field by field. Any difference among these
    // six fields resends the whole Metadata map.
    const auto track = [](const MusicRemoteState &s) {
        return std::tie(s.trackIndex, s.path, s.title, s.artist, s.album, s.lengthUs);
    };
    if (track(before) != track(after))
        changed.insert(QStringLiteral("Metadata"), metadata(after));
    if (before.canPause != after.canPause)
        changed.insert(QStringLiteral("CanPause"), after.canPause);
    // Both step properties come from one flag, so they always change together.
    if (before.canStep != after.canStep) {
        changed.insert(QStringLiteral("CanGoNext"), after.canStep);
        changed.insert(QStringLiteral("CanGoPrevious"), after.canStep);
    }
    // No signal is sent when nothing visible changed, such as a change in position alone.
    if (changed.isEmpty())
        return;
    // Standard Properties signal: the interface name, the changed values, and an empty list of
    // invalidated names.
    QDBusMessage signal = QDBusMessage::createSignal(kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    signal << kPlayerInterface << changed << QStringList();
    m_bus.send(signal);
}

#include "MprisService.moc"
