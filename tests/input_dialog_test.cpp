// The one-line input dialog and the title strip window.
#include "options/InputDlg.h"
#include "options/WndTitleDlg.h"
#include "ui_InputDlg.h"
#include "ui_WndTitleDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs the action on the input dialog once it is shown modally, and
// reports whether the dialog was freed when exec() returned.
struct InputRun {
    // accepted reflects exec()'s result. freed is true when the QPointer has gone null, meaning
    // the dialog deleted itself.
    bool accepted = false;
    bool freed = false;
};

InputRun runInput(QString &text, const std::function<void(TInputDlg *)> &action)
{
    // Created on the heap and never deleted here: the test expects the dialog to free itself when
    // exec() ends.
    auto *dlg = new TInputDlg(QStringLiteral("新規作成"), nullptr, text, QStringLiteral("タイトルを入力"));
    QPointer<TInputDlg> guard(dlg);
    QTimer poll;
    poll.setInterval(5);
    // exec() blocks, so the action must run from inside its modal loop. The 5 ms poll waits until
    // this dialog is the active modal widget, then stops itself so the action runs only once.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (guard && guard->isVisible() && QApplication::activeModalWidget() == guard) {
            poll.stop();
            action(guard);
        }
    });
    poll.start();
    InputRun run;
    run.accepted = dlg->exec() == QDialog::Accepted;
    // dlg may already be deleted at this point, so only the guard is consulted.
    run.freed = guard.isNull();
    return run;
}

TEST(InputDlg, FormLayout)
{
    QString text = QStringLiteral("無題2");
    auto *dlg = new TInputDlg(QStringLiteral("タイトル編集"), nullptr, text, QStringLiteral("新しいタイトルを入力"));
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("タイトル編集"));
    EXPECT_EQ(dlg->size(), QSize(313, 91));
    EXPECT_EQ(dlg->ui->Label1->text(), QStringLiteral("新しいタイトルを入力"));
    EXPECT_EQ(dlg->ui->Edit1->text(), QStringLiteral("無題2"));
    // The buttons are centred in the 313-pixel width: OK runs 79–154, a 5-pixel gap follows, and
    // Cancel runs 159–234, leaving 79 pixels on each side.
    EXPECT_EQ(dlg->ui->Edit1->geometry(), QRect(16, 24, 283, 20));
    EXPECT_EQ(dlg->ui->OKBtn->geometry(), QRect(79, 62, 75, 25));
    EXPECT_EQ(dlg->ui->CancelBtn->geometry(), QRect(159, 62, 75, 25));
    EXPECT_EQ(dlg->ui->OKBtn->text(), QStringLiteral("OK"));
    EXPECT_EQ(dlg->ui->CancelBtn->text(), QStringLiteral("キャンセル"));
    EXPECT_TRUE(dlg->ui->OKBtn->isDefault());
    // Never shown with exec(), so it is deleted by hand.
    delete dlg;
}

