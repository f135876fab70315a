#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStaticText>
#include <memory>
#include <optional>
#include <QPoint>
#include <QString>
#include <cstdint>

// Colours are 0x00BBGGRR values, as the clock's settings and drawing rules give them.
using TColor = uint32_t;

QColor toQColor(TColor c);
// The smallest rectangle holding every pixel in which a and b (32-bit, of one size) differ.
QRect differingRect(const QImage &a, const QImage &b);
TColor fromQRgb(QRgb rgb);

// Drawing on a 32-bit image with the framework canvas' rules: rectangles and
// ellipses exclude their right and bottom edges, LineTo excludes its end
// point, shapes use the current pen and brush, no anti-aliasing.
class Canvas {
public:
    explicit Canvas(QImage *image);
    ~Canvas();
    Canvas(const Canvas &) = delete;
    Canvas &operator=(const Canvas &) = delete;

    // Ends the painter so the image rows may be written directly.
    void flush();

    QImage *image() const { return m_image; }

    void setPen(TColor color, int width = 1)
    {
        m_penColor = color;
        m_penWidth = width;
    }
    void setBrush(TColor color)
    {
        m_brushColor = color;
        m_brushClear = false;
    }
    void setBrushClear() { m_brushClear = true; }
    bool brushClear() const { return m_brushClear; }
    TColor penColor() const { return m_penColor; }
    int penWidth() const { return m_penWidth; }

    void setFont(const QFont &font)
    {
        m_font = font;
        m_lentFont = nullptr;
        m_metrics.reset();
    }
    // As setFont, for a font that outlives the canvas: copied only if the
    // canvas changes it (a canvas made every second that writes no text
    // then copies no font).
    void lendFont(const QFont &font)
    {
        m_font.reset();
        m_lentFont = &font;
        m_metrics.reset();
    }
    // The application's font until one is set (made only when asked for).
    const QFont &font() const
    {
        if (m_lentFont)
            return *m_lentFont;
        if (!m_font)
            m_font.emplace();
        return *m_font;
    }
    void setBold(bool bold)
    {
        if (font().bold() != bold) {
            ownFont().setBold(bold);
            m_metrics.reset();
        }
    }
    void setFontColor(TColor c) { m_fontColor = c; }
    TColor fontColor() const { return m_fontColor; }

    void rectangle(int x1, int y1, int x2, int y2);
    void fillRect(int x1, int y1, int x2, int y2, TColor color);
    void ellipse(int x1, int y1, int x2, int y2);
    void roundRect(int x1, int y1, int x2, int y2, int cornerW, int cornerH);
    void moveTo(int x, int y) { m_pos = QPoint(x, y); }
    void lineTo(int x, int y);
    void textOut(int x, int y, const QString &text);
    int textWidth(const QString &text) const;
    int textHeight(const QString &text) const;

    // Only the part inside within, when given.
    void drawImage(QPoint at, const QImage &image, QRect within = QRect());

    TColor pixel(int x, int y) const;
    void setPixel(int x, int y, TColor c);

private:
    // Fills r (clipped to the image) with an opaque colour.
    void fillPixels(QRect r, TColor color);
    QPainter &painter();
    // The painter with the current pen and brush, for outlined shapes.
    QPainter &shapePainter();
    const QFontMetrics &metrics() const;
    struct ShapedText {
        QStaticText text;
        int width = 0;
    };
    const ShapedText &shaped(const QString &text) const;

    QImage *m_image;
    std::unique_ptr<QPainter> m_painter;
    mutable std::optional<QFontMetrics> m_metrics;
    TColor m_penColor = 0;
    int m_penWidth = 1;
    TColor m_brushColor = 0xFFFFFF;
    bool m_brushClear = false;
    QFont &ownFont()
    {
        if (!m_font)
            m_font.emplace(font());
        m_lentFont = nullptr;
        return *m_font;
    }

    mutable std::optional<QFont> m_font;
    const QFont *m_lentFont = nullptr;
    TColor m_fontColor = 0;
    QPoint m_pos;
};
