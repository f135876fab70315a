/*
 * Plays a media file either through the MCI wave-audio device (a ".wav" name) or through a
 * platform filter graph (any other name), and gives both paths the same transport, position, rate,
 * video-window, snapshot and volume calls, each of which branches on which path is open.
 * m_openMarker is the shared open flag: the MCI device id on the MCI path, 1 on the graph path, 0
 * when closed. The graph is either a full one (control, video, events) or a seeking-only one that
 * GetMediaTime builds briefly, and hasControl/hasBuilder/hasSeeking pick the branch. Graph notices
 * arrive as a queued signal and MCI notices as a custom QEvent, and both are turned into a
 * TMessage for WndProc. WndProc stops the file at its end (or loops it) and modeChanged lets
 * owners read GetMode again.
 */
#include "media/Dx8Player.h"

#include "platform/MediaGraph.h"
#include "platform/VideoWindow.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScreen>
#include <QtEndian>

#include <cstdlib>
#include <cstring>

using namespace horalux::platform;

namespace {

// Handed to the platform instead of an empty wide string.
const char16_t kEmptyWide[1] = {0};

constexpr int kBitmapInfoHeaderSize = 40;
constexpr int kBitmapFileHeaderSize = 14;

// The fields of a packed DIB's BITMAPINFOHEADER that decide its layout.
struct DibLayout {
    quint32 headerSize = 0;
    qint32 width = 0;
    qint32 height = 0; // > 0: bottom-up rows
    quint16 bitCount = 0;
    quint32 compression = 0;
    quint32 colours = 0; // entries in the colour table
    // Header size plus 4 bytes for each colour entry; bitsLength may be smaller than the rows the
    // header claims.
    qsizetype bitsOffset = 0;
    qsizetype bitsLength = 0; // what the buffer really holds after the table
};

// Reads the header of a packed DIB; false when the buffer cannot hold what it claims.
bool readDib(const QByteArray &dib, DibLayout *out)
{
    // The fields read below reach byte 36, so a shorter buffer cannot be parsed.
    if (dib.size() < kBitmapInfoHeaderSize)
        return false;
    const auto *p = reinterpret_cast<const uchar *>(dib.constData());
    DibLayout d;
    d.headerSize = qFromLittleEndian<quint32>(p);
    d.width = qFromLittleEndian<qint32>(p + 4);
    d.height = qFromLittleEndian<qint32>(p + 8);
    d.bitCount = qFromLittleEndian<quint16>(p + 14);
    d.compression = qFromLittleEndian<quint32>(p + 16);
    const quint32 clrUsed = qFromLittleEndian<quint32>(p + 32);
    // A biClrUsed of 0 means a full table for depths up to 8 bits, e.g. 8 bpp gives 256 entries
    // and 4 bpp gives 16; deeper images get no table.
    d.colours = clrUsed != 0 ? clrUsed : (d.bitCount <= 8 ? (1u << d.bitCount) : 0);
    // The 256-entry limit also keeps the offset arithmetic below small.
    if (d.headerSize < kBitmapInfoHeaderSize || d.colours > 256)
        return false;
    // Example: a 40-byte header at 8 bpp with clrUsed 0 gives 40 + 4*256 = 1064, and at 24 bpp it
    // gives 40.
    const qsizetype offset = qsizetype(d.headerSize) + 4 * qsizetype(d.colours);
    // An offset equal to the size is accepted, with bitsLength 0.
    if (offset > dib.size())
        return false;
    d.bitsOffset = offset;
    d.bitsLength = dib.size() - offset;
    *out = d;
    return true;
}

// Draws the 24x24 glyph that paintEvent shows: a dark frame, sprocket holes every 4 px from x=3
// along the top and bottom, and a note head with its stem and flag.
QPixmap makeGlyph()
{
    // A small film frame with a note: how the component looks at design time.
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.setBrush(QColor(0x40, 0x40, 0x40));
    p.drawRect(1, 3, 21, 17);
    p.setBrush(Qt::white);
    for (int x = 3; x < 21; x += 4) {
        p.drawRect(x, 4, 2, 2);
        p.drawRect(x, 17, 2, 2);
    }
    p.setPen(QColor(0x00, 0xC0, 0xFF));
    p.setBrush(QColor(0x00, 0xC0, 0xFF));
    p.drawEllipse(7, 12, 4, 3);
    p.drawLine(10, 13, 10, 8);
    p.drawLine(10, 8, 14, 9);
    return pm;
}

} // namespace

