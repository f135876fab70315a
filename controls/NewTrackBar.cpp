/*
 * Implements a horizontal track bar that paints its own channel, selection highlight and tick
 * marks and asks the style only for the thumb. Every position comes from positionOf, which maps a
 * value to the pixel at the centre of the thumb using the style's groove and handle rectangles.
 * ChannelRect, SelectionRect and paintEvent all build on it. The selection-range bit in m_style
 * decides the look: an 8-pixel box that can show SelStart..SelEnd, or a 4-pixel line with no
 * selection. Mouse overrides let the base slider act first and then emit position signals.
 */
#include "NewTrackBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>

using SystemColors::resolve;

TNewTrackBar::TNewTrackBar(QWidget *owner) : QSlider(Qt::Horizontal, owner)
{
    resize(150, 45);
    // New bars cover 0..10 with a tick at every value and a page step of 2.
    setRange(0, 10);
    setTickInterval(1);
    setTickPosition(QSlider::TicksBelow);
    setPageStep(2);
    // Mouse-move events reach the handler without a button held too.
    setMouseTracking(true);
}

void TNewTrackBar::SetBarStyle(TBarStyle value)
{
    m_barStyle = value;
    StyleSet();
}

void TNewTrackBar::StyleSet()
{
    // The line look flips the bit rather than clearing it: asking for it twice
    // brings the box back.
    if (m_barStyle == styBox)
        m_style |= TBS_ENABLESELRANGE;
    else
        m_style ^= TBS_ENABLESELRANGE;
    update();
}

void TNewTrackBar::SetColor(TColor value)
{
    m_color = value;
    update();
}

void TNewTrackBar::SetSelStart(int value)
{
    m_selStart = value;
    update();
}

void TNewTrackBar::SetSelEnd(int value)
{
    m_selEnd = value;
    update();
}

// Pixel position of a value along the channel (the centre of the thumb there).
int TNewTrackBar::positionOf(int value) const
{
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    // Out-of-range values land at an end. For example, SelEnd 15 with a maximum of 10 is placed
    // where 10 is.
    value = std::clamp(value, minimum(), maximum());
    if (orientation() == Qt::Horizontal) {
        // The thumb's centre travels over groove width minus handle width. For example, with
        // groove x 8 and width 134, handle width 10, range 0..10 and value 5, the span is 124, the
        // offset 62, and the result 8 + 5 + 62 = 75.
        const int span = groove.width() - handle.width();
        return groove.x() + handle.width() / 2 +
               QStyle::sliderPositionFromValue(minimum(), maximum(), value, span, opt.upsideDown);
    }
    const int span = groove.height() - handle.height();
    return groove.y() + handle.height() / 2 +
           QStyle::sliderPositionFromValue(minimum(), maximum(), value, span, opt.upsideDown);
}

QRect TNewTrackBar::ChannelRect() const
{
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    // The box look is 8 pixels thick, the line look 4.
    const int thickness = boxChannel() ? 8 : 4;
    // min/max of the two ends handles upsideDown, where the minimum sits at the far side.
    const int from = positionOf(minimum()), to = positionOf(maximum());
    if (orientation() == Qt::Horizontal) {
        const int mid = handle.center().y();
        // The channel reaches 2 pixels past each extreme thumb centre and is centred on the
        // handle's middle. For example, with thickness 8 and mid 20 it covers rows 16 to 23.
        return QRect(QPoint(std::min(from, to) - 2, mid - thickness / 2),
                     QPoint(std::max(from, to) + 2, mid - thickness / 2 + thickness - 1));
    }
    const int mid = handle.center().x();
    return QRect(QPoint(mid - thickness / 2, std::min(from, to) - 2),
                 QPoint(mid - thickness / 2 + thickness - 1, std::max(from, to) + 2));
}

