#pragma once

#include "Canvas.h"
#include "platform/HttpClient.h"

#include <QByteArray>
#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QRandomGenerator>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <memory>

class QFrame;
class QLabel;
class QPushButton;
class TColorProgressBar;

namespace Ui {
class TVersionBox;
}

// What the version window asks of the user and the desktop. The window's own
// answers are message boxes, the folder dialog and the desktop's browser;
// tests put their own answers in.
class VersionPrompts {
public:
    virtual ~VersionPrompts() = default;
    // A message with only an OK button.
    virtual void Message(QWidget *owner, const QString &caption, const QString &text);
    // Yes/No; true only for Yes.
    virtual bool AskYesNo(QWidget *owner, const QString &caption, const QString &text);
    // A folder chosen by the user; empty when cancelled.
    virtual QString ChooseFolder(QWidget *owner, const QString &caption);
    virtual void OpenUrl(const QUrl &url);

    // The window's own answers.
    static VersionPrompts &standard();
};

// What an update page offers, judged against the installed version.
struct UpdatePageVerdict {
    enum Kind {
        NoUpdateFile, // the update name is not on the page
        UpToDate,
        Download,     // a newer (or any, without the check) archive of a sound name
        BadName,      // a download would be offered, but the name is no archive name of ours
    };
    Kind kind = NoUpdateFile;
    QByteArray foundFile;    // UpdateName and the 8 bytes after it, as on the page
    QByteArray foundVersion; // the 4 bytes before ".zip" in foundFile, or empty
};

// The modal version window: product, version, programmer and year lines, the
// maker's home-page link, the animated icon, and the update check with its
// download.
class TVersionBox : public QDialog {
    Q_OBJECT
public:
    explicit TVersionBox(QWidget *parent = nullptr);
    ~TVersionBox() override;

    // Controls (names as in the form).
    QFrame *Panel1 = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *Image2 = nullptr;
    QLabel *StaticText1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *StaticText2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QPushButton *OKButton = nullptr;
    QPushButton *UpdateChkBtn = nullptr;
    TColorProgressBar *ColorProgressBar1 = nullptr;
    QTimer *Timer1 = nullptr;

    // Window state.
    int IconFrame = 0;
    int IconGrow = 0;
    bool IconPressed = false;
    QPoint IconOrigin;
    bool UpdateIdle = true;
    QString FoundUpdateFile;

    // Copied from the component by Execute.
    int JumpXY = 2;
    int StretchMax = 5;
    bool NoChkDownLoad = false;
    QString UpdateFileName;   // the page's file name
    QString UpdateName;
    QString UpdateFolderName;
    QString UpdateDownFolder;
    QString VerStr;
    // Caption of the messages.
    QString AppTitle;
    // The maker's site: update page, archives and home page below it; ends in "/".
    QString SiteBase;

    horalux::platform::HttpLimits PageLimits = horalux::platform::HttpLimits::page();
    horalux::platform::HttpLimits ArchiveLimits = horalux::platform::HttpLimits::archive();

    // Handlers.
    void FormShow();
    void FormClose();
    void Timer1Timer();
    void Label4Click();
    void Image1MouseMove();
    void Image1MouseDown();
    void Panel1MouseMove();
    void UpdateChkBtnClick();

    // Colour of the information area (and of the icon's background).
    void SetPanelColor(TColor color);
    TColor PanelColor() const { return m_panelColor; }
    // The icon's 64 × 64 picture as last painted.
    const QImage &IconPicture() const { return m_iconPicture; }
    // The two 64 × 64 frames side by side on pure blue, the transparent colour.
    static QImage MakeIconFrames();

    // The page and archive addresses; empty when longer than their buffers
    // (127 and 255 bytes).
    QString PageAddress() const;
    QString ArchiveAddress(const QString &file) const;
    static UpdatePageVerdict JudgePage(const QByteArray &page, const QString &updateName, const QString &verStr,
                                       bool noCheck);

    // The site base: HORALUX_UPDATE_BASE_URL, or the maker's site; always ends in "/".
    static QString SiteBaseFromEnvironment();

    void SetPrompts(VersionPrompts *prompts) { m_prompts = prompts ? prompts : &VersionPrompts::standard(); }
    void SeedRandom(quint32 seed) { m_random.seed(seed); }
    // Whether a page check or a download is on its way.
    bool Busy() const { return m_transfer != nullptr; }

    static const QString kNoConnection;
    static const QString kNoUpdateFile;
    static const QString kUpToDate;
    static const QString kDownloadError;
    static const QString kDownloadCancelled;

public slots:
    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void CheckPage();
    void Download(const QString &file);
    void Message(const QString &text);

    std::unique_ptr<Ui::TVersionBox> ui;
    VersionPrompts *m_prompts;
    QRandomGenerator m_random;
    TColor m_panelColor = 0xFFFFFF;
    QImage m_frames;
    QImage m_iconPicture;
    horalux::platform::HttpRequest *m_transfer = nullptr;
    bool m_closing = false;
    bool m_shown = false;
};
