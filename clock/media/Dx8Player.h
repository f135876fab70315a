#pragma once

// TDx8Player: the invisible player component. A ".wav" file is played through
// the MCI wave-audio device, every other file through a filter graph; both
// paths answer the same operations. The owner sees the end of a file by
// polling GetMode, which reports 0 once the player has stopped itself.
//
// Units: on the graph path positions, Length and StepSize are media time in
// 100-ns units (10000000 = 1 s); on the MCI path they are milliseconds.

#include "media/AudioPlayer.h"
#include "platform/MciDevice.h"

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <array>
#include <memory>
#include <stdexcept>

namespace horalux::platform {
class MediaGraph;
class VideoWindow;
} // namespace horalux::platform

// The window-message record that carried a notification.
struct TMessage {
    quint32 Msg = 0;
    quintptr WParam = 0;
    qintptr LParam = 0;
    qintptr Result = 0;
};

// Selector of TimeFormatGet.
enum TTimeFormatType2 { tfNone = 0, tfFrame = 1, tfByte = 2, tfSample = 3, tfField = 4, tfMediaTime = 5 };

// A media-type record as the graph describes a stream. pbFormat is allocated
// with std::malloc; pUnk is a shared reference released by MyFreeMediaType.
struct AM_MEDIA_TYPE {
    QUuid majortype;
    QUuid subtype;
    bool bFixedSizeSamples = false;
    bool bTemporalCompression = false;
    quint32 lSampleSize = 0;
    QUuid formattype;
    std::shared_ptr<void> pUnk;
    quint32 cbFormat = 0;
    quint8 *pbFormat = nullptr;
};

