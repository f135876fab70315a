/*
 * Draws the clock's 16 × 16 pictures in code with anti-aliased QPainter shapes on a transparent
 * pixmap. picture rejects indexes outside 0..Count−1 and gives drawPicture a painter on a fresh
 * pixmap. drawPicture chooses the shapes by index, with cases 0..17 and a default that draws index
 * 18. icon wraps the same pixmap.
 */
#include "ImageList.h"

#include <QPainter>
#include <QPainterPath>

namespace ImageList {

namespace {

void drawPicture(QPainter &p, int index)
{
    // Most shapes sit on half-pixel coordinates, so their thin anti-aliased outlines are centred
    // on pixel centres.
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor ink(40, 40, 60);
    // This ink pen is the outline for every case that does not set its own pen.
    p.setPen(QPen(ink, 1.2));
    switch (index) {
    case 0: { // colour schemes: a palette of three dots
        p.setBrush(QColor(230, 230, 235));
        p.drawEllipse(QRectF(1.5, 2.5, 13, 11));
        const QColor dots[] = {QColor(200, 40, 40), QColor(40, 120, 210), QColor(60, 160, 70)};
        for (int i = 0; i < 3; ++i) {
            p.setBrush(dots[i]);
            // The dots are drawn without an outline, while the palette disc above keeps its ink
            // outline. With i = 0, 1, 2 the dots sit at (3.5, 5), (7, 8) and (10.5, 5), so the
            // middle one is lower.
            p.setPen(Qt::NoPen);
            p.drawEllipse(QRectF(3.5 + i * 3.5, 5 + (i % 2) * 3, 3, 3));
        }
        break;
    }
    case 1: // time correction: a small clock
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.drawLine(QPointF(8, 8), QPointF(8, 4));
        p.drawLine(QPointF(8, 8), QPointF(11, 9));
        break;
    case 2: { // settings: a gear
        p.setBrush(QColor(150, 155, 170));
        QPainterPath gear;
        for (int i = 0; i < 8; ++i) {
            // save and restore keep each tooth's translate and rotate from adding to the next.
            // Every tooth spans y −7.5..−4.5 around the centre (8, 8), turned in 45° steps.
            p.save();
            p.translate(8, 8);
            p.rotate(i * 45);
            p.drawRect(QRectF(-1.5, -7.5, 3, 3));
            p.restore();
        }
        // The body disc covers the inner ends of the teeth, and a white hole is drawn on top of
        // it.
        p.drawEllipse(QRectF(3, 3, 10, 10));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(6, 6, 4, 4));
        break;
    }
    case 3: // help: a question mark in a blue disc
        p.setBrush(QColor(50, 110, 210));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(1, 1, 14, 14));
        p.setPen(Qt::white);
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 8, QFont::Bold));
        // The text is centred in the whole 16 × 16 square, not in the disc's rectangle.
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("?"));
        break;
    case 4: // version: an "i" in a green disc
        p.setBrush(QColor(60, 150, 80));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(1, 1, 14, 14));
        p.setPen(Qt::white);
        p.setFont(QFont(QStringLiteral("DejaVu Serif"), 8, QFont::Bold));
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("i"));
        break;
    case 5: // normal display, off: an empty box
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2.5, 2.5, 11, 11));
        break;
    case 6: // normal display, on: a ticked box
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2.5, 2.5, 11, 11));
        // The tick is drawn with a wider green pen over the box that case 5 also draws.
        p.setPen(QPen(QColor(30, 130, 40), 2));
        p.drawPolyline(QPolygonF({QPointF(4.5, 8), QPointF(7, 11), QPointF(12, 5)}));
        break;
    case 7: // exit: a red cross
        p.setPen(QPen(QColor(200, 40, 40), 2.2));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    case 8: // play
        p.setBrush(QColor(40, 150, 60));
        p.drawPolygon(QPolygonF({QPointF(4, 3), QPointF(13, 8), QPointF(4, 13)}));
        break;
    case 9: // stop
        p.setBrush(QColor(60, 60, 70));
        p.drawRect(QRectF(4, 4, 8, 8));
        break;
    case 10: // folder
        p.setBrush(QColor(240, 200, 80));
        p.drawRect(QRectF(1.5, 4.5, 13, 9));
        // The small tab overlaps the top edge of the folder body.
        p.drawRect(QRectF(1.5, 3, 5, 2));
        break;
    case 11: // music note
        p.setBrush(ink);
        p.drawEllipse(QRectF(3, 10, 4, 3.5));
        p.drawLine(QPointF(7, 11.5), QPointF(7, 2.5));
        p.drawLine(QPointF(7, 2.5), QPointF(12, 4));
        break;
    case 12: // up
        p.setBrush(QColor(70, 120, 200));
        p.drawPolygon(QPolygonF({QPointF(8, 3), QPointF(13, 11), QPointF(3, 11)}));
        break;
    case 13: // down
        p.setBrush(QColor(70, 120, 200));
        p.drawPolygon(QPolygonF({QPointF(3, 5), QPointF(13, 5), QPointF(8, 13)}));
        break;
    case 14: // delete
        p.setBrush(QColor(220, 220, 225));
        p.drawRect(QRectF(4, 4.5, 8, 10));
        p.drawLine(QPointF(3, 3), QPointF(13, 3));
        break;
    case 15: // copy
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2.5, 2.5, 8, 9));
        p.drawRect(QRectF(5.5, 5.5, 8, 9));
        break;
    case 16: // paste
        p.setBrush(QColor(200, 160, 110));
        p.drawRect(QRectF(2.5, 3.5, 10, 11));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(6.5, 6.5, 7, 8));
        break;
    case 17: // shuffle
        p.setPen(QPen(QColor(130, 60, 170), 1.6));
        p.drawLine(QPointF(2, 4), QPointF(14, 12));
        p.drawLine(QPointF(2, 12), QPointF(14, 4));
        break;
    // Only index 18 arrives here, because picture turns away every other index outside the cases.
    default: // alarm bell
        p.setBrush(QColor(240, 190, 40));
        p.drawEllipse(QRectF(3, 2.5, 10, 10));
        p.drawLine(QPointF(2, 13), QPointF(14, 13));
        break;
    }
}

} // namespace

QPixmap picture(int index)
{
    // Filling with transparency first lets the menu background show around the shapes. An
    // out-of-range index gives this empty pixmap rather than a null one.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    if (index < 0 || index >= Count)
        return pm;
    QPainter p(&pm);
    drawPicture(p, index);
    return pm;
}

// A new pixmap is drawn on every call; nothing is cached.
QIcon icon(int index) { return QIcon(picture(index)); }

} // namespace ImageList