TDx8Player::TDx8Player(QWidget *parent)
    : QWidget(parent), m_graphMessageId(quint32(QEvent::registerEventType())), m_glyph(makeGlyph())
{
    setObjectName(QStringLiteral("Dx8Player"));
    resize(24, 24);
    // The component itself stays hidden; video is shown in the graph's video window inside the
    // Display host.
    setVisible(false);
}

TDx8Player::~TDx8Player() { Dx8Close(); }

// --- opening -----------------------------------------------------------------

bool TDx8Player::Open(const QString &file, bool fromStart)
{
    // The extension keeps its dot and case, e.g. "clip.VG2" gives ".VG2"; only the ".wav" test
    // here ignores case.
    const int dot = file.lastIndexOf(QLatin1Char('.'));
    m_openExtension = dot >= 0 ? file.mid(dot) : QString();
    const bool opened = m_openExtension.toLower() == QLatin1String(".wav") ? OpenMci(file) : Open2(file, fromStart);
    // Emitted whether or not the open succeeded.
    emit modeChanged();
    return opened;
}

bool TDx8Player::buildGraph(const QString &file, bool full)
{
    // The old graph is destroyed first, so at most one graph exists at a time.
    releaseGraph();
    auto *graph = new MediaGraph(this);
    if (!graph->renderFile(file, full ? MediaGraph::Build::Full : MediaGraph::Build::SeekingOnly)) {
        // A failed build leaves nothing behind.
        delete graph;
        return false;
    }
    // m_fullGraph alone separates hasControl from hasBuilder/hasSeeking; a seeking-only graph
    // makes the latter two true and hasControl false.
    m_graph = graph;
    m_fullGraph = full;
    // Queued, like the graph's window message: an owner's handler may close the player.
    connect(graph, &MediaGraph::eventsPending, this, &TDx8Player::onGraphEventsPending, Qt::QueuedConnection);
    return true;
}

void TDx8Player::releaseGraph()
{
    // Also clears m_fullGraph, so hasControl turns false together with hasBuilder.
    delete m_graph;
    m_graph = nullptr;
    m_fullGraph = false;
}

bool TDx8Player::SetIni(const QString &file)
{
    if (!buildGraph(file, true))
        return false;
    // The video window is detached and hidden, so nothing shows until SetDisplay gives it an
    // owner.
    if (auto *vw = videoWindow()) {
        vw->setOwner(nullptr);
        vw->setVideoVisible(false);
    }
    return true;
}

bool TDx8Player::SetIni2(const QString &file) { return buildGraph(file, false); }

bool TDx8Player::setGraphTimeFormat()
{
    // The graph's preferred format is tried first, then media time; lengthUs, positionUs and
    // kStepSize assume 100-ns units on this path.
    QUuid format;
    if (m_graph->queryPreferredFormat(&format))
        return m_graph->setTimeFormat(format);
    return m_graph->setTimeFormat(TIME_FORMAT_MEDIA_TIME);
}

bool TDx8Player::Open2(const QString &file, bool fromStart)
{
    m_errorText.clear();
    // An empty argument reopens the last name kept in m_fileName.
    if (!file.isEmpty())
        m_fileName = file;
    const QString name = m_fileName;
    if (m_openMarker != 0)
        Dx8Close();
    if (!SetIni(name)) {
        m_errorText = kInitFailed;
        return false;
    }
    // A graph has no device id, so 1 marks it open; any nonzero value means open.
    m_openMarker = 1;
    // The step goes back to one second of media time on each open.
    m_stepSize = kStepSize;
    if (m_display) {
        SetDisplay(m_display);
    } else if (auto *vw = videoWindow()) {
        vw->setOwner(nullptr);
        vw->setVideoVisible(false);
        vw->setMessageDrain(nullptr);
    }
    if (!setGraphTimeFormat())
        return false;
    // With fromStart false the position from before the reopen is restored, e.g. 300000000 (30 s)
    // stays 30 s even though getAvailable overwrote it with the earliest position.
    const qint64 kept = m_currentPosition;
    m_graph->getAvailable(&m_currentPosition, &m_length);
    m_openDuration = m_length;
    if (fromStart)
        m_startPosition = m_currentPosition;
    else
        m_currentPosition = kept;
    // Plays from the chosen position to the end of the available range.
    m_graph->setPositions(m_currentPosition, m_length);
    return true;
}

