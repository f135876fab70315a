#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace horalux::platform {
class RegistryRoot;
}

// Shell item lists have no meaning on Linux: every list is absent (nullptr).
struct ItemIdList;
using PItemIdList = ItemIdList *;

// Startup-folder shortcuts on XDG autostart: a link is a .desktop entry whose
// Exec= names the target (a folder target is a Type=Link entry with a file
// URL). Special folders are named by the shell's folder codes. All texts are
// Unicode, so the ANSI and wide operations behave alike.
class TShellLink : public QObject {
    Q_OBJECT
public:
    static constexpr int CSIDL_DESKTOP = 0;
    static constexpr int CSIDL_PROGRAMS = 2;
    static constexpr int CSIDL_PERSONAL = 5;
    static constexpr int CSIDL_STARTUP = 7;
    static constexpr int CSIDL_DESKTOPDIRECTORY = 16;
    static constexpr int CSIDL_COMMON_PROGRAMS = 23;
    static constexpr int CSIDL_COMMON_STARTUP = 24;
    static constexpr int CSIDL_WINDOWS = 36;
    static constexpr int CSIDL_SYSTEM = 37;

    // Status of the link-reading operations.
    static constexpr int S_OK_ = 0;
    static constexpr int E_FAIL_ = int(0x80004005u);

    static QString linkExt() { return QStringLiteral(".desktop"); }

    explicit TShellLink(QObject *parent = nullptr);

    // Kept between calls; set by the create and check operations.
    bool OverwriteLink = false;
    QString LinkName;
    QString MatchPath;

    QString CreateLink(const QString &target, PItemIdList list, int code, const QString &name, bool overwrite);
    QString CreateLink2(const QString &target, PItemIdList list, const QString &folder, const QString &name, bool overwrite);
    QString CreateLink2W(const QString &target, PItemIdList list, const QString &folder, const QString &name, bool overwrite);
    void CreateDirToLink(const QString &target, PItemIdList list, const QString &folder, const QString &name, bool overwrite);
    bool ChkLink(const QString &target, PItemIdList list, const QString &name, int code);
    void DeleteLink(int code, const QString &program, const QString &name);
    bool ChkLinkOrDel(const QString &match, const QString &namePart, int code, bool del);
    bool ChkLinkFileOrDel(const QString &folder, const QString &namePart, bool del);

    // The worker: in check mode the answer is "1" when a link of the name
    // already exists, else "0"; in create mode the path of the new link file.
    // Empty when there is no target (or the folder is unknown).
    QString ShellLinkCreate(const QString &target, PItemIdList list, const QString &folder, const QString &description, bool checkMode);
    QString ShellLinkCreateW(const QString &target, PItemIdList list, const QString &folder, const QString &description, bool checkMode);

    QString GetPath(int code) const;
    // The Startup folder a registration lives in: the user's own when asked
    // for, and also when the all-users folder cannot be written by this user
    // (any normal account), so that the program still starts at its next login.
    int StartupFolderFor(bool userFolder) const;
    // Whether links can be made in the folder: it is a writable folder, or
    // the nearest existing folder above it is (mkpath makes the rest).
    static bool FolderWritable(const QString &folder);
    PItemIdList GetCodeToItemIdList(int code) const;
    bool ItemIdListFree(PItemIdList list) const;
    QString GetNameOrHandIcon(int code, void **icon, void *ignored, bool small) const;

    int GetLinkToPath(const QString &link, QString &out, QWidget *owner, bool byName);
    int GetLinkToPathWid(const QString &link, QString &out, QWidget *owner, bool byName);
    PItemIdList GetLinkToItemId(const QString &link, QWidget *owner) const;
    PItemIdList GetWideLinkToItemId(const QString &link, QWidget *owner) const;
    QString GetLinkNameToPath(const QString &resolved, const QString &link) const;
    QString GetReg_AppNameToPath(const QString &name) const;

    static QString PathToSetKugiriMog(const QString &path);
    static QString FileMogChk(const QString &text);
    static QString FileMogChkW(const QString &text) { return FileMogChk(text); }
    static void MogChange(QString &text, const QString &from, const QString &to);
    static void MogChangeW(QString &text, const QString &from, const QString &to) { MogChange(text, from, to); }
    static bool FileExistsWid(const QString &path);
    static bool DirectoryExistsWid(const QString &path);
    static bool FileFolderExistsWid(const QString &path);
    static QString ExtractFileNameW(const QString &path);
    static QString ChangeFileExtW(const QString &path, const QString &ext);
    static QString IncludeTrailingBackslashWid(const QString &path);

    // The local-machine registry that App Paths would live in; none on Linux,
    // so GetReg_AppNameToPath answers empty unless one is given.
    void setLocalMachine(horalux::platform::RegistryRoot *root) { m_localMachine = root; }

    // The .desktop text of a link (empty when the target cannot be written
    // in one, see DesktopEntry::make), and the target read back from one
    // (Exec= program, or the URL of a Type=Link entry). Empty when the file
    // is not a desktop entry.
    static QByteArray desktopEntry(const QString &target, const QString &name, const QString &description);
    static QString readLinkTarget(const QString &linkFile, bool *ok = nullptr);
    static QString quoteExecArgument(const QString &arg);

private:
    QString createWorker(const QString &target, PItemIdList list, const QString &folder, const QString &description, bool checkMode, bool wide);
    int linkToPath(const QString &link, QString &out, bool byName);

    horalux::platform::RegistryRoot *m_localMachine = nullptr;
};