TEST(InputDlg, OkWritesBackCancelEscapeAndCloseLeaveTheText)
{
    struct Case {
        const char *name;
        std::function<void(TInputDlg *)> action;
        bool accepted;
        QString result;
    };
    const Case cases[] = {
        {"OK with a new title",
         [](TInputDlg *d) {
             d->ui->Edit1->setText(QStringLiteral("朝の曲"));
             d->ui->OKBtn->click();
         },
         true, QStringLiteral("朝の曲")},
        {"Return presses OK",
         [](TInputDlg *d) {
             d->ui->Edit1->setText(QStringLiteral("夜"));
             QTest::keyClick(d->ui->Edit1, Qt::Key_Return);
         },
         true, QStringLiteral("夜")},
        {"OK with an emptied edit",
         [](TInputDlg *d) {
             d->ui->Edit1->clear();
             d->ui->OKBtn->click();
         },
         true, QString()},
        {"Cancel",
         [](TInputDlg *d) {
             d->ui->Edit1->setText(QStringLiteral("捨てる"));
             d->ui->CancelBtn->click();
         },
         false, QStringLiteral("無題")},
        {"Escape",
         [](TInputDlg *d) {
             d->ui->Edit1->setText(QStringLiteral("捨てる"));
             QTest::keyClick(d->ui->Edit1, Qt::Key_Escape);
         },
         false, QStringLiteral("無題")},
        {"close box",
         [](TInputDlg *d) {
             d->ui->Edit1->setText(QStringLiteral("捨てる"));
             d->close();
         },
         false, QStringLiteral("無題")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same text; the cases that are not accepted must leave it
        // exactly as it was.
        QString text = QStringLiteral("無題");
        const InputRun run = runInput(text, c.action);
        EXPECT_EQ(run.accepted, c.accepted);
        EXPECT_EQ(text, c.result);
        EXPECT_TRUE(run.freed) << "the window frees itself";
    }
}

TEST(InputDlg, AskRunsTheWholeExchange)
{
    QString text = QStringLiteral("無題");
    // Fires 50 ms later inside Ask()'s modal loop. The cast skips the action if no input dialog is
    // active by then.
    QTimer::singleShot(50, [] {
        if (auto *d = qobject_cast<TInputDlg *>(QApplication::activeModalWidget())) {
            d->ui->Edit1->setText(QStringLiteral("ドライブ"));
            d->ui->OKBtn->click();
        }
    });
    EXPECT_TRUE(TInputDlg::Ask(QStringLiteral("新規作成"), nullptr, text, QStringLiteral("タイトルを入力")));
    EXPECT_EQ(text, QStringLiteral("ドライブ"));
}

TEST(WndTitleDlg, BorderlessStripThatNeverTakesTheMouseOrFocus)
{
    // The argument is the caption's point size: 12 pt at 96 pixels per inch is 12 × 96 / 72 = 16
    // pixels, and 9 pt later gives 12.
    TWndTitleDlg strip(12);
    EXPECT_TRUE(strip.isVisible()) << "visible from its creation on";
    const Qt::WindowFlags f = strip.windowFlags();
    EXPECT_TRUE(f & Qt::FramelessWindowHint);
    EXPECT_TRUE(f & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(f & Qt::WindowTransparentForInput);
    EXPECT_TRUE(f & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(f & Qt::X11BypassWindowManagerHint);
    // Masking keeps only the window type, so the check passes only for a plain Tool window.
    EXPECT_EQ(f & Qt::WindowType_Mask, Qt::Tool) << "no taskbar entry";
    EXPECT_EQ(strip.parentWidget(), nullptr);
    EXPECT_TRUE(strip.testAttribute(Qt::WA_ShowWithoutActivating));

    strip.SetCaption(QStringLiteral(" メモ帳  2026/03/01 (日) 09:41:12"));
    EXPECT_EQ(strip.ui->Panel1->text(), QStringLiteral(" メモ帳  2026/03/01 (日) 09:41:12"));
    EXPECT_EQ(strip.Caption(), strip.ui->Panel1->text());
    EXPECT_TRUE(strip.ui->Panel1->alignment() & Qt::AlignLeft);
    EXPECT_EQ(strip.ui->Panel1->font().pixelSize(), 16) << "12 points at 96 pixels per inch";
    strip.SetFontSize(9);
    EXPECT_EQ(strip.ui->Panel1->font().pixelSize(), 12);
    strip.SetBold(true);
    EXPECT_TRUE(strip.ui->Panel1->font().bold());
    EXPECT_EQ(strip.ui->Panel1->font().pixelSize(), 12);

    // Placed and sized by the clock; the panel fills it.
    strip.setGeometry(100, 50, 400, 18);
    QApplication::processEvents();
    // 400 × 18 minus a one-pixel border on each side gives 398 × 16, offset by (1, 1).
    EXPECT_EQ(strip.ui->Panel1->geometry(), QRect(1, 1, 398, 16)) << "inside the one-pixel border";
    strip.setGeometry(100, 50, 250, 18);
    QApplication::processEvents();
    EXPECT_EQ(strip.ui->Panel1->geometry(), QRect(1, 1, 248, 16)) << "a narrower target's strip";

    // A new caption every second lays nothing out, and a title is never markup.
    struct LayoutRequests : QObject {
        int seen = 0;
        // Counts layout requests reaching the strip and returns false, so the events still pass
        // through.
        bool eventFilter(QObject *, QEvent *e) override
        {
            seen += e->type() == QEvent::LayoutRequest;
            return false;
        }
    } requests;
    strip.installEventFilter(&requests);
    // The caption holds markup and is longer than before, so it checks both plain-text display and
    // that changing the text does not resize the panel.
    strip.SetCaption(QStringLiteral(" <b>index.html</b> - a much longer title than before  2026/03/01 (日) 09:41:13"));
    QApplication::processEvents();
    EXPECT_EQ(requests.seen, 0);
    EXPECT_EQ(strip.ui->Panel1->geometry(), QRect(1, 1, 248, 16));
    EXPECT_EQ(strip.ui->Panel1->textFormat(), Qt::PlainText);
    // Caption colours come from the palette.
    EXPECT_EQ(strip.palette().color(QPalette::Window), QApplication::palette().color(QPalette::Active, QPalette::Highlight));
}

} // namespace
