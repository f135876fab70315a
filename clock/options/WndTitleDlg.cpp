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
#include <cstring>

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
    forgetSent();
    ui->Panel1->setText(text);
}

bool TWndTitleDlg::SetCaptionDirect(const QString &text)
{
    // A new caption every second through Qt's repaint round (update request,
    // paint event, backing store, its flush) costs far more than the few
    // digits that change; a resting clock sends just those.
    if (sendQuickDigits(text)) {
        m_pending = text;
        m_hasPending = true;
        return true;
    }
    QLabel *panel = ui->Panel1;
    QWindow *handle = windowHandle();
    if (!handle || !handle->isExposed() || handle->devicePixelRatio() != 1.0 || !panel->isVisible() ||
        panel->size().isEmpty() || panel->textFormat() != Qt::PlainText || graphicsEffect() || panel->graphicsEffect())
        return false;
    if (!m_filtering) {
        handle->installEventFilter(this);
        panel->installEventFilter(this);
        m_filtering = true;
    }
    const Sent kept = sendKeptDigits(handle->winId(), text);
    if (kept == Sent::Refused)
        return false;
    if (kept == Sent::NotServed) {
        materializeSent();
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
    }
    m_pending = text;
    m_hasPending = true;
    return true;
}

namespace {

void place(QImage &into, const QImage &block, QPoint at)
{
    const qsizetype bytes = qsizetype(block.width()) * 4;
    for (int y = 0; y < block.height(); ++y)
        std::memcpy(into.scanLine(at.y() + y) + qsizetype(at.x()) * 4, block.constScanLine(y), size_t(bytes));
}

} // namespace

