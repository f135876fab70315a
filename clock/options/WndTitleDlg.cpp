#include "WndTitleDlg.h"

#include "FaceDrawing.h"
#include "controls/SystemColors.h"
#include "ui_WndTitleDlg.h"

#include <QPainter>

#include <cmath>

TWndTitleDlg::TWndTitleDlg(int fontSize)
    // Outside the window manager: a managed window gets a frame of the
    // manager's that would take the clicks the strip lets through, and an
    // entry in its client list, which taskbars show.
    : QWidget(nullptr,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput |
                  Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint),
      ui(std::make_unique<Ui::TWndTitleDlg>()), m_fontSize(fontSize)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("WndTitleDlg"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setWindowTitle(QStringLiteral("TWndTitleDlg"));
    applyColours();
    applyFont();
    show();
}

TWndTitleDlg::~TWndTitleDlg() = default;

QString TWndTitleDlg::Caption() const { return ui->Panel1->text(); }
void TWndTitleDlg::SetCaption(const QString &text) { ui->Panel1->setText(text); }

void TWndTitleDlg::SetFontSize(int points)
{
    m_fontSize = points;
    applyFont();
}

void TWndTitleDlg::SetBold(bool bold)
{
    m_bold = bold;
    applyFont();
}

void TWndTitleDlg::applyFont()
{
    FaceDrawing::registerFontSubstitutions();
    QFont f(QStringLiteral("ＭＳ Ｐゴシック"));
    // Points as the strip was designed for: 96 pixels per inch.
    f.setPixelSize(int(std::lround(m_fontSize * 96.0 / 72.0)));
    f.setBold(m_bold);
    ui->Panel1->setFont(f);
}

void TWndTitleDlg::applyColours()
{
    const QColor caption = toQColor(SystemColors::resolve(SystemColors::clActiveCaption));
    const QColor text = toQColor(SystemColors::resolve(SystemColors::clCaptionText));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, caption);
    pal.setColor(QPalette::WindowText, text);
    setPalette(pal);
    ui->Panel1->setPalette(pal);
}

void TWndTitleDlg::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ApplicationPaletteChange)
        applyColours();
}

void TWndTitleDlg::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Layered, fully opaque, the mouse passing through.
    setWindowOpacity(1.0);
    applyFont();
}

void TWndTitleDlg::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Inside the border, at a fixed size: a panel whose size followed its
    // text would lay the strip out anew (and shape the text twice) at every
    // new caption, which is every second.
    ui->Panel1->move(1, 1);
    ui->Panel1->setFixedSize((size() - QSize(2, 2)).expandedTo(QSize(0, 0)));
}

void TWndTitleDlg::paintEvent(QPaintEvent *)
{
    // The thin window border.
    QPainter p(this);
    p.setPen(toQColor(SystemColors::resolve(SystemColors::clBtnShadow)));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