QRect TNewTrackBar::SelectionRect() const
{
    // No selection in the line look, or when SelEnd is not above SelStart. For example, 3..3 or
    // 5..2 give an empty rectangle.
    if (!boxChannel() || m_selEnd <= m_selStart)
        return QRect();
    // The 2-pixel inset keeps the highlight inside the channel's border lines.
    const QRect channel = ChannelRect().adjusted(2, 2, -2, -2);
    const int a = positionOf(m_selStart), b = positionOf(m_selEnd);
    if (orientation() == Qt::Horizontal)
        return QRect(QPoint(std::min(a, b), channel.top()), QPoint(std::max(a, b), channel.bottom()));
    return QRect(QPoint(channel.left(), std::min(a, b)), QPoint(channel.right(), std::max(a, b)));
}

void TNewTrackBar::paintEvent(QPaintEvent *)
{
    // Everything is drawn into an offscreen image filled with the resolved Color and copied to the
    // widget in one drawImage call.
    QImage image(size(), QImage::Format_RGB32);
    image.fill(toQColor(resolve(m_color)));
    {
        // The painter lives in an inner scope, so it finishes on the image before the image is
        // copied at the end.
        QPainter p(&image);
        const QPalette &pal = palette();
        const QRect channel = ChannelRect();
        // Sunken channel: dark top and left, light bottom and right.
        p.fillRect(channel, pal.color(QPalette::Base));
        p.setPen(pal.color(QPalette::Dark));
        p.drawLine(channel.topLeft(), channel.topRight());
        p.drawLine(channel.topLeft(), channel.bottomLeft());
        p.setPen(pal.color(QPalette::Light));
        p.drawLine(channel.bottomLeft(), channel.bottomRight());
        p.drawLine(channel.topRight(), channel.bottomRight());
        const QRect selection = SelectionRect();
        if (!selection.isEmpty())
            p.fillRect(selection, pal.color(QPalette::Highlight));

        // Tick marks at every Frequency, and at both ends.
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
        p.setPen(pal.color(QPalette::WindowText));
        // A tick interval of 0 would make the loop below never advance, so ticks need a positive
        // interval as well as a tick position.
        if (tickPosition() != QSlider::NoTicks && tickInterval() > 0) {
            const bool horizontal = orientation() == Qt::Horizontal;
            auto tick = [&](int value) {
                const int at = positionOf(value);
                if (horizontal) {
                    if (tickPosition() & QSlider::TicksBelow)
                        p.drawLine(at, handle.bottom() + 2, at, handle.bottom() + 4);
                    if (tickPosition() & QSlider::TicksAbove)
                        p.drawLine(at, handle.top() - 4, at, handle.top() - 2);
                } else {
                    if (tickPosition() & QSlider::TicksRight)
                        p.drawLine(handle.right() + 2, at, handle.right() + 4, at);
                    if (tickPosition() & QSlider::TicksLeft)
                        p.drawLine(handle.left() - 4, at, handle.left() - 2, at);
                }
            };
            // A 64-bit counter keeps v + interval from overflowing int near INT_MAX. For example,
            // range 0..10 with interval 3 ticks 0, 3, 6 and 9, then 10 below.
            for (qint64 v = minimum(); v < maximum(); v += tickInterval())
                tick(int(v));
            tick(maximum());
        }

        // The thumb as the style draws it.
        opt.subControls = QStyle::SC_SliderHandle;
        style()->drawComplexControl(QStyle::CC_Slider, &opt, &p, this);
    }
    QPainter(this).drawImage(0, 0, image);
}

void TNewTrackBar::mousePressEvent(QMouseEvent *e)
{
    // The base slider handles the press first, so value and drag state are already updated when
    // mouseDown fires. The coordinates are the event's position rounded to whole pixels.
    QSlider::mousePressEvent(e);
    const QPoint p = e->position().toPoint();
    emit mouseDown(e->button(), e->modifiers(), p.x(), p.y());
}

void TNewTrackBar::mouseMoveEvent(QMouseEvent *e)
{
    // With mouse tracking on, this fires on every move over the bar, not only while dragging.
    QSlider::mouseMoveEvent(e);
    const QPoint p = e->position().toPoint();
    emit mouseMove(e->modifiers(), p.x(), p.y());
}

void TNewTrackBar::mouseReleaseEvent(QMouseEvent *e)
{
    QSlider::mouseReleaseEvent(e);
    const QPoint p = e->position().toPoint();
    emit mouseUp(e->button(), e->modifiers(), p.x(), p.y());
}