bool TDx8Player::OpenMci(const QString &file)
{
    // The block is chosen by m_uniFrg; MCI_OPEN writes the new device id into the same block.
    void *block = m_uniFrg ? static_cast<void *>(&m_openParmsW) : static_cast<void *>(&m_openParmsA);
    if (m_openMarker != 0)
        Dx8Close();
    m_fileName = file;
    // Declared outside the branch so its buffer lives until mciSendCommandExx returns.
    QByteArray ansi; // must outlive the open command
    if (m_uniFrg) {
        if (m_fileName.isEmpty()) {
            m_errorText = kNoFileName;
            return false;
        }
        m_openParmsW.wDeviceID = 0;
        // dwCallback carries this object as the notification target.
        m_openParmsW.dwCallback = reinterpret_cast<quintptr>(static_cast<QObject *>(this));
        m_openParmsW.lpstrDeviceType = kEmptyWide;
        m_openParmsW.lpstrElementName = Get_Wchar_t(m_fileName);
    } else {
        ansi = m_fileName.toUtf8(); // the ANSI code page here is UTF-8
        m_openParmsA.wDeviceID = 0;
        m_openParmsA.dwCallback = reinterpret_cast<quintptr>(static_cast<QObject *>(this));
        m_openParmsA.lpstrDeviceType = "";
        m_openParmsA.lpstrElementName = ansi.constData();
    }
    // No notification for the open itself: it could not be told from the end of play.
    if (mciSendCommandExx(0, MCI_OPEN, MCI_OPEN_ELEMENT, block) != 0) {
        m_errorText = kOpenErr;
        return false;
    }
    // The device id that MCI_OPEN wrote becomes the marker, which later commands and the WndProc
    // notify check compare against.
    m_openMarker = m_uniFrg ? m_openParmsW.wDeviceID : m_openParmsA.wDeviceID;
    m_openParmsA.lpstrElementName = nullptr;
    MCI_STATUS_PARMS status;
    status.dwItem = MCI_STATUS_LENGTH;
    if (mciSendCommandExx(m_openMarker, MCI_STATUS, MCI_STATUS_ITEM, &status) != 0) {
        m_errorText = kTimeErr;
        // The open still counts as a success: ErrorText is set and m_length keeps its old value.
        return true;
    }
    // Milliseconds on this path, read as a 32-bit value.
    m_length = qint64(quint32(status.dwReturn));
    return true;
}

void TDx8Player::Dx8Close()
{
    if (hasBuilder()) {
        // Only a paused or playing file is stopped before the graph goes.
        if (m_openMarker != 0 && m_cachedMode != 0)
            Stop();
        if (auto *vw = videoWindow()) {
            vw->setVideoVisible(false);
            vw->setOwner(nullptr);
            vw->setMessageDrain(nullptr);
        }
        releaseGraph();
    } else if (m_openMarker != 0) {
        if (m_cachedMode != 0)
            Stop();
        MCI_GENERIC_PARMS close;
        mciSendCommandExx(m_openMarker, MCI_CLOSE, MCI_WAIT, &close);
    }
    // modeChanged fires only on an open-to-closed change, so repeated closes stay quiet.
    const bool wasOpen = m_openMarker != 0;
    m_openMarker = 0;
    if (wasOpen)
        emit modeChanged();
}

// --- transport ---------------------------------------------------------------

int TDx8Player::GetMode()
{
    if (m_openMarker == 0)
        return 0;
    if (!hasControl())
        return GetMciStatus();
    // Waits up to TimeOut milliseconds (50 by default) for a state change to settle.
    switch (m_graph->state(m_timeOut)) {
    case MediaGraph::State::Running: return 2;
    case MediaGraph::State::Paused: return 1;
    case MediaGraph::State::Stopped: return 0;
    }
    // Fallback for any state value outside the three listed.
    return 0;
}

int TDx8Player::GetMciStatus()
{
    MCI_STATUS_PARMS status;
    status.dwItem = MCI_STATUS_MODE;
    // A failed query or any mode but play and pause reads as stopped, so owners see an end.
    if (mciSendCommandExx(m_openMarker, MCI_STATUS, MCI_STATUS_ITEM, &status) != 0)
        return 0;
    switch (quint32(status.dwReturn)) {
    case MCI_MODE_PLAY: return 2;
    case MCI_MODE_PAUSE: return 1;
    default: return 0;
    }
}

