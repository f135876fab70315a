/*
 * Draws on a QImage with TColor values, a current pen, brush, font and pen position. It keeps one
 * QPainter open across consecutive calls until flush or the destructor ends it. Shapes that use
 * the brush go through shapePainter, which sets pen and brush on the shared painter every time.
 * One-pixel outlines and lines are drawn as filled rectangles or as one batch of points. Texts are
 * measured and prepared once per font in a per-thread cache that serves both textWidth and
 * textOut. pixel flushes before reading, so earlier drawing is already in the image.
 */
#include "Canvas.h"

#include <QHash>
#include <QVarLengthArray>

#include <QFontMetrics>
#include <QPainter>
#include <cstdlib>

// TColor holds red in the low byte, green in the next and blue in the third: 0x00FF8000 gives red
// 0x00, green 0x80, blue 0xFF.
QColor toQColor(TColor c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// Alpha is dropped, so the top byte is always zero.
TColor fromQRgb(QRgb rgb) { return TColor(qRed(rgb)) | (TColor(qGreen(rgb)) << 8) | (TColor(qBlue(rgb)) << 16); }

namespace {

QPen penFor(TColor color, int width)
{
    QPen pen(toQColor(color));
    // Widths below 1 draw as 1; wider pens get round caps, one-pixel pens square ones.
    pen.setWidth(width < 1 ? 1 : width);
    pen.setCapStyle(width > 1 ? Qt::RoundCap : Qt::SquareCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

} // namespace

Canvas::Canvas(QImage *image) : m_image(image) {}

// Ending the painter here means the image is not left with a painter still open on it.
Canvas::~Canvas() { flush(); }

void Canvas::flush()
{
    if (m_painter)
        m_painter->end();
    // Reset after end, so the next painter() call opens a fresh one.
    m_painter.reset();
}

QPainter &Canvas::painter()
{
    // One painter for a run of shapes: starting one per shape costs more than the shape.
    if (!m_painter)
        m_painter = std::make_unique<QPainter>(m_image);
    return *m_painter;
}

QPainter &Canvas::shapePainter()
{
    QPainter &p = painter();
    p.setPen(penFor(m_penColor, m_penWidth));
    if (m_brushClear)
        p.setBrush(Qt::NoBrush);
    else
        p.setBrush(toQColor(m_brushColor));
    return p;
}

const QFontMetrics &Canvas::metrics() const
{
    if (!m_metrics)
        m_metrics.emplace(m_font);
    return *m_metrics;
}


void Canvas::rectangle(int x1, int y1, int x2, int y2)
{
    // x2 and y2 are exclusive; an empty or inverted box draws nothing.
    if (x2 <= x1 || y2 <= y1)
        return;
    QPainter &p = painter();
    if (!m_brushClear)
        p.fillRect(QRect(x1, y1, x2 - x1, y2 - y1), toQColor(m_brushColor));
    if (m_penWidth <= 1) {
        // The outline of a one-pixel pen is four rows of pixels: filled, not stroked.
        const QColor c = toQColor(m_penColor);
        // For (0,0)-(4,3): the top row is y 0, the bottom row y 2, the left column x 0, the right
        // column x 3.
        p.fillRect(QRect(x1, y1, x2 - x1, 1), c);
        p.fillRect(QRect(x1, y2 - 1, x2 - x1, 1), c);
        p.fillRect(QRect(x1, y1, 1, y2 - y1), c);
        p.fillRect(QRect(x2 - 1, y1, 1, y2 - y1), c);
        return;
    }
    p.setPen(penFor(m_penColor, m_penWidth));
    p.setBrush(Qt::NoBrush);
    // Made one smaller so the stroke stays within the box whose x2 and y2 are exclusive.
    p.drawRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
}

void Canvas::fillRect(int x1, int y1, int x2, int y2, TColor color)
{
    if (x2 <= x1 || y2 <= y1)
        return;
    painter().fillRect(QRect(x1, y1, x2 - x1, y2 - y1), toQColor(color));
}

void Canvas::ellipse(int x1, int y1, int x2, int y2)
{
    if (x2 <= x1 || y2 <= y1)
        return;
    QPainter &p = shapePainter();
    p.drawEllipse(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
}

void Canvas::roundRect(int x1, int y1, int x2, int y2, int cornerW, int cornerH)
{
    // This test comes before the empty-box check, but rectangle makes that check itself.
    if (cornerW <= 2 && cornerH <= 2) {
        // A corner of one or two pixels rounds nothing off.
        rectangle(x1, y1, x2, y2);
        return;
    }
    if (x2 <= x1 || y2 <= y1)
        return;
    QPainter &p = shapePainter();
    // The radii are half the corner sizes: a 10 by 6 corner gives radii 5 and 3.
    p.drawRoundedRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1), cornerW / 2.0, cornerH / 2.0);
}

void Canvas::lineTo(int x, int y)
{
    const QPoint from = m_pos;
    // The pen position moves even when nothing is drawn below.
    m_pos = QPoint(x, y);
    if (m_penWidth > 1) {
        QPainter &p = painter();
        p.setPen(penFor(m_penColor, m_penWidth));
        p.drawLine(from, QPoint(x, y));
        return;
    }
    // One-pixel pen, end point excluded. A straight row or column is a
    // rectangle of pixels.
    if (from.x() == x || from.y() == y) {
        if (from == m_pos)
            return;
        // The end pixel is left out: from (2,5) to (6,5) fills x 2 to 5, and from (6,5) to (2,5)
        // fills x 3 to 6.
        QRect span = from.x() == x ? QRect(QPoint(x, std::min(from.y(), y < from.y() ? y + 1 : y - 1)),
                                           QPoint(x, std::max(from.y(), y < from.y() ? y + 1 : y - 1)))
                                   : QRect(QPoint(std::min(from.x(), x < from.x() ? x + 1 : x - 1), y),
                                           QPoint(std::max(from.x(), x < from.x() ? x + 1 : x - 1), y));
        painter().fillRect(span, toQColor(m_penColor));
        return;
    }
    // Otherwise Bresenham; the pixels go out in one call, a call per pixel
    // costs far more than the pixel.
    int x0 = from.x(), y0 = from.y();
    // dy is kept negative so that a single error term err = dx + dy covers both axes.
    const int dx = std::abs(x - x0), dy = -std::abs(y - y0);
    const int sx = x0 < x ? 1 : -1, sy = y0 < y ? 1 : -1;
    int err = dx + dy;
    QVarLengthArray<QPoint, 256> points;
    // The loop stops on reaching the end point without plotting it, which matches the straight
    // case.
    while (!(x0 == x && y0 == y)) {
        // Pixels outside the image are skipped, so a line that only crosses outside draws nothing.
        if (x0 >= 0 && y0 >= 0 && x0 < m_image->width() && y0 < m_image->height())
            points.append(QPoint(x0, y0));
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
    if (points.isEmpty())
        return;
    QPainter &p = painter();
    QPen pen(toQColor(m_penColor), 1);
    pen.setCapStyle(Qt::SquareCap);
    p.setPen(pen);
    p.drawPoints(points.constData(), int(points.size()));
}

const Canvas::ShapedText &Canvas::shaped(const QString &text) const
{
    // The face writes the same few texts every second (and measures each
    // before writing it): shaping them once is enough.
    static thread_local QHash<QString, ShapedText> cache;
    static thread_local QString cacheFont;
    const QString fontKey = m_font.key();
    // Cleared when the font changes or when the cache has grown past 64 entries; a key miss adds
    // one more, so it holds at most 65.
    if (fontKey != cacheFont || cache.size() > 64) {
        cache.clear();
        cacheFont = fontKey;
    }
    auto it = cache.find(text);
    if (it == cache.end()) {
        ShapedText t;
        t.width = metrics().horizontalAdvance(text);
        t.text = QStaticText(text);
        t.text.setTextFormat(Qt::PlainText);
        t.text.prepare(QTransform(), m_font);
        it = cache.insert(text, t);
    }
    // The reference points into the cache and may not outlive the next shaped call, which can
    // clear or insert.
    return *it;
}

void Canvas::textOut(int x, int y, const QString &text)
{
    QPainter &p = painter();
    const ShapedText &t = shaped(text);
    if (!m_brushClear)
        p.fillRect(QRect(x, y, t.width, metrics().height()), toQColor(m_brushColor));
    p.setFont(m_font);
    p.setPen(toQColor(m_fontColor));
    p.drawStaticText(QPoint(x, y), t.text);
}

int Canvas::textWidth(const QString &text) const { return shaped(text).width; }

int Canvas::textHeight(const QString &text) const
{
    Q_UNUSED(text);
    // The height comes from the font alone, whatever the text.
    return metrics().height();
}

TColor Canvas::pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_image->width() || y >= m_image->height())
        return 0xFFFFFFFFu; // outside: the "no colour" value
    // Ends the open painter so drawing done so far is in the image before it is read; the next
    // drawing call opens a new painter.
    const_cast<Canvas *>(this)->flush();
    return fromQRgb(m_image->pixel(x, y));
}

void Canvas::setPixel(int x, int y, TColor c)
{
    if (x < 0 || y < 0 || x >= m_image->width() || y >= m_image->height())
        return;
    // Pixels outside the image are ignored, as pixel does when reading.
    painter().fillRect(QRect(x, y, 1, 1), toQColor(c));
}
