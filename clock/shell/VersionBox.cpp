/*
 * Runs the version dialog: information labels, a two-frame alarm-clock icon animated on a 200 ms
 * timer, and an update check. A click goes to CheckPage, which fetches the page at PageAddress,
 * and JudgePage compares the version found there. Download then asks the user, picks a folder and
 * streams the archive into a QSaveFile with a progress bar, pumping events so the relabelled
 * button can cancel. m_transfer points at the stack HttpRequest while one runs; done, the
 * destructor and the cancel click use it, and m_closing suppresses follow-up messages. All user
 * prompts go through a replaceable VersionPrompts.
 */
#include "VersionBox.h"

#include "FaceDrawing.h"
#include "TextBytes.h"
#include "controls/ColorProgressBar.h"
#include "ui_VersionBox.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QSaveFile>
#include <QScreen>

#include <cmath>

using horalux::platform::HttpRequest;

namespace {

// The maker's site when HORALUX_UPDATE_BASE_URL does not name another.
const char *const kDefaultSiteBase = "https://www.vennic.jp/";
const QByteArray kUserAgent = "vennic";
// Upper bound, in bytes, of each read from a request.
constexpr int kChunkMax = 1024;
// The address buffers of the check: 128 and 256 bytes with their terminators.
constexpr int kPageAddressMax = 127;
constexpr int kArchiveAddressMax = 255;
// Key colour of the frame strip: Timer1Timer copies every pixel except those exactly equal to it.
constexpr QRgb kTransparent = 0xFF0000FF; // pure blue

void setTextColor(QWidget *w, TColor c)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, toQColor(c));
    w->setPalette(pal);
}

QFont pixelFont(const QString &family, int pixels, bool bold = false)
{
    // Called before each font is built, so every font made here goes through FaceDrawing's
    // registration first.
    FaceDrawing::registerFontSubstitutions();
    QFont f(family);
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// ASCII digits and letters only, so bytes of a UTF-8 multibyte sequence, negative as char, never
// pass.
bool isAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

} // namespace

const QString TVersionBox::kNoConnection = QStringLiteral("インターネットに接続できません。");
const QString TVersionBox::kNoUpdateFile = QStringLiteral("アップデートファイルが有りません！");
const QString TVersionBox::kUpToDate = QStringLiteral("お使いのソフトは最新のバージョンです。");
const QString TVersionBox::kDownloadError = QStringLiteral("down load error");
const QString TVersionBox::kDownloadCancelled = QStringLiteral("ダウンロードを中止しました。");

// --- the window's own prompts ---

void VersionPrompts::Message(QWidget *owner, const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, owner);
    box.exec();
}

bool VersionPrompts::AskYesNo(QWidget *owner, const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Yes | QMessageBox::No, owner);
    return box.exec() == QMessageBox::Yes;
}

QString VersionPrompts::ChooseFolder(QWidget *owner, const QString &caption)
{
    // An empty string means the dialog was cancelled; Download treats that as giving up.
    return QFileDialog::getExistingDirectory(owner, caption, QString());
}

void VersionPrompts::OpenUrl(const QUrl &url) { QDesktopServices::openUrl(url); }

VersionPrompts &VersionPrompts::standard()
{
    // One shared instance; SetPrompts(nullptr) falls back to it.
    static VersionPrompts prompts;
    return prompts;
}

// --- the window ---