bool TDx8Player::Play()
{
    if (m_openMarker != 0) {
        if (hasControl()) {
            // The video window is attached to the current host again on each play, which also
            // applies a changed display rect.
            if (m_display)
                SetDisplay(m_display);
            if (!m_graph->run()) {
                m_errorText = kPlayError;
                return false;
            }
        } else if (!hasBuilder()) {
            // The notification goes to the owner window if one is set, otherwise to this player,
            // whose event() turns it into a WndProc call.
            QObject *callback = m_ownerWindow ? m_ownerWindow.data() : static_cast<QObject *>(this);
            m_playParms.dwCallback = reinterpret_cast<quintptr>(callback);
            if (mciSendCommandExx(m_openMarker, MCI_PLAY, MCI_NOTIFY, &m_playParms) != 0) {
                m_errorText = kPlayError;
                return false;
            }
        }
    }
    // The cached mode is later read by Pause, Step, Back and Dx8Close on the MCI path.
    m_cachedMode = GetMode();
    emit modeChanged();
    return true;
}

void TDx8Player::Stop()
{
    if (m_openMarker == 0)
        return;
    // With only a seeking graph no command is sent, but the cached mode is still refreshed.
    if (hasControl()) {
        m_graph->stop();
    } else if (!hasBuilder()) {
        // Stopping rewinds on this path.
        mciSendCommandExx(m_openMarker, MCI_STOP, 0, nullptr);
        mciSendCommandExx(m_openMarker, MCI_SEEK, MCI_SEEK_TO_START, nullptr);
    }
    m_cachedMode = GetMode();
    emit modeChanged();
}

void TDx8Player::Pause()
{
    if (m_openMarker == 0)
        return;
    if (hasControl()) {
        // A fresh query decides: paused resumes through Play, playing pauses, and stopped does
        // nothing.
        switch (GetMode()) {
        case 1:
            Play();
            break;
        case 2:
            m_graph->pause();
            m_cachedMode = GetMode();
            emit modeChanged();
            break;
        default:
            break;
        }
        return;
    }
    if (hasBuilder())
        return;
    // Decided by the cached mode, not a fresh query.
    switch (m_cachedMode) {
    case 1:
        mciSendCommandExx(m_openMarker, MCI_RESUME, 0, nullptr);
        break;
    case 2:
        mciSendCommandExx(m_openMarker, MCI_PAUSE, 0, nullptr);
        break;
    default:
        return;
    }
    // The device is asked again, because a resume or pause may not take effect.
    m_cachedMode = GetMciStatus();
    emit modeChanged();
}

void TDx8Player::Step()
{
    if (m_openMarker == 0)
        return;
    if (hasSeeking()) {
        // The test uses the cached position and the move uses a fresh one. Example: with length
        // 600000000 (60 s) and position 595000000, one more step would pass the end, so nothing
        // happens.
        if (m_currentPosition + m_stepSize > m_length)
            return;
        SetPosition(GetPosition() + m_stepSize);
    } else if (m_cachedMode != 0) {
        // On the MCI path a step is sent only while playing or paused.
        mciSendCommandExx(m_openMarker, MCI_STEP, 0, nullptr);
    }
}

void TDx8Player::Back()
{
    if (m_openMarker == 0)
        return;
    if (hasSeeking()) {
        // Example: at 5000000 (0.5 s), a one-second step back would go below 0, so nothing
        // happens.
        if (m_currentPosition - m_stepSize < 0)
            return;
        SetPosition(GetPosition() - m_stepSize);
    } else if (m_cachedMode != 0) {
        // One step of the device back; the device stops at the start.
        mciSendCommandExx(m_openMarker, MCI_STEP, MCI_STEP_REVERSE, nullptr);
    }
}

// --- positions and rate -------------------------------------------------------

// Media time is in 100-ns units on the graph path, milliseconds on the MCI path.
qint64 TDx8Player::lengthUs()
{
    // -1 means no length is known.
    if (m_openMarker == 0)
        return -1;
    // The graph may learn the length only once it runs.
    if (hasSeeking() && m_length <= 0)
        GetPosition();
    if (m_length <= 0)
        return -1;
    // Example: 600000000 in 100-ns units gives 60000000 µs, and 60000 ms gives 60000000 µs as
    // well.
    return hasSeeking() ? m_length / 10 : m_length * 1000;
}

qint64 TDx8Player::positionUs()
{
    if (m_openMarker == 0)
        return -1;
    const qint64 position = GetPosition();
    return hasSeeking() ? position / 10 : position * 1000;
}

qint64 TDx8Player::GetPosition()
{
    if (hasSeeking()) {
        RefTime current = 0, stop = 0;
        // When the query fails, the last cached values stay.
        if (m_graph->getPositions(&current, &stop)) {
            m_currentPosition = current;
            m_length = stop;
        }
        return m_currentPosition;
    }
    MCI_STATUS_PARMS status;
    status.dwItem = MCI_STATUS_POSITION;
    // Nothing open (or a failed query): the last position read or set stays.
    if (mciSendCommandExx(m_openMarker, MCI_STATUS, MCI_STATUS_ITEM, &status) == 0)
        m_currentPosition = qint64(quint32(status.dwReturn));
    return m_currentPosition;
}

