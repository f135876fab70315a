// Qt's standard dialogs speak Japanese whatever the locale: the buttons of a
// message box and the file dialog's own texts.

#include "JapaneseDialogs.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// A button's text without its mnemonic ("はい(&Y)" reads "はい(Y)").
QString shown(const QAbstractButton *b)
{
    QString t = b->text();
    t.remove(QLatin1Char('&'));
    return t;
}

TEST(JapaneseDialogs, MessageBoxButtonsAndTheFileDialogAreJapaneseUnderAnEnglishLocale)
{
    horalux::test::ScopedEnv lang("LANG", "C.UTF-8");
    ASSERT_TRUE(installJapaneseDialogs(*qApp)) << "Qt's translations (qt6-translations-l10n) are installed";

    QMessageBox box(QMessageBox::Question, QStringLiteral("Horalux"), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    const struct {
        QMessageBox::StandardButton button;
        const char *text;
    } rows[] = {{QMessageBox::Yes, "はい"}, {QMessageBox::No, "いいえ"}, {QMessageBox::Cancel, "キャンセル"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        ASSERT_NE(box.button(row.button), nullptr);
        EXPECT_TRUE(shown(box.button(row.button)).startsWith(QString::fromUtf8(row.text)))
            << box.button(row.button)->text().toStdString();
    }

    // Qt's own file dialog (not the desktop's): its labels come from the same translation.
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QStringList labels;
    for (const QLabel *l : dialog.findChildren<QLabel *>())
        labels << l->text();
    EXPECT_TRUE(labels.join(' ').contains(QStringLiteral("ファイル"))) << labels.join(" | ").toStdString();
}

} // namespace
