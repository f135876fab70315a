// The version window's update check and download, against a server of our
// own on 127.0.0.1 that runs in the window thread. The window's questions are
// answered by the test.

#include "shell/AboutDialog.h"
#include "shell/VersionBox.h"
#include "controls/ColorProgressBar.h"
#include "support/HttpTestServer.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using horalux::test::HttpTestResponse;
using horalux::test::HttpTestServer;
using horalux::test::ScopedEnv;

namespace {

// Caption the window gives its own messages; every message check compares against it.
const QString kTitle = QStringLiteral("Horalux");
// Page path relative to the site: the clock's UpdateFolderName, a slash and UpdateFileName. Routes
// are given without a leading slash, while requested paths carry one.
const QByteArray kPagePath = "DownLoadHtml/UpdateFilePageFree.html";

// One prompt as recorded: its caption and its text.
struct Shown {
    QString caption;
    QString text;
};

// Answers the window's questions as scripted and records everything it asked.
struct ScriptedPrompts : VersionPrompts {
    QList<Shown> messages;
    QList<Shown> questions;
    QStringList folderCaptions;
    QList<QUrl> opened;
    // Answer given to every yes/no question. Tests set it to false to stop before the archive is
    // fetched.
    bool answerYes = true;
    // Folder returned by ChooseFolder. The tests clear it to act as the user cancelling the folder
    // choice.
    QString folder;
    // Called after each message is recorded, so a test can time the moment the message appeared.
    std::function<void()> onMessage;

    void Message(QWidget *, const QString &caption, const QString &text) override
    {
        messages.append({caption, text});
        if (onMessage)
            onMessage();
    }
    bool AskYesNo(QWidget *, const QString &caption, const QString &text) override
    {
        questions.append({caption, text});
        return answerYes;
    }
    QString ChooseFolder(QWidget *, const QString &caption) override
    {
        folderCaptions.append(caption);
        return folder;
    }
    void OpenUrl(const QUrl &url) override { opened.append(url); }

    QStringList texts() const
    {
        QStringList t;
        for (const auto &m : messages)
            t.append(m.text);
        return t;
    }
};

// Bytes that are the same for the same seed and span 0 to 255, zero included, so a written archive
// can be compared with what was served byte for byte.
QByteArray randomBytes(qsizetype n, quint32 seed)
{
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator gen(seed);
    for (qsizetype i = 0; i < n; ++i)
        b[i] = char(gen.bounded(256));
    return b;
}

// A small page whose link points one folder up into UpdateFile, with CRLF line ends. The judging
// cases show that only the text after the update name matters, not the link markup around it.
QByteArray pageWith(const QByteArray &name)
{
    return "<html><body><p>Horalux update</p>\r\n<a href=\"../UpdateFile/" + name + "\">" + name +
           "</a></body></html>\r\n";
}

// A version window of the clock's values, its site on the test server.
struct Fixture {
    // Members are built in declaration order, so the server exists before base reads its URL. box
    // comes last, so it is destroyed before the component, the folder and the server.
    HttpTestServer server;
    // Points the window's site at the local server for the fixture's lifetime.
    ScopedEnv base{"HORALUX_UPDATE_BASE_URL", server.baseUrl().toUtf8()};
    ScriptedPrompts prompts;
    QTemporaryDir dir;
    TAboutDialog about;
    std::unique_ptr<TVersionBox> box;

    // The prompts are given to the component before any box is made, so every box from make() asks
    // the test instead of showing dialogs. ChooseFolder answers with the temporary folder.
    Fixture()
    {
        about.ApplyClockValues();
        about.SetPrompts(&prompts);
        prompts.folder = dir.path();
    }
    // CreateBox reads the component's values when called. Tests therefore change the component
    // (SetNoChkDownLoad and the like) before make(), and change box fields such as limits only
    // after it.
    TVersionBox &make()
    {
        box = about.CreateBox(24);
        return *box;
    }
    // Hidden and system entries are listed too, so any temporary or partial file left behind by a
    // download would still be seen.
    QStringList filesInFolder() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }
};

} // namespace