void TDx8Player::SetPosition(qint64 position)
{
    if (hasSeeking()) {
        qint64 p = position;
        // For a ".vg2" file lasting more than one step, the lower bound is kVg2Lead, so
        // SetPosition(0) gives 500000; other files clamp to [0, m_openDuration].
        if (m_openExtension == QLatin1String(".vg2")) {
            if (p < kVg2Lead)
                p = kVg2Lead;
            if (position > m_openDuration - kStepSize)
                p = m_openDuration - kStepSize;
        }
        if (p < 0)
            p = 0;
        if (p > m_openDuration)
            p = m_openDuration;
        m_currentPosition = p;
        // The position is stored before this call, so on failure the modal warning shows while the
        // cache already holds the new value.
        if (!m_graph->setPositions(m_currentPosition, m_length))
            MessageShow(kPositionFailed);
        return;
    }
    m_currentPosition = position;
    // Remembers whether the file was playing, so play can resume after the seek.
    m_savedMode = m_cachedMode;
    MCI_SEEK_PARMS seek;
    seek.dwCallback = reinterpret_cast<quintptr>(m_ownerWindow.data());
    // MCI takes a 32-bit position; any higher bits are dropped.
    seek.dwTo = quint32(quint64(position) & 0xFFFFFFFFu);
    mciSendCommandExx(m_openMarker, MCI_SEEK, MCI_TO, &seek);
    // The seek stops the device, so the cache reads stopped until Play refreshes it.
    m_cachedMode = 0;
    // A seek leaves the device stopped: a playing file plays on from the new place.
    if (m_savedMode == 2)
        Play();
}

qint64 TDx8Player::GetMediaTime(const QString &file)
{
    // On the MCI path the argument is ignored and the open file's length comes back.
    if (!hasBuilder())
        return m_length;
    // On the graph path the open file is closed and not reopened; the caller must open again.
    if (m_openMarker != 0)
        Dx8Close();
    qint64 latest = 0;
    bool ok = SetIni2(file);
    if (ok) {
        // The probe counts as open, so the Dx8Close below resets the marker and emits modeChanged.
        m_openMarker = 1;
        ok = setGraphTimeFormat();
        RefTime earliest = 0;
        if (ok)
            ok = m_graph->getAvailable(&earliest, &latest);
    }
    Dx8Close();
    // Returns the end of the available range in the graph's time format, or 0 after any failed
    // step.
    return ok ? latest : 0;
}

double TDx8Player::GetPlayRate()
{
    double rate = 1.0;
    // Without a graph there is no rate but the normal one.
    if (hasSeeking() && !m_graph->getRate(&rate))
        rate = 1.0;
    return rate;
}

bool TDx8Player::SetPlayRate(double rate)
{
    // Rates outside 0.1–2.0 and the MCI path leave the rate as it is and return true; only a graph
    // that refuses the rate returns false and sets ErrorText.
    if (rate < 0.1 || rate > 2.0)
        return true;
    if (!hasSeeking())
        return true;
    if (!m_graph->setRate(rate)) {
        m_errorText = kRateUnsupported;
        return false;
    }
    return true;
}

// --- video window -------------------------------------------------------------

horalux::platform::VideoWindow *TDx8Player::videoWindow() const
{
    // nullptr on the MCI path and with a seeking-only graph.
    return hasControl() ? m_graph->videoWindow() : nullptr;
}

horalux::platform::VideoWindow *TDx8Player::VideoWindow() const { return videoWindow(); }

void TDx8Player::SetDisplay(QWidget *host)
{
    // The host is kept even when there is no video window yet, so Open2 and Play can apply it
    // later.
    m_display = host;
    auto *vw = videoWindow();
    if (!vw)
        return;
    if (host) {
        vw->setWindowPosition(m_displayRect);
        vw->setOwner(host);
        // Video-window messages go to the owner window if one is set, otherwise to this player.
        vw->setMessageDrain(m_ownerWindow ? m_ownerWindow.data() : static_cast<QObject *>(this));
        vw->setVideoVisible(true);
    } else {
        // Detaches the window without hiding it.
        vw->setOwner(nullptr);
    }
}