bool TWndTitleDlg::keepLayout(const QFont &font, int align, const QString &text)
{
    // Only where the kept layouts lay the text exactly as one line would:
    // left and vertically centred, the start's line as high as the font's
    // (no other font lent it glyphs), digits that do not kern.
    if ((align & ~int(Qt::AlignAbsolute)) != int(Qt::AlignLeft | Qt::AlignVCenter) || text.size() < 3)
        return false;
    const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    if (!digit(text.back()) || !digit(text.at(text.size() - 2)) || digit(text.at(text.size() - 3)))
        return false;
    if (pairIndex(text.at(text.size() - 2), text.back()) < 0)
        return false;
    if (!(font == m_keptFont)) {
        m_keptFont = font;
        m_keptStart.clear();
        m_keptDigits.clear();
    }
    // The start changes each minute, the digits' layouts only with the font.
    const QString start = text.left(text.size() - 2);
    if (start != m_keptStart) {
        m_keptStart = start;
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
    return m_keptUsable;
}

const QStaticText &TWndTitleDlg::keptDigits(const QString &last)
{
    auto it = m_keptDigits.find(last);
    if (it == m_keptDigits.end()) {
        QStaticText digits(last);
        digits.setTextFormat(Qt::PlainText);
        digits.prepare(QTransform(), m_keptFont);
        it = m_keptDigits.insert(last, digits);
    }
    return *it;
}

bool TWndTitleDlg::drawKeptLayout(QPainter &p, const QRect &r, int align, const QString &text)
{
    // A new second changes the caption's last digits only: the start is laid
    // out once a minute and each pair of digits once for the font, so that a
    // resting second shapes no text.
    if (!keepLayout(p.font(), align, text))
        return false;
    const QPointF at(r.x(), r.y() + (r.height() - m_lineHeight) / 2);
    p.drawStaticText(at, m_start);
    p.drawStaticText(at + QPointF(m_startWidth, 0), keptDigits(text.right(2)));
    return true;
}

TWndTitleDlg::Sent TWndTitleDlg::sendKeptDigits(unsigned long window, const QString &text)
{
    // Beyond shaping no text, a resting second paints none: the panel with
    // its caption's start is painted once a minute, and the strip of it that
    // the last two digits cover once for each pair, for as long as that strip
    // looks the same under them. A second then sends the columns in which
    // the new pair's picture differs from the one on the screen.
    const QLabel *panel = ui->Panel1;
    const QFont font = panel->font();
    const int align = int(QStyle::visualAlignment(panel->layoutDirection(), panel->alignment()));
    if (!keepLayout(font, align, text))
        return Sent::NotServed;
    const QRect r = panel->contentsRect();
    const QPointF at(r.x(), r.y() + (r.height() - m_lineHeight) / 2);
    const qreal penX = at.x() + m_startWidth;
    const KeptPanel key{m_keptStart, font, panel->palette().brush(panel->backgroundRole()),
                        panel->palette().color(panel->foregroundRole()), r, panel->size()};
    if (!(key == m_keptPanel)) {
        const bool sameLook = key.font == m_keptPanel.font && key.background == m_keptPanel.background &&
                              key.ink == m_keptPanel.ink;
        m_keptPanel = key;
        m_startPicture = QImage(panel->size(), QImage::Format_RGB32);
        {
            QPainter p(&m_startPicture);
            p.fillRect(m_startPicture.rect(), key.background);
            p.setFont(font);
            p.setPen(key.ink);
            p.drawStaticText(at, m_start);
        }
        // The strip starts before the start's last character (a colon, as a
        // rule): what of the start lies in it stays the same from minute to minute.
        const int left = int(std::floor(penX - QFontMetricsF(font).horizontalAdvance(m_keptStart.back())));
        m_digitsRect = left > 0 && left < panel->width() ? QRect(left, 0, panel->width() - left, panel->height()) : QRect();
        // The pairs' pictures hold while the strip under them is the same
        // (the colon where it was) and the pen stands at the same place in it.
        QImage under = m_startPicture.copy(m_digitsRect);
        const QPointF pen(penX - left, at.y());
        if (!sameLook || !(pen == m_digitsPen) || under != m_digitsUnder) {
            m_digitBlocks.fill(QImage());
            m_digitsPen = pen;
            m_digitsUnder = std::move(under);
        }
    }
    if (m_digitsRect.isEmpty())
        return Sent::NotServed;
    const QString last = text.right(2);
    QImage &block = m_digitBlocks[pairIndex(last.at(0), last.at(1))];
    if (block.isNull()) {
        // A glyph reaching left past the strip would be cut there, not on the panel.
        if (m_digitsPen.x() + QFontMetricsF(font).boundingRect(last).left() < 1)
            return Sent::NotServed;
        block = m_startPicture.copy(m_digitsRect);
        QPainter p(&block);
        p.setFont(font);
        p.setPen(key.ink);
        p.drawStaticText(m_digitsPen, keptDigits(last));
    }
    const QPoint to = panel->pos();
    if (m_sentSplit && m_sentBase.cacheKey() == m_startPicture.cacheKey() && m_sentBlockAt == m_digitsRect.topLeft()) {
        const QRect changed = differingRect(m_sentBlock, block);
        if (!changed.isEmpty() &&
            !X11Desktop::putPixels(window, block, changed, changed.topLeft() + m_digitsRect.topLeft() + to))
            return Sent::Refused;
    } else {
        materializeSent();
        QImage whole = m_startPicture.copy();
        place(whole, block, m_digitsRect.topLeft());
        const QRect changed = m_sent.size() == whole.size() ? differingRect(whole, m_sent) : whole.rect();
        if (!changed.isEmpty() && !X11Desktop::putPixels(window, whole, changed, changed.topLeft() + to))
            return Sent::Refused;
        m_sent = QImage();
    }
    // On the screen now: the start's picture with this pair's over it.
    m_sentSplit = true;
    m_sentBase = m_startPicture;
    m_sentBlock = block;
    m_sentBlockAt = m_digitsRect.topLeft();
    m_quickReady = true;
    m_quickWindow = window;
    m_quickAt = m_digitsRect.topLeft() + to;
    return Sent::Sent;
}

int TWndTitleDlg::pairIndex(QChar tens, QChar ones)
{
    const auto value = [](QChar c) { return c >= u'0' && c <= u'9' ? int(c.unicode() - u'0') : -1; };
    const int t = value(tens), o = value(ones);
    return t < 0 || o < 0 ? -1 : t * 10 + o;
}

bool TWndTitleDlg::sendQuickDigits(const QString &text)
{
    // Nothing here asks the panel: its font, colours, layout and place are
    // as the last full look found them until an event on it says otherwise.
    if (!m_quickReady || !m_sentSplit || text.size() != m_keptStart.size() + 2)
        return false;
    const int pair = pairIndex(text.at(text.size() - 2), text.back());
    if (pair < 0 || QStringView(text).first(m_keptStart.size()) != m_keptStart)
        return false;
    const QImage &block = m_digitBlocks[pair];
    if (block.isNull())
        return false;
    const QRect changed = differingRect(m_sentBlock, block);
    if (!changed.isEmpty() && !X11Desktop::putPixels(m_quickWindow, block, changed, changed.topLeft() + m_quickAt))
        return false;
    m_sentBlock = block;
    return true;
}

void TWndTitleDlg::materializeSent()
{
    if (!m_sentSplit)
        return;
    m_sent = m_sentBase.copy();
    place(m_sent, m_sentBlock, m_sentBlockAt);
    m_sentSplit = false;
    m_sentBase = m_sentBlock = QImage();
}

void TWndTitleDlg::forgetSent()
{
    m_quickReady = false;
    m_sent = QImage();
    m_sentSplit = false;
    m_sentBase = m_sentBlock = QImage();
}

void TWndTitleDlg::EndDirect()
{
    if (m_filtering) {
        if (QWindow *handle = windowHandle())
            handle->removeEventFilter(this);
        ui->Panel1->removeEventFilter(this);
        m_filtering = false;
    }
    // Qt paints from Panel1's own text: it takes what went past it.
    if (m_hasPending)
        SetCaption(m_pending);
    forgetSent();
}

bool TWndTitleDlg::eventFilter(QObject *watched, QEvent *event)
{
    // What changes the panel's picture ends the quick way until a full look.
    if (watched == ui->Panel1) {
        switch (event->type()) {
        case QEvent::FontChange:
        case QEvent::PaletteChange:
        case QEvent::StyleChange:
        case QEvent::LayoutDirectionChange:
        case QEvent::ContentsRectChange:
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Paint:
            m_quickReady = false;
            break;
        default:
            break;
        }
        return QWidget::eventFilter(watched, event);
    }
    // An exposed or changed window is painted by Qt from Panel1's text.
    if (X11Desktop::qtRepaintsAfter(event)) {
        if (m_hasPending)
            SetCaption(m_pending);
        forgetSent();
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
