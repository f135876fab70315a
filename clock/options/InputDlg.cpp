/*
 * Shows a modal one-line prompt that writes into a string the caller holds by reference. Ask()
 * creates the dialog and runs exec(), and OK copies the edit's text to that string before
 * accepting. The dialog deletes itself on close, so the string only has to outlive exec().
 */
#include "InputDlg.h"

#include "FaceDrawing.h"
#include "ui_InputDlg.h"

#include <QGuiApplication>
#include <QScreen>

TInputDlg::TInputDlg(const QString &caption, QWidget *owner, QString &text, const QString &prompt)
    : QDialog(owner), ui(std::make_unique<Ui::TInputDlg>()), m_text(text)
{
    FaceDrawing::registerFontSubstitutions();
    QFont f(QStringLiteral("ＭＳ Ｐゴシック"));
    f.setPixelSize(12);
    // The font is set before setupUi, so the widgets it builds inherit it.
    setFont(f);
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(313, 91);
    setWindowTitle(caption);
    ui->Label1->setText(prompt);
    ui->Edit1->setText(text);
    // All of the old text is selected, so typing replaces it.
    ui->Edit1->selectAll();
    // Centred on the primary screen's free area; left at its default place if there is no screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    connect(ui->OKBtn, &QPushButton::clicked, this, &TInputDlg::OKBtnClick);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TInputDlg::~TInputDlg() = default;

void TInputDlg::OKBtnClick()
{
    // The text is written before accept(), so it is in place when exec() returns.
    m_text = ui->Edit1->text();
    accept();
}

bool TInputDlg::Ask(const QString &caption, QWidget *owner, QString &text, const QString &prompt)
{
    // exec() deletes the dialog (delete on close) before it returns.
    return (new TInputDlg(caption, owner, text, prompt))->exec() == QDialog::Accepted;
}