void TDx8Player::SetDisplayRect(const QRect &rect)
{
    // Stored so that later SetDisplay calls place the window here.
    m_displayRect = rect;
    if (auto *vw = videoWindow())
        vw->setWindowPosition(rect);
}

bool TDx8Player::SetFullScreen(bool on)
{
    auto *vw = videoWindow();
    return vw ? vw->setFullScreenMode(on) : false;
}

void TDx8Player::MovieWindowOn()
{
    if (auto *vw = videoWindow())
        vw->setVideoVisible(true);
}

void TDx8Player::MovieWindowOff()
{
    if (auto *vw = videoWindow())
        vw->setVideoVisible(false);
}

bool TDx8Player::MovieWindowVisible()
{
    auto *vw = videoWindow();
    return vw && vw->videoVisible();
}

double TDx8Player::GetFrameRate()
{
    double secondsPerFrame = 0.0;
    // Example: 25 frames per second gives 0.04.
    if (!hasControl() || !m_graph->getAvgTimePerFrame(&secondsPerFrame))
        return -1.0;
    return secondsPerFrame;
}

// --- snapshots and volume -------------------------------------------------------

QByteArray TDx8Player::currentImage()
{
    // Callers check hasControl first; m_imageSize records the byte count of the last snapshot.
    const QByteArray dib = m_graph->currentImage();
    m_imageSize = qint32(dib.size());
    return dib;
}

void TDx8Player::SaveBitmap(const QString &path)
{
    // Works only while paused; in any other mode the call silently does nothing.
    if (!hasControl() || GetMode() != 1)
        return;
    const QByteArray dib = currentImage();
    DibLayout layout;
    if (dib.isEmpty() || !readDib(dib, &layout)) {
        MessageShow(kSnapshotFailed);
        return;
    }
    // Sizes come from what the image really holds, so the header always matches the file.
    const quint32 dibLength = quint32(dib.size());
    // Example: a 320x240 image at 8 bpp is 40 + 1024 + 76800 = 77864 bytes, so bfSize is 77878 and
    // bfOffBits is 14 + 1064 = 1078.
    QByteArray fileHeader(kBitmapFileHeaderSize, '\0');
    char *h = fileHeader.data();
    qToLittleEndian<quint16>(0x4D42, h);                                          // bfType "BM"
    qToLittleEndian<quint32>(kBitmapFileHeaderSize + dibLength, h + 2);            // bfSize
    qToLittleEndian<quint32>(quint32(kBitmapFileHeaderSize + layout.bitsOffset), h + 10); // bfOffBits
    // QSaveFile writes to a temporary file and replaces the path only on commit, so an existing
    // file stays intact if the write is not committed.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return;
    out.write(fileHeader);
    out.write(dib);
    out.commit();
}

bool TDx8Player::GetBitmap(QImage &bmp)
{
    if (!hasControl() || GetMode() != 1)
        return false;
    // Cleared first, so a failed call leaves both the section and its bits pointer empty.
    m_dibSection = QImage();
    m_dibBits = nullptr;
    const QByteArray dib = currentImage();
    DibLayout layout;
    if (dib.isEmpty() || !readDib(dib, &layout))
        return false;
    m_bitmapHeader.fill(0);
    // The header part is copied; the array's last 4 bytes stay zero.
    std::memcpy(m_bitmapHeader.data(), dib.constData(), kBitmapInfoHeaderSize);

    QImage::Format format = QImage::Format_Invalid;
    // 16 bpp is read as 5-5-5, 24 bpp in BGR byte order, and 32 bpp with its fourth byte ignored;
    // any other depth fails.
    switch (layout.bitCount) {
    case 8: format = QImage::Format_Indexed8; break;
    case 16: format = QImage::Format_RGB555; break;
    case 24: format = QImage::Format_BGR888; break;
    case 32: format = QImage::Format_RGB32; break;
    default: break;
    }
    const int width = layout.width;
    // A negative height marks top-down rows; the magnitude is the row count.
    const int height = layout.height < 0 ? -layout.height : layout.height;
    // Any compressed DIB is rejected.
    if (format == QImage::Format_Invalid || layout.compression != 0 || width <= 0 || height <= 0)
        return false;
    QImage section(width, height, format);
    if (section.isNull())
        return false;
    if (format == QImage::Format_Indexed8) {
        // The image's own colours, not a zeroed single entry.
        QList<QRgb> table;
        const auto *c = reinterpret_cast<const uchar *>(dib.constData()) + layout.headerSize;
        for (quint32 i = 0; i < layout.colours; ++i)
            table.append(qRgb(c[4 * i + 2], c[4 * i + 1], c[4 * i]));
        while (table.size() < 256)
            table.append(qRgb(0, 0, 0));
        section.setColorTable(table);
    }
    // DIB rows are padded to 4 bytes like QImage's; copy only what the image holds.
    const qsizetype dibStride = ((qsizetype(width) * layout.bitCount + 31) / 32) * 4;
    const qsizetype rowBytes = qMin<qsizetype>(dibStride, section.bytesPerLine());
    const auto *bits = reinterpret_cast<const uchar *>(dib.constData()) + layout.bitsOffset;
    section.fill(0);
    for (int row = 0; row < height; ++row) {
        const qsizetype from = qsizetype(row) * dibStride;
        // Stops at the first row the buffer cannot hold; the remaining rows stay zero from the
        // fill.
        if (from + rowBytes > layout.bitsLength)
            break;
        // Bottom-up rows are flipped, so DIB row 0 lands on the last scan line.
        const int target = layout.height > 0 ? height - 1 - row : row;
        std::memcpy(section.scanLine(target), bits + from, size_t(rowBytes));
    }
    m_dibSection = section;
    // The bits pointer points into m_dibSection's own data, and bmp shares that image as an
    // implicitly shared QImage.
    m_dibBits = m_dibSection.bits();
    bmp = m_dibSection;
    return true;
}

