#include "Canvas.h"

#include <QFontMetrics>
#include <QPainter>
#include <cstdlib>

QColor toQColor(TColor c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

TColor fromQRgb(QRgb rgb) { return TColor(qRed(rgb)) | (TColor(qGreen(rgb)) << 8) | (TColor(qBlue(rgb)) << 16); }

namespace {

QPen penFor(TColor color, int width)
{
    QPen pen(toQColor(color));
    pen.setWidth(width < 1 ? 1 : width);
    pen.setCapStyle(width > 1 ? Qt::RoundCap : Qt::SquareCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

} // namespace

Canvas::Canvas(QImage *image) : m_image(image) {}

Canvas::~Canvas() { flush(); }

void Canvas::flush()
{
    if (m_painter)
        m_painter->end();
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
    if (x2 <= x1 || y2 <= y1)
        return;
    QPainter &p = painter();
    if (!m_brushClear)
        p.fillRect(QRect(x1, y1, x2 - x1, y2 - y1), toQColor(m_brushColor));
    p.setPen(penFor(m_penColor, m_penWidth));
    p.setBrush(Qt::NoBrush);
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
    if (cornerW <= 2 && cornerH <= 2) {
        // A corner of one or two pixels rounds nothing off.
        rectangle(x1, y1, x2, y2);
        return;
    }
    if (x2 <= x1 || y2 <= y1)
        return;
    QPainter &p = shapePainter();
    p.drawRoundedRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1), cornerW / 2.0, cornerH / 2.0);
}

void Canvas::lineTo(int x, int y)
{
    const QPoint from = m_pos;
    m_pos = QPoint(x, y);
    if (m_penWidth > 1) {
        QPainter &p = painter();
        p.setPen(penFor(m_penColor, m_penWidth));
        p.drawLine(from, QPoint(x, y));
        return;
    }
    // One-pixel pen: Bresenham, end point excluded.
    int x0 = from.x(), y0 = from.y();
    const int dx = std::abs(x - x0), dy = -std::abs(y - y0);
    const int sx = x0 < x ? 1 : -1, sy = y0 < y ? 1 : -1;
    int err = dx + dy;
    while (!(x0 == x && y0 == y)) {
        setPixel(x0, y0, m_penColor);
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
}

void Canvas::textOut(int x, int y, const QString &text)
{
    QPainter &p = painter();
    const QFontMetrics &fm = metrics();
    if (!m_brushClear)
        p.fillRect(QRect(x, y, fm.horizontalAdvance(text), fm.height()), toQColor(m_brushColor));
    p.setFont(m_font);
    p.setPen(toQColor(m_fontColor));
    p.drawText(QPoint(x, y + fm.ascent()), text);
}

int Canvas::textWidth(const QString &text) const { return metrics().horizontalAdvance(text); }

int Canvas::textHeight(const QString &text) const
{
    Q_UNUSED(text);
    return metrics().height();
}

TColor Canvas::pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_image->width() || y >= m_image->height())
        return 0xFFFFFFFFu; // outside: the "no colour" value
    const_cast<Canvas *>(this)->flush();
    return fromQRgb(m_image->pixel(x, y));
}

void Canvas::setPixel(int x, int y, TColor c)
{
    if (x < 0 || y < 0 || x >= m_image->width() || y >= m_image->height())
        return;
    painter().fillRect(QRect(x, y, 1, 1), toQColor(c));
}