TVersionBox::TVersionBox(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TVersionBox>()), m_prompts(&VersionPrompts::standard()),
      m_random(QRandomGenerator::securelySeeded())
{
    ui->setupUi(this);
    // These aliases give the designer widgets the form's names, which the rest of the file uses.
    Panel1 = ui->Panel1;
    Image1 = ui->Image1;
    Image2 = ui->Image2;
    StaticText1 = ui->StaticText1;
    Label2 = ui->Label2;
    StaticText2 = ui->StaticText2;
    Label3 = ui->Label3;
    Label4 = ui->Label4;
    OKButton = ui->OKButton;
    UpdateChkBtn = ui->UpdateChkBtn;
    ColorProgressBar1 = ui->ColorProgressBar1;
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // The icon alternates frames on each tick, so one full frame cycle takes 400 ms.
    Timer1->setInterval(200);

    // A small tool window over everything, of a fixed size.
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(298, 203);

    setFont(pixelFont(FaceDrawing::kGothicFamily, 12));
    StaticText1->setFont(pixelFont(FaceDrawing::kMinchoFamily, 16, true));
    Label2->setFont(pixelFont(FaceDrawing::kMinchoFamily, 12));
    setTextColor(Label2, 0x808080);
    StaticText2->setFont(pixelFont(FaceDrawing::kGothicFamily, 13));
    Label3->setFont(pixelFont(FaceDrawing::kMinchoFamily, 13));
    QFont link = pixelFont(FaceDrawing::kGothicFamily, 12);
    link.setUnderline(true);
    Label4->setFont(link);
    setTextColor(Label4, 0xFF0000);
    // Mouse tracking on Image1 and Panel1 makes MouseMove arrive without a button held. The
    // filters route these events to the handlers.
    Image1->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    Panel1->setMouseTracking(true);
    Image1->setMouseTracking(true);
    Image1->installEventFilter(this);
    Panel1->installEventFilter(this);
    Label4->installEventFilter(this);

    // The frames are built once; Image2 shows the whole strip, while Image1 shows one composed
    // frame.
    m_frames = MakeIconFrames();
    Image2->setPixmap(QPixmap::fromImage(m_frames));
    SetPanelColor(0xFFFFFF);
    // IconOrigin is the designer position of Image1, which the jitter in Timer1Timer offsets from.
    IconOrigin = Image1->pos();

    connect(Timer1, &QTimer::timeout, this, &TVersionBox::Timer1Timer);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(UpdateChkBtn, &QPushButton::clicked, this, &TVersionBox::UpdateChkBtnClick);

    // The site base is read once, when the dialog is constructed.
    SiteBase = SiteBaseFromEnvironment();
    AppTitle = QCoreApplication::applicationName();
}

TVersionBox::~TVersionBox()
{
    // Cancels a transfer still running when the dialog is destroyed.
    if (m_transfer)
        m_transfer->cancel();
}

QString TVersionBox::SiteBaseFromEnvironment()
{
    QString base = qEnvironmentVariable("HORALUX_UPDATE_BASE_URL").trimmed();
    if (base.isEmpty())
        base = QString::fromLatin1(kDefaultSiteBase);
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base;
}

void TVersionBox::SetPanelColor(TColor color)
{
    m_panelColor = color;
    QPalette pal = Panel1->palette();
    pal.setColor(QPalette::Window, toQColor(color));
    Panel1->setPalette(pal);
    // The icon starts as a square of the panel's colour.
    m_iconPicture = QImage(64, 64, QImage::Format_RGB32);
    m_iconPicture.fill(toQColor(color));
    Image1->setPixmap(QPixmap::fromImage(m_iconPicture));
}