bool TDx8Player::GetBitmap(QPixmap &bmp)
{
    QImage image;
    if (!GetBitmap(image))
        return false;
    bmp = QPixmap::fromImage(image);
    return true;
}

bool TDx8Player::MutingOnOff()
{
    long volume = 0;
    if (!hasControl() || !m_graph->getVolume(&volume))
        return false;
    // Full volume becomes silent, and any other level, partial ones included, becomes full.
    return m_graph->putVolume(volume == kVolumeFull ? kVolumeSilent : kVolumeFull);
}

// --- media types and GUIDs ------------------------------------------------------

bool TDx8Player::SetMediaType(AM_MEDIA_TYPE &mt, int bitsPerPixel)
{
    // The text is the same GUID as MEDIATYPE_Video in the header.
    mt.majortype = ChgStringToGUID(QStringLiteral("73646976-0000-0010-8000-00AA00389B71"));
    int depth = bitsPerPixel;
    if (depth <= 0) {
        // Zero or a negative depth means the primary screen's depth; with no screen the depth is 0
        // and the call fails.
        const QScreen *screen = QGuiApplication::primaryScreen();
        depth = screen ? screen->depth() : 0;
    }
    // Only the subtype depends on depth, and 16 bits always picks RGB555; on failure majortype is
    // already set and subtype is left untouched.
    switch (depth) {
    case 8: mt.subtype = MEDIASUBTYPE_RGB8; return true;
    case 16: mt.subtype = MEDIASUBTYPE_RGB555; return true;
    case 24: mt.subtype = MEDIASUBTYPE_RGB24; return true;
    case 32: mt.subtype = MEDIASUBTYPE_RGB32; return true;
    default: return false;
    }
}

void TDx8Player::MyFreeMediaType(AM_MEDIA_TYPE &mt)
{
    // Also a block whose size was left 0, so nothing leaks.
    if (mt.cbFormat != 0 || mt.pbFormat) {
        std::free(mt.pbFormat);
        mt.cbFormat = 0;
        mt.pbFormat = nullptr;
    }
    // Drops this record's shared reference.
    mt.pUnk.reset();
}

QUuid TDx8Player::TimeFormatGet(int selector)
{
    switch (selector) {
    case tfFrame: return TIME_FORMAT_FRAME;
    case tfByte: return TIME_FORMAT_BYTE;
    case tfSample: return TIME_FORMAT_SAMPLE;
    case tfField: return TIME_FORMAT_FIELD;
    case tfMediaTime: return TIME_FORMAT_MEDIA_TIME;
    default: return TIME_FORMAT_NONE; // tfNone and anything unknown
    }
}

QUuid TDx8Player::ChgStringToGUID(const QString &text)
{
    // Compiled once and shared by all calls.
    static const QRegularExpression guid(QStringLiteral(
        "^\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}$"));
    const QString written = QLatin1Char('{') + text + QLatin1Char('}');
    // The text must come without braces; "{...}" gets doubled braces and throws.
    if (!guid.match(written).hasMatch())
        throw TGuidError("not a GUID: " + text.toStdString());
    return QUuid::fromString(written);
}

