#pragma once

#include "Canvas.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QWidget;
class TVersionBox;
class VersionPrompts;

// The version information of the program and the one way to show it: Execute
// shows the version window modally over the owner (the parent widget).
class TAboutDialog : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString ApplicationTitle READ ApplicationTitle WRITE SetApplicationTitle)
    Q_PROPERTY(QString VerNo READ VerNo WRITE SetVerNo)
    Q_PROPERTY(QString VerNoMain READ VerNoMain WRITE SetVerNoMain)
    Q_PROPERTY(QString ProgramerName READ ProgramerName WRITE SetProgramerName)
    Q_PROPERTY(QString Year READ Year WRITE SetYear)
    Q_PROPERTY(QString Corp READ Corp WRITE SetCorp)
    Q_PROPERTY(QString UpdateName READ UpdateName WRITE SetUpdateName)
    Q_PROPERTY(QString VerStr READ VerStr WRITE SetVerStr)
    Q_PROPERTY(QString UpdateFileName READ UpdateFileName WRITE SetUpdateFileName)
    Q_PROPERTY(QString UpdateFolderName READ UpdateFolderName WRITE SetUpdateFolderName)
    Q_PROPERTY(QString UpdateDownFolder READ UpdateDownFolder WRITE SetUpdateDownFolder)
    Q_PROPERTY(uint BackColor READ BackColor WRITE SetBackColor)
    Q_PROPERTY(uint DateColor READ DateColor WRITE SetDateColor)
    Q_PROPERTY(uint TitleFontColor READ TitleFontColor WRITE SetTitleFontColor)
    Q_PROPERTY(uint VerFontColor READ VerFontColor WRITE SetVerFontColor)
    Q_PROPERTY(int JumpXY READ JumpXY WRITE SetJumpXY)
    Q_PROPERTY(int StretchMax READ StretchMax WRITE SetStretchMax)
    Q_PROPERTY(bool NoChkDownLoad READ NoChkDownLoad WRITE SetNoChkDownLoad)

public:
    explicit TAboutDialog(QObject *parent = nullptr);
    ~TAboutDialog() override;

    // Sets the values the clock gives its about component.
    void ApplyClockValues();

    // Shows the version window modally and returns when it is closed. Does
    // nothing (false) while the window is already showing.
    bool Execute();
    // The clock's "バージョン" item: the clock window's about component
    // ("AboutDialog1", made with the clock's values on first use) executed
    // over it.
    static bool ExecuteFor(QWidget *clockWindow);

    // The window Execute shows, filled from the properties (steps before the
    // modal run); colorDepth is the screen's bits per pixel.
    std::unique_ptr<TVersionBox> CreateBox(int colorDepth, QWidget *owner = nullptr) const;
    // The window while Execute runs, else null.
    TVersionBox *Box() const { return m_box; }
    bool Showing() const { return m_showing; }
    // Where the window's messages and questions go (null: message boxes).
    void SetPrompts(VersionPrompts *prompts) { m_prompts = prompts; }

    QString ApplicationTitle() const { return m_applicationTitle; }
    QString VerNo() const { return m_verNo; }
    QString VerNoMain() const { return m_verNoMain; }
    QString ProgramerName() const { return m_programerName; }
    QString Year() const { return m_year; }
    QString Corp() const { return m_corp; }
    QString UpdateName() const { return m_updateName; }
    QString VerStr() const { return m_verStr; }
    QString UpdateFileName() const { return m_updateFileName; }
    QString UpdateFolderName() const { return m_updateFolderName; }
    QString UpdateDownFolder() const { return m_updateDownFolder; }
    TColor BackColor() const { return m_backColor; }
    TColor DateColor() const { return m_dateColor; }
    TColor TitleFontColor() const { return m_titleFontColor; }
    TColor VerFontColor() const { return m_verFontColor; }
    int JumpXY() const { return m_jumpXY; }
    int StretchMax() const { return m_stretchMax; }
    bool NoChkDownLoad() const { return m_noChkDownLoad; }

    void SetApplicationTitle(const QString &v) { m_applicationTitle = v; }
    void SetVerNo(const QString &v) { m_verNo = v; }
    void SetVerNoMain(const QString &v) { m_verNoMain = v; }
    void SetProgramerName(const QString &v) { m_programerName = v; }
    void SetYear(const QString &v) { m_year = v; }
    void SetCorp(const QString &v) { m_corp = v; }
    void SetUpdateName(const QString &v) { m_updateName = v; }
    void SetVerStr(const QString &v) { m_verStr = v; }
    void SetUpdateFileName(const QString &v) { m_updateFileName = v; }
    void SetUpdateFolderName(const QString &v) { m_updateFolderName = v; }
    void SetUpdateDownFolder(const QString &v) { m_updateDownFolder = v; }
    void SetBackColor(TColor v) { m_backColor = v; }
    void SetDateColor(TColor v) { m_dateColor = v; }
    void SetTitleFontColor(TColor v) { m_titleFontColor = v; }
    void SetVerFontColor(TColor v) { m_verFontColor = v; }
    void SetJumpXY(int v) { m_jumpXY = v; }
    void SetStretchMax(int v) { m_stretchMax = v; }
    void SetNoChkDownLoad(bool v) { m_noChkDownLoad = v; }

signals:
    // The window is about to run modally (tests reach it here).
    void boxShowing(TVersionBox *box);

private:
    QString m_applicationTitle;
    QString m_verNo;
    QString m_verNoMain;
    QString m_programerName;
    QString m_year;
    QString m_corp;
    QString m_updateName;
    QString m_verStr;
    QString m_updateFileName;
    QString m_updateFolderName = QStringLiteral("DownLoadHtml");
    QString m_updateDownFolder = QStringLiteral("UpdateFile");
    TColor m_backColor = 0xBFFFF1;
    TColor m_dateColor = 0x606060;
    TColor m_titleFontColor = 0x000000;
    TColor m_verFontColor = 0x606060;
    int m_jumpXY = 2;
    int m_stretchMax = 5;
    bool m_noChkDownLoad = false;

    bool m_showing = false;
    TVersionBox *m_box = nullptr;
    VersionPrompts *m_prompts = nullptr;
};