QImage TVersionBox::MakeIconFrames()
{
    // A little alarm clock whose bells and hammer swing between the two frames.
    QImage img(128, 64, QImage::Format_RGB32);
    // Everything not painted keeps the key colour and is therefore transparent when composed.
    img.fill(kTransparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor rim(178, 34, 52), face(255, 250, 232), bell(232, 184, 48), dark(64, 48, 40), hand(40, 40, 56);
    for (int f = 0; f < 2; ++f) {
        // Frame f occupies x from 64f to 64f+63 of the strip.
        const int ox = f * 64;
        const int lift = f ? 2 : 0;
        // Legs.
        p.setPen(QPen(dark, 3));
        p.drawLine(ox + 18, 52, ox + 13, 59);
        p.drawLine(ox + 46, 52, ox + 51, 59);
        // Bells, lifted while ringing.
        p.setPen(QPen(dark, 1));
        p.setBrush(bell);
        // In frame 1 the bells are 2 px higher and each 1 px further outward.
        p.drawEllipse(QRect(ox + 7 - lift / 2, 6 - lift, 17, 14));
        p.drawEllipse(QRect(ox + 40 + lift / 2, 6 - lift, 17, 14));
        // Hammer between the bells, to one side or the other.
        p.setPen(QPen(dark, 2));
        p.drawLine(ox + 32, 15, ox + (f ? 37 : 27), 5);
        p.setBrush(dark);
        p.drawRect(QRect(ox + (f ? 36 : 25), 3, 3, 3));
        // Body and face.
        p.setPen(QPen(dark, 1));
        p.setBrush(rim);
        p.drawEllipse(QRect(ox + 10, 14, 44, 44));
        p.setBrush(face);
        p.drawEllipse(QRect(ox + 15, 19, 34, 34));
        // Hour marks.
        p.setPen(QPen(dark, 2));
        for (int h = 0; h < 12; ++h) {
            // Twelve marks at radius 14 around (32, 36); e.g. h = 3 gives a = π/2, so x = ox+46
            // and y = 36.
            const double a = h * M_PI / 6;
            const int x = ox + 32 + int(std::lround(std::sin(a) * 14));
            const int y = 36 - int(std::lround(std::cos(a) * 14));
            p.drawPoint(x, y);
        }
        // Hands at ten past ten; the minute hand moves on a little in the second frame.
        p.setPen(QPen(hand, 2));
        p.drawLine(ox + 32, 36, ox + 24, 30);
        p.drawLine(ox + 32, 36, ox + (f ? 43 : 42), f ? 27 : 26);
        p.setPen(QPen(rim, 1));
        p.drawLine(ox + 32, 36, ox + 32, 48);
        p.setPen(Qt::NoPen);
        p.setBrush(rim);
        p.drawRect(QRect(ox + 31, 35, 3, 3));
        if (f) {
            // Ringing strokes beside the bells.
            p.setPen(QPen(dark, 1));
            p.drawLine(ox + 2, 8, ox + 4, 10);
            p.drawLine(ox + 1, 14, ox + 4, 14);
            p.drawLine(ox + 61, 8, ox + 59, 10);
            p.drawLine(ox + 62, 14, ox + 59, 14);
        }
    }
    return img;
}

void TVersionBox::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // FormShow, with its centring and timer start, runs only on the first show.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TVersionBox::hideEvent(QHideEvent *event)
{
    // Each hide stops the timer.
    FormClose();
    QDialog::hideEvent(event);
}

void TVersionBox::FormShow()
{
    // The dialog is centred on its own screen, or on the primary screen when it has none yet.
    if (const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    Label4->adjustSize();
    // Label4 is sized to its text, then placed 16 px from the panel's right edge.
    Label4->move(Panel1->width() - Label4->width() - 16, Label4->y());
    // One immediate tick paints the icon before the first 200 ms interval passes.
    Timer1Timer();
    Timer1->start();
}

void TVersionBox::FormClose() { Timer1->stop(); }

void TVersionBox::Timer1Timer()
{
    // The frame over the panel's colour, blue being see-through.
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(toQColor(m_panelColor));
    const int ox = IconFrame * 64;
    for (int y = 0; y < 64; ++y) {
        const QRgb *src = reinterpret_cast<const QRgb *>(m_frames.constScanLine(y)) + ox;
        QRgb *dst = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < 64; ++x)
            if (src[x] != kTransparent)
                dst[x] = src[x];
    }
    m_iconPicture = picture;
    Image1->setPixmap(QPixmap::fromImage(m_iconPicture));

    // The frame painted this tick is the old IconFrame. Jitter happens on ticks switching to 1,
    // and the pulse on ticks switching to 0.
    IconFrame = IconFrame ? 0 : 1;
    if (IconFrame == 1) {
        // Jitter around the home position.
        auto offset = [this] {
            // r is drawn from [0, JumpXY), and values above JumpXY/2 wrap to negative; with JumpXY
            // = 5, {0,1,2,3,4} maps to {0,1,2,-2,-1}.
            int r = JumpXY > 0 ? int(m_random.bounded(JumpXY)) : 0;
            if (r > JumpXY / 2)
                r -= JumpXY;
            return r;
        };
        const int rx = offset();
        const int ry = offset();
        Image1->move(IconOrigin + QPoint(rx, ry));
    } else {
        // Pulse: grow or shrink a pixel within ±StretchMax.
        const int r = int(m_random.bounded(10));
        if (r > 5 && IconGrow < StretchMax)
            ++IconGrow;
        else if (r <= 4 && IconGrow > -StretchMax)
            --IconGrow;
    }
    // 64 + IconGrow, kept at least 1.
    const int side = std::max(1, 64 + IconGrow);
    Image1->resize(side, side);
}

void TVersionBox::Image1MouseMove()
{
    // Hovering makes the icon 74 px. After a press it is 54 px, and hover cannot grow it until the
    // mouse moves over Panel1.
    if (!IconPressed)
        IconGrow = 10;
}

void TVersionBox::Image1MouseDown()
{
    IconGrow = -10;
    IconPressed = true;
}

void TVersionBox::Panel1MouseMove() { IconPressed = false; }

void TVersionBox::Label4Click() { m_prompts->OpenUrl(QUrl(SiteBase)); }

bool TVersionBox::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == Image1) {
        if (type == QEvent::MouseMove)
            Image1MouseMove();
        else if (type == QEvent::MouseButtonPress)
            Image1MouseDown();
    } else if (watched == Panel1) {
        if (type == QEvent::MouseMove)
            Panel1MouseMove();
    } else if (watched == Label4) {
        if (type == QEvent::MouseButtonRelease) {
            const auto *me = static_cast<QMouseEvent *>(event);
            // Only a left-button release inside the label counts, so dragging off the label before
            // releasing does nothing.
            if (me->button() == Qt::LeftButton && Label4->rect().contains(me->position().toPoint()))
                Label4Click();
        }
    }
    // No event is consumed here.
    return QDialog::eventFilter(watched, event);
}

