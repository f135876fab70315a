#include "WndTitleDlg.h"

#include "Canvas.h"
#include "FaceDrawing.h"
#include "platform/X11Desktop.h"
#include "controls/SystemColors.h"
#include "ui_WndTitleDlg.h"

#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QWindow>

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

QString TWndTitleDlg::Caption() const { return m_hasPending ? m_pending : ui->Panel1->text(); }

void TWndTitleDlg::SetCaption(const QString &text)
{
    m_hasPending = false;
    m_pending.clear();
    m_sent = QImage();
    ui->Panel1->setText(text);
}

bool TWndTitleDlg::SetCaptionDirect(const QString &text)
{
    // A new caption every second through Qt's repaint round (update request,
    // paint event, backing store, its flush) costs far more than the few
    // digits that change; a resting clock sends just those.
    QLabel *panel = ui->Panel1;
    QWindow *handle = windowHandle();
    if (!handle || !handle->isExposed() || handle->devicePixelRatio() != 1.0 || !panel->isVisible() ||
        panel->size().isEmpty() || panel->textFormat() != Qt::PlainText || graphicsEffect() || panel->graphicsEffect())
        return false;
    if (!m_filtering) {
        handle->installEventFilter(this);
        m_filtering = true;
    }
    // Two pictures kept from second to second: the one on the screen and the new one.
    if (m_drawn.size() != panel->size())
        m_drawn = QImage(panel->size(), QImage::Format_RGB32);
    QImage &image = m_drawn;
    {
        // As the panel paints: its background, then the text as a label lays it out.
        QPainter p(&image);
        p.fillRect(image.rect(), panel->palette().brush(panel->backgroundRole()));
        p.setFont(panel->font());
        p.setPen(panel->palette().color(panel->foregroundRole()));
        const int align = int(QStyle::visualAlignment(panel->layoutDirection(), panel->alignment()));
        if (!drawKeptLayout(p, panel->contentsRect(), align, text))
            p.drawText(panel->contentsRect(), align, text);
    }
    // Only the rows and columns that differ from what is on the screen.
    const QRect changed = m_sent.size() == image.size() ? differingRect(image, m_sent) : image.rect();
    if (!changed.isEmpty() && !X11Desktop::putPixels(handle->winId(), image, changed, changed.topLeft() + panel->pos()))
        return false;
    std::swap(m_sent, m_drawn);
    m_pending = text;
    m_hasPending = true;
    return true;
}

bool TWndTitleDlg::drawKeptLayout(QPainter &p, const QRect &r, int align, const QString &text)
{
    // A new second changes the caption's last digits only: the start is laid
    // out once a minute and each pair of digits once, so that a resting
    // second shapes no text. Only where that lays the text exactly as one
    // line would: left and vertically centred, the start's line as high as
    // the font's (no other font lent it glyphs), digits that do not kern.
    if ((align & ~int(Qt::AlignAbsolute)) != int(Qt::AlignLeft | Qt::AlignVCenter) || text.size() < 3)
        return false;
    const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    if (!digit(text.back()) || !digit(text.at(text.size() - 2)) || digit(text.at(text.size() - 3)))
        return false;
    const QFont &font = p.font();
    const QString start = text.left(text.size() - 2);
    if (!(font == m_keptFont) || start != m_keptStart) {
        m_keptFont = font;
        m_keptStart = start;
        m_keptDigits.clear();
        m_start = QStaticText(start);
        m_start.setTextFormat(Qt::PlainText);
        m_start.prepare(QTransform(), font);
        const QFontMetricsF metrics(font);
        m_startWidth = metrics.horizontalAdvance(start);
        m_lineHeight = metrics.ascent() + metrics.descent();
        // (The laid-out size is in whole pixels.)
        m_keptUsable = qAbs(m_start.size().height() - m_lineHeight) < 1 &&
                       qFuzzyCompare(metrics.horizontalAdvance(text), m_startWidth + metrics.horizontalAdvance(text.right(2)));
    }
    if (!m_keptUsable)
        return false;
    const QString last = text.right(2);
    auto it = m_keptDigits.find(last);
    if (it == m_keptDigits.end()) {
        QStaticText digits(last);
        digits.setTextFormat(Qt::PlainText);
        digits.prepare(QTransform(), font);
        it = m_keptDigits.insert(last, digits);
    }
    const QPointF at(r.x(), r.y() + (r.height() - m_lineHeight) / 2);
    p.drawStaticText(at, m_start);
    p.drawStaticText(at + QPointF(m_startWidth, 0), *it);
    return true;
}

void TWndTitleDlg::EndDirect()
{
    if (m_filtering) {
        if (QWindow *handle = windowHandle())
            handle->removeEventFilter(this);
        m_filtering = false;
    }
    // Qt paints from Panel1's own text: it takes what went past it.
    if (m_hasPending)
        SetCaption(m_pending);
    m_sent = QImage();
}

bool TWndTitleDlg::eventFilter(QObject *watched, QEvent *event)
{
    // An exposed or changed window is painted by Qt from Panel1's text.
    if (X11Desktop::qtRepaintsAfter(event)) {
        if (m_hasPending)
            SetCaption(m_pending);
        m_sent = QImage();
    }
    return QWidget::eventFilter(watched, event);
}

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
