#include "MusicControl.h"

#include "ClockSettings.h"
#include "PathList.h"
#include "TextBytes.h"
#include "media/AudioPlayer.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <string>

namespace {

bool containsIgnoringCase(const QStringList &list, const QString &path)
{
    for (const QString &entry : list)
        if (entry.compare(path, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The extension of the file name (not of a folder above it), small letters, with its dot.
QString extensionOf(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot).toLower();
}

using TagomatFunction = const char *(*)(const char16_t *path, const char *identifier, const char *extension);

} // namespace

MusicControl::MusicControl(const ClockSettings &settings, MusicControlHost &host, AudioPlayer &player,
                           QString programDir, QString userDataDir, QObject *parent)
    : QObject(parent),
      m_settings(settings),
      m_host(host),
      m_player(player),
      m_programDir(std::move(programDir)),
      m_userDataDir(std::move(userDataDir))
{
}

bool MusicControl::isOpen() const { return m_player.IsOpen(); }

void MusicControl::setPlayButton(bool started)
{
    m_view.playCaption = started ? kStopCaption : kPlayCaption;
    m_view.playHint = started ? kStopHint : kPlayHint;
}

// Positions outside the range are pulled into it, as the up-down control
// does; Panel3 shows the position (it is the pair's associate).
void MusicControl::setPosition(int position)
{
    m_view.upDownPosition = qBound(m_view.upDownMin, position, qMax(m_view.upDownMin, m_view.upDownMax));
    m_view.panel3Caption = QString::number(m_view.upDownPosition);
}

void MusicControl::setMax(int max)
{
    m_view.upDownMax = qMax(m_view.upDownMin, max);
    setPosition(m_view.upDownPosition);
}

void MusicControl::PlaySpBtnClick()
{
    if (m_player.IsOpen()) {
        m_player.Dx8Close();
        MusicList.clear();
        setPlayButton(false);
        setMax(1);
        if (!m_host.alarmSoundActive()) {
            m_host.setPanelCaption(QString());
            m_host.setPanelHint(QString());
        }
    } else {
        ReloadAndPlay(true);
        // Without a word the button would seem broken.
        if (MusicList.isEmpty() && !m_host.alarmSoundActive()) {
            m_host.setPanelCaption(kNoPlaylistNote);
            m_host.setPanelHint(m_settings.playpath);
        }
    }
    // The number of the entry that plays (1 once stopped, as the range is 1 then).
    setPosition(PlayIndex + 1);
    m_view.panel2Visible = m_player.IsOpen();
    changed();
}

void MusicControl::LoadMusicList(QStringList &list) const
{
    list = QFileInfo(m_settings.playpath).isFile() ? PathList::read(m_settings.playpath) : QStringList();
}

void MusicControl::ReloadAndPlay(bool force)
{
    LoadMusicList(MusicList);
    // An index left from a longer list would play nothing at all.
    if (PlayIndex < 0 || PlayIndex >= MusicList.size())
        PlayIndex = 0;
    setMax(int(MusicList.size()));
    changed();
    if (force || m_player.IsOpen())
        StartTrack(PlayIndex);
}

void MusicControl::StartTrack(int index)
{
    int i = index;
    bool tried = false;
    while (i >= 0 && i < MusicList.size()) {
        TrackPath = MusicList.at(i);
        TrackIndex = i;
        if (!QFileInfo(TrackPath).isFile()) {
            // The tick passes over a missing entry once the open track has
            // ended; with nothing open there is no such tick, so pass over it now.
            if (m_player.IsOpen())
                return;
            ++i;
            PlayIndex = i;
            setPosition(i + 1);
            changed();
            continue;
        }
        if (m_player.IsOpen())
            m_player.Dx8Close();
        tried = true;
        setPlayButton(true);
        changed();
        if (m_player.Open(TrackPath, true)) {
            m_player.Play();
            QString title = ReadTrackTags(TrackPath, QStringLiteral("TIT2"));
            QString hint = TagHintText;
            if (title.isEmpty()) {
                title = QFileInfo(TrackPath).fileName();
                hint = title;
            }
            TrackTitle = title;
            const QString shown = TextBytes::shorten(title, m_host.stripCharLimit());
            if (m_host.alarmSoundActive()) {
                // Waits, paused, until the alarm sound has ended.
                m_player.Pause();
            } else {
                m_host.setPanelCaption(shown);
                m_host.setPanelHint(hint);
            }
            MusicHint = shown + QLatin1Char('|') + hint;
            changed();
            return;
        }
        ++i;
        PlayIndex = i;
        setPosition(i + 1);
        rememberUnplayable(TrackPath);
        changed();
    }
    // Nothing of the rest would play: the button must not go on saying "Stop".
    if ((tried || i != index) && !m_player.IsOpen()) {
        setPlayButton(false);
        m_view.panel2Visible = false;
        changed();
    }
}

void MusicControl::rememberUnplayable(const QString &path)
{
    if (!containsIgnoringCase(UnplayableList, path))
        UnplayableList << path;
}

void MusicControl::AdvanceOnEnd()
{
    if (!m_player.IsOpen() || m_player.GetMode() != 0)
        return;
    ++PlayIndex;
    if (PlayIndex < MusicList.size()) {
        StartTrack(PlayIndex);
    } else {
        PlayIndex = 0;
        PlaySpBtnClick();
    }
    setPosition(PlayIndex + 1);
    changed();
}

void MusicControl::UpDown1Click(int direction)
{
    int position = m_view.upDownPosition + (direction < 0 ? -1 : 1);
    if (position > m_view.upDownMax)
        position = m_view.upDownMin;
    else if (position < m_view.upDownMin)
        position = m_view.upDownMax;
    setPosition(position);
    PlayIndex = m_view.upDownPosition - 1;
    changed();
    m_host.letMessagesRun();
    StartTrack(PlayIndex);
}

void MusicControl::Panel1MouseMove()
{
    const bool alarm = m_host.alarmSoundActive();
    if (!m_view.panel2Visible)
        setPosition(PlayIndex + 1);
    m_view.panel2Visible = !MusicList.isEmpty() && !alarm;
    m_view.playVisible = !alarm;
    changed();
}

void MusicControl::Panel3MouseMove()
{
    m_view.panel3Hint = QString::number(PlayIndex + 1) + QStringLiteral("／") + QString::number(MusicList.size());
    changed();
}

void MusicControl::hideControls()
{
    if (!m_view.panel2Visible && !m_view.playVisible)
        return;
    m_view.panel2Visible = false;
    m_view.playVisible = false;
    changed();
}

QString MusicControl::tagHint(const QString &artist, const QString &album, const QString &title)
{
    return QStringLiteral("artist  : ") + artist + QLatin1Char('\n') + QStringLiteral("album : ") + album +
           QLatin1Char('\n') + QStringLiteral("title    : ") + title;
}

QString MusicControl::ReadTrackTags(const QString &path, const QString &identifier)
{
    QString title;
    TagHintText.clear();
    TrackArtist.clear();
    TrackAlbum.clear();
    // Bound anew for each track and let go before returning, so the library
    // can be replaced while the clock runs.
    QLibrary library(tagomatPath());
    if (!library.load())
        return title;
    auto tagomat = reinterpret_cast<TagomatFunction>(library.resolve("_Tagomat"));
    if (!tagomat) {
        library.unload();
        return title;
    }
    const std::u16string wide = path.toStdU16String();
    const QByteArray ext = extensionOf(path).toUtf8();
    // Each answer lives only until the next call: copy it at once.
    auto ask = [&](const QString &id) {
        const char *value = tagomat(wide.c_str(), id.toLatin1().constData(), ext.constData());
        return value ? QString::fromUtf8(value) : QString();
    };
    title = ask(identifier);
    if (!title.isEmpty()) {
        TrackArtist = ask(QStringLiteral("TPE1"));
        TrackAlbum = ask(QStringLiteral("TALB"));
        TagHintText = tagHint(TrackArtist, TrackAlbum, title);
    }
    library.unload();
    return title;
}

bool MusicControl::SaveUnplayable()
{
    const QString file = unplayableFile();
    QStringList list;
    if (QFileInfo::exists(file)) {
        bool ok = false;
        list = PathList::read(file, &ok);
        // Writing over a list we could not read would lose it.
        if (!ok)
            return false;
    }
    const QStringList loaded = list;
    for (const QString &path : std::as_const(UnplayableList))
        if (!containsIgnoringCase(list, path))
            list << path;
    if (list.size() > kUnplayableMax)
        list.erase(list.begin(), list.begin() + (list.size() - kUnplayableMax));
    if (list != loaded) {
        QDir().mkpath(m_userDataDir);
        if (!PathList::write(file, list))
            return false;
    }
    UnplayableList.clear();
    return true;
}