void TVersionBox::done(int result)
{
    // Closing while a transfer runs ends the transfer first; a running
    // download counts as cancelled.
    if (m_transfer) {
        // UpdateIdle makes the download loop stop as a cancel. m_closing stops CheckPage from
        // reporting, and stops Download when the archive is still being opened.
        m_closing = true;
        UpdateIdle = true;
        m_transfer->cancel();
    }
    QDialog::done(result);
}

void TVersionBox::Message(const QString &text) { m_prompts->Message(this, AppTitle, text); }

QString TVersionBox::PageAddress() const
{
    QString address = SiteBase;
    if (UpdateFolderName != QLatin1String(" "))
        address += UpdateFolderName.trimmed() + QLatin1Char('/');
    address += UpdateFileName;
    // TextBytes::length is checked against the buffer limit, and too long an address gives an
    // empty string.
    if (TextBytes::length(address) > kPageAddressMax)
        return QString();
    return address;
}

QString TVersionBox::ArchiveAddress(const QString &file) const
{
    // The address is SiteBase, UpdateDownFolder, "/" and the file name, checked against the 255
    // limit.
    const QString address = SiteBase + UpdateDownFolder + QLatin1Char('/') + file;
    if (TextBytes::length(address) > kArchiveAddressMax)
        return QString();
    return address;
}