void TDx8Player::MessageShow(const QString &text)
{
    // Modal, parented to the active window; it blocks until OK is pressed.
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

// --- MCI -------------------------------------------------------------------------

quint32 TDx8Player::mciSendCommandExx(quint32 deviceId, quint32 command, quintptr flags, void *params)
{
    // The wide or ANSI entry point is chosen by UniFrg, matching the parameter block that OpenMci
    // fills.
    return m_uniFrg ? mciSendCommandW(deviceId, command, flags, params)
                    : mciSendCommandA(deviceId, command, flags, params);
}

const char16_t *TDx8Player::Get_Wchar_t(const QString &text) const
{
    // The returned pointer lives only as long as text stays unchanged; an empty text gets the
    // static empty string.
    return text.isEmpty() ? kEmptyWide : reinterpret_cast<const char16_t *>(text.utf16());
}

// --- notifications ---------------------------------------------------------------

void TDx8Player::onGraphEventsPending()
{
    TMessage message;
    // Builds a synthetic message so graph notices take the same WndProc path as MCI ones.
    message.Msg = m_graphMessageId;
    WndProc(message);
}

void TDx8Player::WndProc(TMessage &Message)
{
    if (Message.Msg == m_graphMessageId && hasControl()) {
        GraphEvent event;
        // The graph may be closed by anything called from here: look again each time.
        while (hasControl() && m_graph->getEvent(&event)) {
            // At the end of the file the player stops, and with Repeat set it goes back to the
            // start position recorded by Open2 with fromStart and plays again.
            if (event.code == EC_COMPLETE) {
                Stop();
                if (m_repeat && hasSeeking()) {
                    m_graph->setPositions(m_startPosition, m_length);
                    Play();
                }
            } else if (event.code == EC_ERRORABORT || event.code == EC_USERABORT) {
                // The file cannot go on: stop, so the owner sees an end instead of waiting for ever.
                Stop();
            }
        }
        // Emitted once per drain, after the player has reacted, even if the graph was closed
        // during it.
        GraphNotify(this, Message);
        return;
    }
    // MCI notices are handled only while no graph is held.
    if (!hasBuilder() && Message.Msg == MM_MCINOTIFY) {
        // Only the end of the device open now; a late one from a closed device changes nothing.
        if (Message.WParam == MCI_NOTIFY_SUCCESSFUL && m_openMarker != 0 && quint32(Message.LParam) == m_openMarker)
            Stop();
        // A Result of 0 marks the message as handled.
        Message.Result = 0;
        return;
    }
}

void TDx8Player::GraphNotify(TDx8Player *Sender, TMessage &Message) { emit OnGraphNotify(Sender, Message); }

bool TDx8Player::event(QEvent *e)
{
    if (e->type() == MciNotifyEvent::eventType()) {
        // MciNotifyEvent carries the MCI parameters through the Qt event loop; they are repacked
        // as an MM_MCINOTIFY message.
        const auto *n = static_cast<MciNotifyEvent *>(e);
        TMessage message;
        message.Msg = MM_MCINOTIFY;
        message.WParam = n->wParam();
        message.LParam = qintptr(n->lParam());
        WndProc(message);
        return true;
    }
    // All other events get the normal widget handling.
    return QWidget::event(e);
}

void TDx8Player::paintEvent(QPaintEvent *)
{
    // Draws the design-time glyph at the top-left corner.
    QPainter(this).drawPixmap(0, 0, m_glyph);
}

void TDx8Player::Click() { emit OnClick(); }
void TDx8Player::DblClick() { emit OnDblClick(); }
void TDx8Player::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y)
{
    emit OnMouseDown(button, modifiers, x, y);
}

void TDx8Player::mousePressEvent(QMouseEvent *e)
{
    const QPoint p = e->position().toPoint();
    // Goes through the virtual MouseDown, so a subclass sees the press before the signal fires.
    MouseDown(e->button(), e->modifiers(), p.x(), p.y());
}

void TDx8Player::mouseReleaseEvent(QMouseEvent *e)
{
    const QPoint p = e->position().toPoint();
    emit OnMouseUp(e->button(), e->modifiers(), p.x(), p.y());
    // A release outside the widget, e.g. after dragging out, is not a click.
    if (rect().contains(p))
        Click();
}

// Clicks also fire on each release inside the widget, so a double click produces OnClick as well.
void TDx8Player::mouseDoubleClickEvent(QMouseEvent *) { DblClick(); }

void TDx8Player::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint p = e->position().toPoint();
    // Moves report only the modifiers and position, not a button.
    emit OnMouseMove(e->modifiers(), p.x(), p.y());
}
