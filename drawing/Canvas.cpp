#include "Canvas.h"

#include <QHash>
#include <QVarLengthArray>

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <cstring>

// The smallest rectangle holding every pixel in which a and b (of one size) differ.
QRect differingRect(const QImage &a, const QImage &b)
{
    QRect r;
    for (int y = 0; y < a.height(); ++y) {
        const auto *ra = reinterpret_cast<const uint32_t *>(a.constScanLine(y));
        const auto *rb = reinterpret_cast<const uint32_t *>(b.constScanLine(y));
        int first = 0, last = a.width() - 1;
        while (first <= last && ra[first] == rb[first])
            ++first;
        if (first > last)
            continue;
        while (ra[last] == rb[last])
            --last;
        r |= QRect(first, y, last - first + 1, 1);
    }
    return r;
}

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

// Formats whose opaque pixels are the plain 0xFFRRGGBB words: fills and copies
// may write them directly, with the very pixels the painter would give.
bool directFormat(const QImage &image)
{
    return image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied;
}

uint32_t directPixel(TColor c) { return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

} // namespace

Canvas::Canvas(QImage *image) : m_image(image) {}

void Canvas::fillPixels(QRect r, TColor color)
{
    // A painter for a few rows of pixels costs more than the pixels.
    r &= m_image->rect();
    if (r.isEmpty())
        return;
    if (!directFormat(*m_image)) {
        painter().fillRect(r, toQColor(color));
        return;
    }
    const uint32_t v = directPixel(color);
    uchar *bits = m_image->bits();
    const qsizetype stride = m_image->bytesPerLine();
    for (int y = r.top(); y <= r.bottom(); ++y)
        std::fill_n(reinterpret_cast<uint32_t *>(bits + y * stride) + r.left(), r.width(), v);
}

void Canvas::drawImage(QPoint at, const QImage &image, QRect within)
{
    QRect target = QRect(at, image.size()) & m_image->rect();
    if (!within.isNull())
        target &= within;
    if (target.isEmpty())
        return;
    if (!directFormat(*m_image) || image.format() != QImage::Format_RGB32 ||
        image.devicePixelRatio() != m_image->devicePixelRatio()) {
        if (within.isNull())
            painter().drawImage(at, image);
        else
            painter().drawImage(target.topLeft(), image, target.translated(-at));
        return;
    }
    // An opaque picture onto an opaque picture is a copy of rows.
    const qsizetype srcStride = image.bytesPerLine(), dstStride = m_image->bytesPerLine();
    const uchar *src = image.constBits() + (target.top() - at.y()) * srcStride + (target.left() - at.x()) * 4;
    uchar *dst = m_image->bits() + target.top() * dstStride + target.left() * 4;
    for (int y = 0; y < target.height(); ++y, src += srcStride, dst += dstStride)
        std::memcpy(dst, src, size_t(target.width()) * 4);
}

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
        m_metrics.emplace(font());
    return *m_metrics;
}


void Canvas::rectangle(int x1, int y1, int x2, int y2)
{
    if (x2 <= x1 || y2 <= y1)
        return;
    if (!m_brushClear)
        fillPixels(QRect(x1, y1, x2 - x1, y2 - y1), m_brushColor);
    if (m_penWidth <= 1) {
        // The outline of a one-pixel pen is four rows of pixels: filled, not stroked.
        fillPixels(QRect(x1, y1, x2 - x1, 1), m_penColor);
        fillPixels(QRect(x1, y2 - 1, x2 - x1, 1), m_penColor);
        fillPixels(QRect(x1, y1, 1, y2 - y1), m_penColor);
        fillPixels(QRect(x2 - 1, y1, 1, y2 - y1), m_penColor);
        return;
    }
    QPainter &p = painter();
    p.setPen(penFor(m_penColor, m_penWidth));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
}

void Canvas::fillRect(int x1, int y1, int x2, int y2, TColor color)
{
    if (x2 <= x1 || y2 <= y1)
        return;
    fillPixels(QRect(x1, y1, x2 - x1, y2 - y1), color);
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
    // One-pixel pen, end point excluded. A straight row or column is a
    // rectangle of pixels.
    if (from.x() == x || from.y() == y) {
        if (from == m_pos)
            return;
        QRect span = from.x() == x ? QRect(QPoint(x, std::min(from.y(), y < from.y() ? y + 1 : y - 1)),
                                           QPoint(x, std::max(from.y(), y < from.y() ? y + 1 : y - 1)))
                                   : QRect(QPoint(std::min(from.x(), x < from.x() ? x + 1 : x - 1), y),
                                           QPoint(std::max(from.x(), x < from.x() ? x + 1 : x - 1), y));
        fillPixels(span, m_penColor);
        return;
    }
    // Otherwise Bresenham; the pixels go out in one call, a call per pixel
    // costs far more than the pixel.
    int x0 = from.x(), y0 = from.y();
    const int dx = std::abs(x - x0), dy = -std::abs(y - y0);
    const int sx = x0 < x ? 1 : -1, sy = y0 < y ? 1 : -1;
    int err = dx + dy;
    QVarLengthArray<QPoint, 256> points;
    while (!(x0 == x && y0 == y)) {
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
    if (directFormat(*m_image)) {
        const uint32_t v = directPixel(m_penColor);
        uchar *bits = m_image->bits();
        const qsizetype stride = m_image->bytesPerLine();
        for (const QPoint &pt : points)
            reinterpret_cast<uint32_t *>(bits + pt.y() * stride)[pt.x()] = v;
        return;
    }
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
    static thread_local QFont cacheFont;
    // Compared as fonts: the font's key is a string built anew each time.
    if (!(font() == cacheFont) || cache.size() > 64) {
        cache.clear();
        cacheFont = font();
    }
    auto it = cache.find(text);
    if (it == cache.end()) {
        ShapedText t;
        t.width = metrics().horizontalAdvance(text);
        t.text = QStaticText(text);
        t.text.setTextFormat(Qt::PlainText);
        t.text.prepare(QTransform(), font());
        it = cache.insert(text, t);
    }
    return *it;
}

void Canvas::textOut(int x, int y, const QString &text)
{
    QPainter &p = painter();
    const ShapedText &t = shaped(text);
    if (!m_brushClear)
        p.fillRect(QRect(x, y, t.width, metrics().height()), toQColor(m_brushColor));
    p.setFont(font());
    p.setPen(toQColor(m_fontColor));
    p.drawStaticText(QPoint(x, y), t.text);
}

int Canvas::textWidth(const QString &text) const { return shaped(text).width; }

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
    fillPixels(QRect(x, y, 1, 1), c);
}