UpdatePageVerdict TVersionBox::JudgePage(const QByteArray &page, const QString &updateName, const QString &verStr,
                                         bool noCheck)
{
    UpdatePageVerdict v;
    const QByteArray name = updateName.toUtf8();
    // Only the first occurrence of the name on the page is considered.
    const qsizetype at = page.indexOf(name);
    if (at < 0)
        return v;
    // The found file is the name plus the 8 bytes after it, or fewer at the page's end. E.g. name
    // "clk" on "...clk1700.zip..." gives "clk1700.zip"; ".zip" is at 7, so the version is "1700".
    v.foundFile = page.mid(at, name.size() + 8);
    const qsizetype zip = v.foundFile.indexOf(".zip");
    if (zip >= 4)
        v.foundVersion = v.foundFile.mid(zip - 4, 4);
    else if (zip >= 0)
        v.foundVersion = v.foundFile.left(zip);
    // Byte-wise, as the version texts are plain digits: "1625" < "1700".
    const bool newer = verStr.toUtf8() < v.foundVersion;
    // With noCheck the version comparison is skipped, and any archive found goes on to the name
    // check.
    if (!newer && !noCheck) {
        v.kind = UpdatePageVerdict::UpToDate;
        return v;
    }
    // The name goes into a file path and an address: only the update name,
    // four letters or digits and ".zip" will do.
    bool sound = v.foundFile.size() == name.size() + 8 && v.foundFile.endsWith(".zip");
    for (qsizetype i = name.size(); sound && i < name.size() + 4; ++i)
        sound = isAlnum(v.foundFile[i]);
    v.kind = sound ? UpdatePageVerdict::Download : UpdatePageVerdict::BadName;
    return v;
}

void TVersionBox::UpdateChkBtnClick()
{
    // UpdateIdle is false only while Download's loop runs, so this click is the cancel button; the
    // loop sees UpdateIdle and stops.
    if (!UpdateIdle) {
        // "中止" during a download.
        UpdateIdle = true;
        if (m_transfer)
            m_transfer->cancel();
        return;
    }
    // While CheckPage's request is in progress, further clicks are ignored.
    if (m_transfer)
        return; // the page is still on its way
    CheckPage();
}

void TVersionBox::CheckPage()
{
    if (!horalux::platform::httpAttemptConnect()) {
        Message(kNoConnection);
        return;
    }
    const QString address = PageAddress();
    if (address.isEmpty()) {
        Message(kNoConnection);
        return;
    }

    QByteArray page;
    bool ok = false;
    {
        HttpRequest request(kUserAgent);
        // m_transfer points at the stack request only inside this block and is cleared before the
        // request is destroyed.
        m_transfer = &request;
        UpdateChkBtn->setEnabled(false);
        if (request.open(address, PageLimits)) {
            // The chunk is what is already buffered, capped at 1024 bytes.
            qint64 chunk = std::min<qint64>(request.bytesAvailable(), kChunkMax);
            if (chunk <= 0)
                chunk = kChunkMax; // an empty answer so far must not stop the reading
            QByteArray buffer(chunk, Qt::Uninitialized);
            ok = true;
            for (;;) {
                qint64 got = 0;
                if (!request.read(buffer.data(), chunk, &got)) {
                    ok = false; // a page that broke off is no page to judge
                    break;
                }
                // A read of zero bytes ends the page.
                if (got == 0)
                    break;
                page.append(buffer.constData(), got);
            }
        }
        m_transfer = nullptr;
        UpdateChkBtn->setEnabled(true);
    }
    // Once done() has closed the dialog, the page is neither judged nor reported.
    if (m_closing)
        return;
    if (!ok) {
        Message(kNoConnection);
        return;
    }

    const UpdatePageVerdict verdict = JudgePage(page, UpdateName, VerStr, NoChkDownLoad);
    // For a Download verdict the name is all ASCII.
    FoundUpdateFile = QString::fromLatin1(verdict.foundFile);
    switch (verdict.kind) {
    case UpdatePageVerdict::NoUpdateFile:
    // An unacceptable name is reported the same way as a missing file.
    case UpdatePageVerdict::BadName:
        Message(kNoUpdateFile);
        break;
    case UpdatePageVerdict::UpToDate:
        Message(kUpToDate);
        break;
    case UpdatePageVerdict::Download:
        Download(FoundUpdateFile);
        break;
    }
}

