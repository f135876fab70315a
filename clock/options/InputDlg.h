#pragma once

#include <QDialog>
#include <QPointer>

#include <memory>

namespace Ui {
class TInputDlg;
}

// Asks for one line of text. OK writes the edit's text into the caller's
// text; Cancel, Escape and the close box leave it as it was. The window
// frees itself when it closes: call exec() once and do not touch it after.
class TInputDlg : public QDialog {
    Q_OBJECT
public:
    TInputDlg(const QString &caption, QWidget *owner, QString &text, const QString &prompt);
    ~TInputDlg() override;

    std::unique_ptr<Ui::TInputDlg> ui;

    // The whole exchange: creates, shows modally, frees. True on OK.
    static bool Ask(const QString &caption, QWidget *owner, QString &text, const QString &prompt);

    void OKBtnClick();

private:
    QString &m_text;
};