inline const QUuid MEDIATYPE_Video{0x73646976, 0x0000, 0x0010, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
inline const QUuid MEDIASUBTYPE_RGB8{0xe436eb7a, 0x524f, 0x11ce, 0x9f, 0x53, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70};
inline const QUuid MEDIASUBTYPE_RGB565{0xe436eb7b, 0x524f, 0x11ce, 0x9f, 0x53, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70};
inline const QUuid MEDIASUBTYPE_RGB555{0xe436eb7c, 0x524f, 0x11ce, 0x9f, 0x53, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70};
inline const QUuid MEDIASUBTYPE_RGB24{0xe436eb7d, 0x524f, 0x11ce, 0x9f, 0x53, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70};
inline const QUuid MEDIASUBTYPE_RGB32{0xe436eb7e, 0x524f, 0x11ce, 0x9f, 0x53, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70};

// Raised by ChgStringToGUID for a text that is not a GUID.
class TGuidError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

class TDx8Player : public QWidget, public AudioPlayer {
    Q_OBJECT
    Q_PROPERTY(QWidget *Display READ Display WRITE SetDisplay)
    Q_PROPERTY(qint64 Position READ GetPosition WRITE SetPosition)
    Q_PROPERTY(qint64 Length READ Length)
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
    Q_PROPERTY(bool Repeat READ Repeat WRITE SetRepeat)
    Q_PROPERTY(int TimeOut READ TimeOut WRITE SetTimeOut)
    Q_PROPERTY(bool UniFrg READ UniFrg WRITE SetOsVerFrg)

public:
    // Texts of failures (ErrorText) and message boxes.
    static inline const QString kInitFailed = QStringLiteral("初期化に失敗しました");
    static inline const QString kPlayError = QStringLiteral("Play Error");
    static inline const QString kRateUnsupported = QStringLiteral("デバイスがこのレートをサポートしていない。");
    static inline const QString kPositionFailed = QStringLiteral("現在位置の設定に失敗しました。");
    static inline const QString kSnapshotFailed = QStringLiteral("静止画の取得に失敗しました。");
    static inline const QString kNoFileName = QStringLiteral("not fale name");
    static inline const QString kOpenErr = QStringLiteral("open err");
    static inline const QString kTimeErr = QStringLiteral("time err");

    static constexpr qint64 kStepSize = 10000000; // 1 s of media time
    static constexpr qint64 kVg2Lead = 500000;    // ".vg2" files start 0.05 s in

    explicit TDx8Player(QWidget *parent = nullptr);
    ~TDx8Player() override;

    // Opening and closing.
    bool Open(const QString &file, bool fromStart) override;
    bool Open2(const QString &file, bool fromStart);
    bool OpenMci(const QString &file);
    bool SetIni(const QString &file);
    bool SetIni2(const QString &file);
    void Dx8Close() override;

    // Transport.
    bool Play() override;
    void Stop();
    void Pause() override; // toggles between paused and playing
    void Step();
    void Back();
    int GetMode() override; // 0 stopped or nothing open, 1 paused, 2 playing
    qint64 lengthUs() override;
    qint64 positionUs() override;

    // Positions and rate.
    qint64 GetPosition();
    void SetPosition(qint64 position);
    qint64 GetMediaTime(const QString &file);
    double GetPlayRate();
    bool SetPlayRate(double rate);

    // Video window.
    QWidget *Display() const { return m_display; }
    void SetDisplay(QWidget *host);
    void SetDisplayRect(const QRect &rect); // left, top, width, height in the host
    bool SetFullScreen(bool on);
    void MovieWindowOn();
    void MovieWindowOff();
    bool MovieWindowVisible();
    double GetFrameRate(); // seconds per frame; -1.0 without video

    // Snapshots (only while paused) and volume.
    void SaveBitmap(const QString &path);
    bool GetBitmap(QImage &bmp);
    bool GetBitmap(QPixmap &bmp);
    bool MutingOnOff();

    // Media types. bitsPerPixel 0 means the screen's depth.
    bool SetMediaType(AM_MEDIA_TYPE &mt, int bitsPerPixel = 0);
    void MyFreeMediaType(AM_MEDIA_TYPE &mt);

    static QUuid TimeFormatGet(int selector);
    // The GUID written "{" + text + "}"; throws TGuidError when it is not one.
    static QUuid ChgStringToGUID(const QString &text);
    void MessageShow(const QString &text);

    // MCI.
    quint32 mciSendCommandExx(quint32 deviceId, quint32 command, quintptr flags, void *params);
    int GetMciStatus();

    void SetOsVerFrg(bool wide) { m_uniFrg = wide; }
    void SetOwnerWnd(QObject *owner) { m_ownerWindow = owner; }
    void SetFileName(const QString &file) { m_fileName = file; }
    const char16_t *Get_Wchar_t(const QString &text) const;

    // Published properties.
    qint64 Length() const { return m_length; }
    QString FileName() const { return m_fileName; }
    bool Repeat() const { return m_repeat; }
    void SetRepeat(bool repeat) { m_repeat = repeat; }
    int TimeOut() const { return m_timeOut; }
    void SetTimeOut(int timeoutMs) { m_timeOut = timeoutMs; }
    bool UniFrg() const { return m_uniFrg; }

    // Internal state, readable for owners and tests.
    QString ErrorText() const { return m_errorText; }
    quint32 OpenMarker() const { return m_openMarker; }
    bool IsOpen() const override { return m_openMarker != 0; }
    int CachedMode() const { return m_cachedMode; }
    qint64 StepSize() const { return m_stepSize; }
    qint64 CurrentPosition() const { return m_currentPosition; }
    qint64 StartPosition() const { return m_startPosition; }
    qint64 OpenDuration() const { return m_openDuration; }
    QString OpenExtension() const { return m_openExtension; }
    QObject *OwnerWindow() const { return m_ownerWindow; }
    QRect DisplayRect() const { return m_displayRect; }
    qint32 ImageSize() const { return m_imageSize; }
    quint32 GraphMessageId() const { return m_graphMessageId; }
    // The video window of the open graph (nullptr without video).
    horalux::platform::VideoWindow *VideoWindow() const;

signals:
    // Raised by GraphNotify; connect directly to change Message.Result.
    void OnGraphNotify(TDx8Player *Sender, TMessage &Message);
    void OnClick();
    void OnDblClick();
    void OnMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    void OnMouseMove(Qt::KeyboardModifiers modifiers, int x, int y);
    void OnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    // Opened, closed, played, paused or stopped (also by itself at the end):
    // lets an observer read GetMode again instead of polling it.
    void modeChanged();

protected:
    virtual void GraphNotify(TDx8Player *Sender, TMessage &Message);
    virtual void WndProc(TMessage &Message);
    virtual void Click();
    virtual void DblClick();
    virtual void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);

    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;

private:
    // Which graph interfaces are held: a full graph has them all, the
    // seeking-only graph of GetMediaTime only the builder and seeking.
    bool hasBuilder() const { return m_graph != nullptr; }
    bool hasControl() const { return m_graph != nullptr && m_fullGraph; }
    bool hasSeeking() const { return m_graph != nullptr; }
    horalux::platform::VideoWindow *videoWindow() const;
    bool buildGraph(const QString &file, bool full);
    void releaseGraph();
    bool setGraphTimeFormat();
    QByteArray currentImage();
    void onGraphEventsPending();

    QString m_errorText;
    quint32 m_openMarker = 0;
    int m_cachedMode = 0;
    int m_timeOut = 50;
    horalux::platform::MediaGraph *m_graph = nullptr;
    bool m_fullGraph = false;
    std::array<quint8, 44> m_bitmapHeader{}; // BITMAPINFOHEADER + one colour entry
    QImage m_dibSection;                     // the last section made by GetBitmap
    uchar *m_dibBits = nullptr;
    qint32 m_imageSize = 0;
    qint64 m_stepSize = 0;
    qint64 m_currentPosition = 0;
    qint64 m_startPosition = 0;
    qint64 m_length = 0;
    qint64 m_openDuration = 0;
    QRect m_displayRect;
    QPointer<QObject> m_ownerWindow;
    bool m_repeat = false;
    bool m_uniFrg = true;
    QPointer<QWidget> m_display;
    QString m_fileName;
    QString m_openExtension;
    quint32 m_graphMessageId;
    QPixmap m_glyph;

    // MCI parameter blocks, kept for the component's life.
    horalux::platform::MCI_OPEN_PARMSA m_openParmsA;
    horalux::platform::MCI_OPEN_PARMSW m_openParmsW;
    horalux::platform::MCI_PLAY_PARMS m_playParms;
    int m_savedMode = 0;
};