void TVersionBox::Download(const QString &file)
{
    const QString question = QStringLiteral("最新のアップデートファイルが見つかりました。") + QLatin1Char('\n') +
                             QLatin1Char('\'') + file + QStringLiteral("' をダウンロードしますか？");
    if (!m_prompts->AskYesNo(this, QStringLiteral("Update"), question))
        return;
    QString folder = m_prompts->ChooseFolder(this, QStringLiteral("保存先を選択して下さい"));
    if (folder.isEmpty())
        return;
    // cleanPath normalises separators and drops a trailing slash, so exactly one slash separates
    // the folder from the file.
    folder = QDir::cleanPath(folder);
    const QString target = folder + QLatin1Char('/') + file;
    const QString address = ArchiveAddress(file);
    // An address too long for its buffer ends the download without a message.
    if (address.isEmpty())
        return;

    HttpRequest request(kUserAgent);
    m_transfer = &request;
    UpdateChkBtn->setEnabled(false);
    const bool opened = request.open(address, ArchiveLimits);
    // An unknown (negative) content length abandons the download like a failed open. The button is
    // re-enabled first so it can act as cancel.
    const qint64 length = opened ? request.contentLength() : -1;
    UpdateChkBtn->setEnabled(true);
    if (!opened || length < 0 || m_closing) {
        m_transfer = nullptr;
        return;
    }
    qint64 chunk = std::min<qint64>(request.bytesAvailable(), kChunkMax);
    if (chunk <= 0)
        chunk = kChunkMax; // nothing buffered yet: the usual chunk, and no division by zero
    QByteArray buffer(chunk, Qt::Uninitialized);

    // The maximum is the chunk count rounded up; e.g. 2500 bytes in chunks of 1024 give 3.
    ColorProgressBar1->SetMax(quint64((length + chunk - 1) / chunk));
    ColorProgressBar1->SetPosition(0);
    ColorProgressBar1->show();
    OKButton->hide();
    UpdateChkBtn->setText(QStringLiteral("中止"));
    // From here on, UpdateChkBtnClick treats a click as cancel.
    UpdateIdle = false;

    // Written under a temporary name beside the archive and renamed only when
    // complete, so a cancel or a failure never leaves a cut archive behind.
    QSaveFile out(target);
    bool failed = !out.open(QIODevice::WriteOnly);
    if (failed)
        Message(kDownloadError);
    while (!failed && !UpdateIdle) {
        qint64 got = 0;
        if (!request.read(buffer.data(), chunk, &got)) {
            // A read that fails after a cancel is not reported as an error.
            if (!UpdateIdle) {
                failed = true;
                Message(kDownloadError);
            }
            break;
        }
        if (got == 0)
            break;
        if (out.write(buffer.constData(), got) != got) {
            failed = true;
            Message(kDownloadError);
            break;
        }
        ColorProgressBar1->StepBy(1);
        // This lets the cancel click and a close run, and either sets UpdateIdle.
        QCoreApplication::processEvents();
    }
    // The cancel state is captured before UpdateIdle is reset at the end.
    const bool cancelled = UpdateIdle;
    // The file is committed only after a complete, uncancelled transfer, and a failed commit
    // counts as an error.
    if (!failed && !cancelled && !out.commit()) {
        failed = true;
        Message(kDownloadError);
    }
    // The temporary file is discarded, and no file is left at the target.
    if (failed || cancelled)
        out.cancelWriting();
    // Cleared before the stack request goes out of scope.
    m_transfer = nullptr;
    request.close();

    ColorProgressBar1->hide();
    UpdateChkBtn->setText(QStringLiteral("Update"));
    OKButton->show();
    // The restored buttons are repainted before any message box appears.
    QCoreApplication::processEvents();

    if (cancelled)
        Message(kDownloadCancelled);
    else if (!failed)
        m_prompts->OpenUrl(QUrl::fromLocalFile(folder));
    // Ready for the next check whatever the outcome.
    UpdateIdle = true;
}