// JudgePage finds the first occurrence of the update name, with case mattering, and takes it plus
// the next 8 characters as the file: 18 characters here, fewer when the page ends sooner. The
// version is the text between the name and ".zip" when ".zip" ends within those 8; otherwise it is
// empty. Versions are compared as text, so "16b1" beats "1625" because 'b' sorts after '2'.
TEST(AboutUpdate, JudgesThePage)
{
    struct Case {
        const char *name;
        QByteArray page;
        const char *verStr;
        bool noCheck;
        UpdatePageVerdict::Kind kind;
        QByteArray file;
        QByteArray version;
    };
    using V = UpdatePageVerdict;
    // Without NoChkDownLoad, an empty or not-greater version is UpToDate; with it, any found file
    // is a download. In these cases a name holding '/', '\\' or '?' is refused exactly where a
    // download would otherwise follow. The ".tar.gz" page is UpToDate with the check on but
    // BadName with it off. "9/.." sorts above "1625" and so is refused.
    const Case cases[] = {
        {"newer", pageWith("Horalux_Up1626.zip"), "1625", false, V::Download, "Horalux_Up1626.zip", "1626"},
        {"same", pageWith("Horalux_Up1625.zip"), "1625", false, V::UpToDate, "Horalux_Up1625.zip", "1625"},
        {"older", pageWith("Horalux_Up1600.zip"), "1625", false, V::UpToDate, "Horalux_Up1600.zip", "1600"},
        {"compared as text", pageWith("Horalux_Up2000.zip"), "1999", false, V::Download, "Horalux_Up2000.zip", "2000"},
        {"same without the check", pageWith("Horalux_Up1625.zip"), "1625", true, V::Download, "Horalux_Up1625.zip", "1625"},
        {"letters in the version", pageWith("Horalux_Up16b1.zip"), "1625", false, V::Download, "Horalux_Up16b1.zip", "16b1"},
        {"no .zip within 8", pageWith("Horalux_Up1626.tar.gz"), "1625", false, V::UpToDate, "Horalux_Up1626.tar", ""},
        {"page ends early", "x Horalux_Up16", "1625", false, V::UpToDate, "Horalux_Up16", ""},
        {"first occurrence counts", "Horalux_Up1625.zip Horalux_Up1700.zip", "1625", false, V::UpToDate, "Horalux_Up1625.zip", "1625"},
        {"no update name", "<html>nothing here</html>", "1625", false, V::NoUpdateFile, "", ""},
        {"name case matters", pageWith("horalux_up1626.zip"), "1625", false, V::NoUpdateFile, "", ""},
        // Names that would reach outside the chosen folder or the site's folder.
        {"path up", "Horalux_Up/../x.zip", "1625", true, V::BadName, "Horalux_Up/../x.zi", ""},
        {"path in version", "Horalux_Up9/...zip", "1625", false, V::BadName, "Horalux_Up9/...zip", "9/.."},
        {"backslash", "Horalux_Up9\\...zip", "1625", true, V::BadName, "Horalux_Up9\\...zip", "9\\.."},
        {"query in version", "Horalux_Up9?a=.zip", "1625", false, V::BadName, "Horalux_Up9?a=.zip", "9?a="},
        {"no .zip, no check", "Horalux_Up1626.tar.gz", "1625", true, V::BadName, "Horalux_Up1626.tar", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const V v = TVersionBox::JudgePage(c.page, QStringLiteral("Horalux_Up"), QString::fromLatin1(c.verStr), c.noCheck);
        EXPECT_EQ(v.kind, c.kind);
        EXPECT_EQ(v.foundFile, c.file);
        EXPECT_EQ(v.foundVersion, c.version);
    }
}

// The whole good path: the page is fetched, one question is asked, a folder is chosen, the archive
// is written whole and the folder is opened. 300 KiB plus 123 bytes is 307323 bytes, and (307323 +
// 1023) / 1024 gives a bar of 301 steps.
TEST(AboutUpdate, NewerArchiveIsOfferedAndWrittenWhole)
{
    Fixture f;
    const QByteArray archive = randomBytes(300 * 1024 + 123, 1626);
    f.server.route(kPagePath, HttpTestResponse::ok(pageWith("Horalux_Up1626.zip")));
    f.server.route("UpdateFile/Horalux_Up1626.zip", HttpTestResponse::ok(archive));
    TVersionBox &box = f.make();

    box.UpdateChkBtnClick();

    EXPECT_TRUE(f.prompts.messages.isEmpty()) << f.prompts.texts().join(u'|').toStdString();
    ASSERT_EQ(f.prompts.questions.size(), 1);
    EXPECT_EQ(f.prompts.questions[0].caption, QStringLiteral("Update"));
    EXPECT_EQ(f.prompts.questions[0].text,
              QStringLiteral("最新のアップデートファイルが見つかりました。\n'Horalux_Up1626.zip' をダウンロードしますか？"));
    EXPECT_EQ(f.prompts.folderCaptions, QStringList{QStringLiteral("保存先を選択して下さい")});
    // Exactly two requests in this order, page then archive, each with the user-agent header the
    // test expects.
    EXPECT_EQ(f.server.requestedPaths(), (QList<QByteArray>{"/" + kPagePath, "/UpdateFile/Horalux_Up1626.zip"}));
    for (const auto &req : f.server.requests())
        EXPECT_EQ(req.headers.value("user-agent"), "vennic");

    QFile written(f.dir.filePath(QStringLiteral("Horalux_Up1626.zip")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll() == archive);
    // Only the archive is in the folder, so nothing used while downloading is left behind.
    EXPECT_EQ(f.filesInFolder(), QStringList{QStringLiteral("Horalux_Up1626.zip")});
    // After a good download, the chosen folder is opened, not the archive itself.
    EXPECT_EQ(f.prompts.opened, QList<QUrl>{QUrl::fromLocalFile(f.dir.path())});
    EXPECT_EQ(box.FoundUpdateFile, QStringLiteral("Horalux_Up1626.zip"));

    // One step per 1024-byte chunk, and the window back as it was.
    EXPECT_EQ(box.ColorProgressBar1->Max(), quint64((archive.size() + 1023) / 1024));
    // The bar ends full but is hidden again. The OK button, the button caption and UpdateIdle are
    // all back to their idle state.
    EXPECT_EQ(box.ColorProgressBar1->Position(), box.ColorProgressBar1->Max());
    EXPECT_TRUE(box.ColorProgressBar1->isHidden());
    EXPECT_FALSE(box.OKButton->isHidden());
    EXPECT_EQ(box.UpdateChkBtn->text(), QStringLiteral("Update"));
    EXPECT_TRUE(box.UpdateIdle);
}

// Every case answers No to any question, so only the page is ever fetched. An empty expected
// message means the download question must be asked instead. A name that reaches out of the folder
// ends in the same message as a page with no update name at all.
TEST(AboutUpdate, PageOutcomes)
{
    struct Case {
        const char *name;
        QByteArray page;
        bool noCheck;
        QString message; // empty: the download question instead
    };
    const Case cases[] = {
        {"same version", pageWith("Horalux_Up1625.zip"), false, TVersionBox::kUpToDate},
        {"older version", pageWith("Horalux_Up1624.zip"), false, TVersionBox::kUpToDate},
        {"same version without the check", pageWith("Horalux_Up1625.zip"), true, QString()},
        {"no .zip within 8 characters", pageWith("Horalux_Up1626.tar.gz"), false, TVersionBox::kUpToDate},
        {"no update name", "<html><body>coming soon</body></html>", false, TVersionBox::kNoUpdateFile},
        {"empty page", "", false, TVersionBox::kNoUpdateFile},
        {"path out of the folder", pageWith("Horalux_Up/../x.zip"), true, TVersionBox::kNoUpdateFile},
        {"path in the version", "Horalux_Up9/...zip", false, TVersionBox::kNoUpdateFile},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // Set on the component before make(), since the box takes its values when it is created.
        f.about.SetNoChkDownLoad(c.noCheck);
        f.prompts.answerYes = false;
        f.server.route(kPagePath, HttpTestResponse::ok(c.page));
        f.make().UpdateChkBtnClick();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(f.prompts.messages.isEmpty());
            EXPECT_EQ(f.prompts.questions.size(), 1);
        } else {
            ASSERT_EQ(f.prompts.messages.size(), 1);
            EXPECT_EQ(f.prompts.messages[0].caption, kTitle);
            EXPECT_EQ(f.prompts.messages[0].text, c.message);
            EXPECT_TRUE(f.prompts.questions.isEmpty());
        }
        // Only the page was fetched; nothing was written.
        EXPECT_EQ(f.server.requestedPaths(), QList<QByteArray>{"/" + kPagePath});
        EXPECT_TRUE(f.filesInFolder().isEmpty());
    }
}

// Answering No and cancelling the folder both end quietly: no message, nothing opened and the
// archive never requested. ChooseFolder is asked only after a Yes.
TEST(AboutUpdate, UserDeclinesOrPicksNoFolder)
{
    for (bool decline : {true, false}) {
        SCOPED_TRACE(decline ? "answers No" : "cancels the folder");
        Fixture f;
        f.server.route(kPagePath, HttpTestResponse::ok(pageWith("Horalux_Up1626.zip")));
        f.server.route("UpdateFile/Horalux_Up1626.zip", HttpTestResponse::ok("PK"));
        f.prompts.answerYes = !decline;
        if (!decline)
            f.prompts.folder.clear();
        f.make().UpdateChkBtnClick();
        EXPECT_EQ(f.prompts.folderCaptions.size(), decline ? 0 : 1);
        EXPECT_TRUE(f.prompts.messages.isEmpty());
        EXPECT_TRUE(f.prompts.opened.isEmpty());
        EXPECT_EQ(f.server.requestedPaths(), QList<QByteArray>{"/" + kPagePath});
    }
}

// An empty UpdateFileName makes the box ask for UpdateFilePage.html in the same folder, and that
// page's equal version gives the up-to-date message.
TEST(AboutUpdate, EmptyPageNameAsksForTheDefaultPage)
{
    Fixture f;
    f.about.SetUpdateFileName(QString());
    f.server.route("DownLoadHtml/UpdateFilePage.html", HttpTestResponse::ok(pageWith("Horalux_Up1625.zip")));
    f.make().UpdateChkBtnClick();
    EXPECT_EQ(f.server.requestedPaths(), QList<QByteArray>{"/DownLoadHtml/UpdateFilePage.html"});
    EXPECT_EQ(f.prompts.texts(), QStringList{TVersionBox::kUpToDate});
}

// Blanks around the folder name are trimmed. A name that trims to nothing drops both the folder
// and its slash, so the page is asked for at the site root. No route is set; only the requested
// path is checked.
TEST(AboutUpdate, PageFolderRules)
{
    struct Case {
        const char *name;
        QString folder;
        QByteArray path;
    };
    const Case cases[] = {
        {"blanks around", QStringLiteral("  DownLoadHtml "), "/DownLoadHtml/UpdateFilePageFree.html"},
        {"one space: no folder", QStringLiteral(" "), "/UpdateFilePageFree.html"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.about.SetUpdateFolderName(c.folder);
        f.make().UpdateChkBtnClick();
        EXPECT_EQ(f.server.requestedPaths(), QList<QByteArray>{c.path});
    }
}

// A missing page, an error status, a body cut off after 100 bytes and a chain of eight redirects
// (page to hop0, then up to hop7) all end in the no-connection message, and no question is asked.
TEST(AboutUpdate, ConnectionFailuresSayNoConnection)
{
    struct Case {
        const char *name;
        std::function<void(Fixture &)> setup;
    };
    const Case cases[] = {
        {"page missing", [](Fixture &) {}},
        {"server error", [](Fixture &f) { f.server.route(kPagePath, HttpTestResponse::error(503)); }},
        {"page breaks off",
         [](Fixture &f) {
             // 4000 trailing spaces make the body long enough that closing after 100 bytes cuts it
             // well before its end.
             HttpTestResponse r = HttpTestResponse::ok(pageWith("Horalux_Up1626.zip") + QByteArray(4000, ' '));
             r.closeAfter = 100;
             f.server.route(kPagePath, r);
         }},
        {"too many redirects",
         [](Fixture &f) {
             for (int i = 0; i < 7; ++i)
                 f.server.route("hop" + QByteArray::number(i), HttpTestResponse::redirect("/hop" + QByteArray::number(i + 1)));
             f.server.route(kPagePath, HttpTestResponse::redirect("/hop0"));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        c.setup(f);
        f.make().UpdateChkBtnClick();
        ASSERT_EQ(f.prompts.messages.size(), 1);
        EXPECT_EQ(f.prompts.messages[0].caption, kTitle);
        EXPECT_EQ(f.prompts.messages[0].text, TVersionBox::kNoConnection);
        EXPECT_TRUE(f.prompts.questions.isEmpty());
    }
}

TEST(AboutUpdate, NobodyListeningSaysNoConnection)
{
    // Takes a free port and closes it again when the block ends, so nothing is listening there
    // when the box connects.
    quint16 closedPort;
    {
        QTcpServer probe;
        probe.listen(QHostAddress(QHostAddress::LocalHost), 0);
        closedPort = probe.serverPort();
    }
    ScopedEnv base("HORALUX_UPDATE_BASE_URL", QByteArray("http://127.0.0.1:") + QByteArray::number(closedPort));
    ScriptedPrompts prompts;
    TAboutDialog about;
    about.ApplyClockValues();
    about.SetPrompts(&prompts);
    auto box = about.CreateBox(24);
    // SiteBase is the variable's value with a trailing slash added.
    EXPECT_EQ(box->SiteBase, QStringLiteral("http://127.0.0.1:%1/").arg(closedPort));
    box->UpdateChkBtnClick();
    EXPECT_EQ(prompts.texts(), QStringList{TVersionBox::kNoConnection});
}

// A page that never arrives is given up after PageLimits.stallTimeoutMs, 30 s, so the check must
// take between 30 and 36 s. UpdateChkBtnClick returns only at the end, yet a 500 ms timer must
// fire at least 50 times meanwhile, so events keep being handled during the wait.
TEST(AboutUpdate, StallingServerIsGivenUpWithinTheTimeout)
{
    Fixture f;
    HttpTestResponse silent;
    silent.stall = true;
    f.server.route(kPagePath, silent);
    TVersionBox &box = f.make();
    ASSERT_EQ(box.PageLimits.stallTimeoutMs, 30'000);
    // The window stays alive meanwhile: its timers keep running.
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(500);
    QElapsedTimer t;
    t.start();
    box.UpdateChkBtnClick();
    const qint64 ms = t.elapsed();
    EXPECT_EQ(f.prompts.texts(), QStringList{TVersionBox::kNoConnection});
    EXPECT_GE(ms, 30'000);
    EXPECT_LT(ms, 36'000);
    EXPECT_GE(ticks, 50);
}

TEST(AboutUpdate, HugePageIsCutAtTheCap)
{
    Fixture f;
    HttpTestResponse huge;
    huge.prefix = pageWith("Horalux_Up1626.zip");
    // 2 GiB follow the page's head. The head alone yields the one question, and fewer than 32 MiB
    // may leave the server, so reading the page stops at a cap below that.
    huge.generatedLength = qint64(2) << 30;
    f.server.route(kPagePath, huge);
    f.prompts.answerYes = false;
    f.make().UpdateChkBtnClick();
    // The head of the page was judged; the rest was never taken.
    EXPECT_EQ(f.prompts.questions.size(), 1);
    EXPECT_TRUE(f.prompts.messages.isEmpty());
    EXPECT_LT(f.server.bodyBytesSent(), qint64(32) << 20);
}

// The server stops sending after 8 KiB of the archive. The watch timer runs while
// UpdateChkBtnClick waits. Once the bar reaches 2, it records the caption, the hidden OK button
// and the shown bar, then clicks the button. The cancelled message must come within 2 s of that
// click, long before the 30 s stall limit, and no file may remain.
TEST(AboutUpdate, CancelAfterTheFirstChunksLeavesNoFile)
{
    Fixture f;
    f.server.route(kPagePath, HttpTestResponse::ok(pageWith("Horalux_Up1626.zip")));
    HttpTestResponse archive;
    archive.generatedLength = 1 << 20;
    archive.pauseAfter = 8 * 1024; // then nothing more comes
    f.server.route("UpdateFile/Horalux_Up1626.zip", archive);
    TVersionBox &box = f.make();

    QString captionWhileLoading;
    bool okHiddenWhileLoading = false;
    bool barShownWhileLoading = false;
    QElapsedTimer sinceClick;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // sinceClick stays invalid until the click, so the button is clicked only once. Position 2
        // means two 1024-byte chunks have arrived.
        if (!box.UpdateIdle && box.ColorProgressBar1->Position() >= 2 && !sinceClick.isValid()) {
            captionWhileLoading = box.UpdateChkBtn->text();
            okHiddenWhileLoading = box.OKButton->isHidden();
            barShownWhileLoading = !box.ColorProgressBar1->isHidden();
            sinceClick.start();
            box.UpdateChkBtn->click();
        }
    });
    qint64 clickToMessage = -1;
    // Time from the click to the message, or -1 when a message came before any click.
    f.prompts.onMessage = [&] { clickToMessage = sinceClick.isValid() ? sinceClick.elapsed() : -1; };
    watch.start(20);
    box.UpdateChkBtnClick();

    EXPECT_EQ(captionWhileLoading, QStringLiteral("中止"));
    EXPECT_TRUE(okHiddenWhileLoading);
    EXPECT_TRUE(barShownWhileLoading);
    EXPECT_EQ(f.prompts.texts(), QStringList{TVersionBox::kDownloadCancelled});
    EXPECT_EQ(f.prompts.messages.value(0).caption, kTitle);
    EXPECT_GE(clickToMessage, 0);
    EXPECT_LT(clickToMessage, 2000); // at once, not when the stall timeout ends it
    EXPECT_TRUE(f.filesInFolder().isEmpty()) << f.filesInFolder().join(u',').toStdString();
    EXPECT_TRUE(f.prompts.opened.isEmpty());
    EXPECT_TRUE(box.UpdateIdle);
    EXPECT_EQ(box.UpdateChkBtn->text(), QStringLiteral("Update"));
    EXPECT_FALSE(box.OKButton->isHidden());
}

// The server closes after 20 KiB of a 100 KiB archive. The window must report a download error,
// leave no partial file and not open the folder.
TEST(AboutUpdate, BrokenDownloadLeavesNoArchive)
{
    Fixture f;
    f.server.route(kPagePath, HttpTestResponse::ok(pageWith("Horalux_Up1626.zip")));
    HttpTestResponse archive = HttpTestResponse::ok(randomBytes(100 * 1024, 7));
    archive.closeAfter = 20 * 1024;
    f.server.route("UpdateFile/Horalux_Up1626.zip", archive);
    f.make().UpdateChkBtnClick();
    EXPECT_EQ(f.prompts.texts(), QStringList{TVersionBox::kDownloadError});
    EXPECT_EQ(f.prompts.messages.value(0).caption, kTitle);
    EXPECT_TRUE(f.filesInFolder().isEmpty()) << f.filesInFolder().join(u',').toStdString();
    EXPECT_TRUE(f.prompts.opened.isEmpty());
}

// These archive failures come after a Yes and end with no message at all: a missing archive, a
// response without a length, 300 KiB against a 200 KiB ArchiveLimits.maxBytes, and an address past
// its limit. Nothing is written, and the window returns to idle with OK shown.
TEST(AboutUpdate, ArchiveFailuresEndSilently)
{
    struct Case {
        const char *name;
        std::function<void(Fixture &)> setup;
    };
    const Case cases[] = {
        {"archive missing", [](Fixture &) {}},
        {"no length",
         [](Fixture &f) {
             HttpTestResponse r = HttpTestResponse::ok("PK");
             r.declaredLength = -2;
             f.server.route("UpdateFile/Horalux_Up1626.zip", r);
         }},
        {"over the cap",
         [](Fixture &f) {
             HttpTestResponse r;
             r.generatedLength = 300 * 1024;
             f.server.route("UpdateFile/Horalux_Up1626.zip", r);
             // Set on the box after make(), because ArchiveLimits belongs to the box, not to the
             // component.
             f.box->ArchiveLimits.maxBytes = 200 * 1024;
         }},
        {"address too long",
         [](Fixture &f) {
             // A 250-character folder pushes the archive address past 255 bytes, so the archive is
             // never requested.
             f.box->UpdateDownFolder = QString(250, u'd');
             f.server.route("UpdateFile/Horalux_Up1626.zip", HttpTestResponse::ok("PK"));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.server.route(kPagePath, HttpTestResponse::ok(pageWith("Horalux_Up1626.zip")));
        f.make();
        c.setup(f);
        f.box->UpdateChkBtnClick();
        EXPECT_EQ(f.prompts.questions.size(), 1);
        EXPECT_TRUE(f.prompts.messages.isEmpty()) << f.prompts.texts().join(u'|').toStdString();
        EXPECT_TRUE(f.filesInFolder().isEmpty());
        EXPECT_TRUE(f.prompts.opened.isEmpty());
        EXPECT_TRUE(f.box->UpdateIdle);
        EXPECT_FALSE(f.box->OKButton->isHidden());
    }
}

// An empty archive still gives a bar of Max 1. 5000 bytes give (5000 + 1023) / 1024 = 5 steps. A
// 301 redirect for the archive is followed, and the file is written from the mirror's body.
TEST(AboutUpdate, EmptyArchiveAndRedirectedArchive)
{
    struct Case {
        const char *name;
        QByteArray body;
        bool redirect;
        quint64 progressMax;
    };
    const Case cases[] = {
        // Nothing buffered at the start: chunks of 1024 all the same, a bar of at least 1.
        {"empty archive", QByteArray(), false, 1},
        {"moved archive", randomBytes(5000, 3), true, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.server.route(kPagePath, HttpTestResponse::ok(pageWith("Horalux_Up1626.zip")));
        if (c.redirect) {
            f.server.route("UpdateFile/Horalux_Up1626.zip", HttpTestResponse::redirect("/mirror/Horalux_Up1626.zip", 301));
            f.server.route("mirror/Horalux_Up1626.zip", HttpTestResponse::ok(c.body));
        } else {
            f.server.route("UpdateFile/Horalux_Up1626.zip", HttpTestResponse::ok(c.body));
        }
        TVersionBox &box = f.make();
        box.UpdateChkBtnClick();
        EXPECT_TRUE(f.prompts.messages.isEmpty()) << f.prompts.texts().join(u'|').toStdString();
        QFile written(f.dir.filePath(QStringLiteral("Horalux_Up1626.zip")));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_TRUE(written.readAll() == c.body);
        EXPECT_EQ(box.ColorProgressBar1->Max(), c.progressMax);
        EXPECT_EQ(f.prompts.opened.size(), 1);
    }
}

// The page address is SiteBase plus "DownLoadHtml/" (13 characters) plus UpdateFileName. At 127
// bytes it is requested; at 128 nothing is sent and the check reports no connection. The archive
// address is SiteBase, UpdateDownFolder, one separator and the file name: 255 bytes are allowed,
// and 256 make ArchiveAddress return an empty string.
TEST(AboutUpdate, LongAddressesAreRefusedAtTheBufferEdge)
{
    // The page address may take 127 bytes (a 128-byte buffer with its terminator).
    for (int length : {127, 128}) {
        SCOPED_TRACE(length);
        Fixture f;
        TVersionBox &box = f.make();
        const int fixed = int(box.SiteBase.size() + QStringLiteral("DownLoadHtml/").size());
        box.UpdateFileName = QString(length - fixed, u'p');
        ASSERT_EQ(box.SiteBase.size() + 13 + box.UpdateFileName.size(), length);
        box.UpdateChkBtnClick();
        // The server answers 404 either way; what matters is whether it was asked.
        EXPECT_EQ(f.server.requests().size(), length <= 127 ? 1 : 0);
        EXPECT_EQ(f.prompts.texts(), QStringList{TVersionBox::kNoConnection});
    }
    // The archive address may take 255.
    Fixture f;
    TVersionBox &box = f.make();
    const QString file = QStringLiteral("Horalux_Up1626.zip");
    const int fixed = int(box.SiteBase.size() + 1 + file.size());
    box.UpdateDownFolder = QString(255 - fixed, u'd');
    EXPECT_EQ(box.ArchiveAddress(file).size(), 255);
    box.UpdateDownFolder += u'd';
    EXPECT_TRUE(box.ArchiveAddress(file).isEmpty());
}

// With null prompts the window shows real QMessageBox dialogs. Every 50 ms the timer looks for the
// active modal box, records its title, text and buttons, and clicks OK, which lets
// UpdateChkBtnClick return.
TEST(AboutUpdate, MessageBoxesOfTheWindowItself)
{
    Fixture f;
    f.about.SetPrompts(nullptr); // the real message boxes
    f.server.route(kPagePath, HttpTestResponse::ok(pageWith("Horalux_Up1625.zip")));
    TVersionBox &box = f.make();
    QString caption, text;
    QMessageBox::StandardButtons buttons;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto *mb = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            caption = mb->windowTitle();
            text = mb->text();
            buttons = mb->standardButtons();
            mb->button(QMessageBox::Ok)->click();
        }
    });
    answer.start(50);
    box.UpdateChkBtnClick();
    EXPECT_EQ(caption, kTitle);
    EXPECT_EQ(text, TVersionBox::kUpToDate);
    EXPECT_EQ(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

// Clicking OK 300 ms into a stalled page check closes the window. The check must return within 3
// s, with no message shown and the dialog's result Accepted.
TEST(AboutUpdate, ClosingTheWindowEndsTheCheck)
{
    Fixture f;
    HttpTestResponse silent;
    silent.stall = true;
    f.server.route(kPagePath, silent);
    TVersionBox &box = f.make();
    QTimer::singleShot(300, &box, [&] { box.OKButton->click(); });
    QElapsedTimer t;
    t.start();
    box.UpdateChkBtnClick();
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_TRUE(f.prompts.messages.isEmpty());
    EXPECT_EQ(box.result(), QDialog::Accepted);
}
