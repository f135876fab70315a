/*
 * A check box widget that draws a framed check box or an on/off button next to a caption, into a
 * new QImage on every paint. A left press flips the checked state at once and shows the box
 * pressed; the release clears the pressed look and emits clicked. A left-button drag only moves
 * the pressed look in and out through a flag shared by every instance. Keys never toggle the box;
 * they are only passed on as signals. The caption falls back to the object name at the first
 * polish.
 */
#include "NewCheckBox.h"

#include "ControlPaint.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

using SystemColors::resolve;

namespace {

constexpr TColor White = 0xFFFFFF;
constexpr TColor Grey = 0x808080;
constexpr TColor Black = 0;

// Set while a left-button drag is over a check box; one for all of them.
bool s_insideFlag = false;

// Draws only the outline, because the brush is cleared.
void frame(Canvas &c, int x1, int y1, int x2, int y2, TColor color)
{
    c.setPen(color);
    c.setBrushClear();
    c.rectangle(x1, y1, x2, y2);
}

} // namespace

// Picture covers the whole widget, so no background clear is needed.
TNewCheckBox::TNewCheckBox(QWidget *owner) : QWidget(owner)
{
    resize(117, 17);
    // StrongFocus takes focus from both tabbing and clicking, and the focus frame shows it.
    setFocusPolicy(Qt::StrongFocus);
    // Mouse-move events fire without a button held too.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool TNewCheckBox::InsideFlag() { return s_insideFlag; }

void TNewCheckBox::SetBoxWidth(int value)
{
    // Widths below 14 become 14.
    m_boxWidth = std::max(value, 14);
    update();
}

void TNewCheckBox::SetRoundSize(int value)
{
    // Values above 16 become 16; small and negative values are kept.
    m_roundSize = std::min(value, 16);
    update();
}

void TNewCheckBox::SetColorCheck(TColor value)
{
    m_colorCheck = value;
    update();
}

void TNewCheckBox::SetColorBox(TColor value)
{
    m_colorBox = value;
    update();
}

void TNewCheckBox::SetBoxStyle(TCheckBoxStyle value)
{
    m_boxStyle = value;
    repaint();
}

void TNewCheckBox::SetCaption(const QString &value)
{
    m_caption = value;
    update();
}

// Painting reads m_enabled. The QWidget state is set as well, and a disabled QWidget receives no
// mouse or key input.
void TNewCheckBox::SetEnabled(bool value)
{
    m_enabled = value;
    setEnabled(value);
    repaint();
}

void TNewCheckBox::SetChecked(bool value)
{
    m_checked = value;
    repaint();
}

void TNewCheckBox::SetAlignment(TLEFTRIGHT value)
{
    m_alignment = value;
    repaint();
}

void TNewCheckBox::SetColorGradetion(TColor value)
{
    m_colorGradetion = value;
    update();
}

void TNewCheckBox::SetChkFontColor(TColor value)
{
    m_chkFontColor = value;
    update();
}

void TNewCheckBox::SetPaintType(PAINTTYPE value)
{
    m_paintType = value;
    update();
}

void TNewCheckBox::SetShadowX(int value)
{
    m_shadowX = value;
    update();
}

void TNewCheckBox::SetShadowY(int value)
{
    m_shadowY = value;
    update();
}

void TNewCheckBox::SetShadowColor(TColor value)
{
    m_shadowColor = value;
    update();
}

void TNewCheckBox::SetShadowCheckColor(TColor value)
{
    m_shadowCheckColor = value;
    update();
}

void TNewCheckBox::SetEnabledLightColor(TColor value)
{
    m_enabledLightColor = value;
    update();
}

void TNewCheckBox::SetEnabledDarkColor(TColor value)
{
    m_enabledDarkColor = value;
    update();
}

void TNewCheckBox::SetChkLine(bool value)
{
    m_chkLine = value;
    update();
}

void TNewCheckBox::SetColor(TColor value)
{
    m_color = value;
    update();
}

void TNewCheckBox::SetFontColor(TColor value)
{
    m_fontColor = value;
    update();
}

bool TNewCheckBox::event(QEvent *e)
{
    // Polish arrives before the widget is first shown, so the caption default is in place for the
    // first paint.
    if (e->type() == QEvent::Polish)
        CreateWnd();
    return QWidget::event(e);
}

void TNewCheckBox::CreateWnd()
{
    if (m_created)
        return;
    m_created = true;
    // Runs once only, so a caption cleared later stays empty.
    if (m_caption.isEmpty())
        m_caption = objectName();
}

// --- mouse, focus and keys ---

void TNewCheckBox::mousePressEvent(QMouseEvent *e)
{
    const QPoint p = e->position().toPoint();
    if (e->button() == Qt::LeftButton) {
        m_pressed = true;
        // The state flips on the press, not the release, and dragging out afterwards does not undo
        // it.
        m_checked = !m_checked;
        setFocus(Qt::MouseFocusReason);
        repaint();
    }
    e->accept();
    // mouseDown is emitted for every button, but only the left button toggles.
    emit mouseDown(e->button(), e->modifiers(), p.x(), p.y());
}

void TNewCheckBox::mouseDoubleClickEvent(QMouseEvent *e)
{
    // The second press of a double click is a press like any other.
    mousePressEvent(e);
}

void TNewCheckBox::mouseReleaseEvent(QMouseEvent *e)
{
    const QPoint p = e->position().toPoint();
    e->accept();
    // clicked fires on every left release, wherever the pointer is then.
    if (e->button() == Qt::LeftButton) {
        m_pressed = false;
        repaint();
        emit clicked();
    }
    emit mouseUp(e->button(), e->modifiers(), p.x(), p.y());
}

void TNewCheckBox::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint p = e->position().toPoint();
    e->accept();
    if (e->buttons() & Qt::LeftButton) {
        // Leaving the box while the button is held changes only its look.
        const bool inside = p.x() > 0 && p.x() < width() && p.y() > 0 && p.y() < height();
        if (inside && !s_insideFlag) {
            m_pressed = true;
            update();
            s_insideFlag = true;
        } else if (!inside && s_insideFlag) {
            m_pressed = false;
            update();
            s_insideFlag = false;
        }
    }
    emit mouseMove(e->modifiers(), p.x(), p.y());
}

void TNewCheckBox::focusInEvent(QFocusEvent *)
{
    repaint();
    emit entered();
}

void TNewCheckBox::focusOutEvent(QFocusEvent *)
{
    repaint();
    emit exited();
}

void TNewCheckBox::keyPressEvent(QKeyEvent *e)
{
    // No key toggles the box; keys only reach the handlers.
    emit keyDown(e->key(), e->modifiers());
    // keyPress is emitted only for keys that produce text.
    if (!e->text().isEmpty())
        emit keyPress(e->text());
    // Ignoring the event lets the parent handle the key too.
    e->ignore();
}

void TNewCheckBox::keyReleaseEvent(QKeyEvent *e)
{
    emit keyUp(e->key(), e->modifiers());
    e->ignore();
}

// --- painting ---

void TNewCheckBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(0, 0, Picture());
}

// Builds a new image on each call. A zero-sized widget gives a null image.
QImage TNewCheckBox::Picture() const
{
    const int W = width(), H = height();
    if (W <= 0 || H <= 0)
        return QImage();
    QImage image(W, H, QImage::Format_RGB32);
    Canvas canvas(&image);
    // The whole image is first filled with the background colour.
    canvas.fillRect(0, 0, W, H, resolve(m_color));
    // The gradient stays visible: the background behind box and caption is
    // the gradient instead of the plain colour.
    if (m_paintType == btGradetion)
        DrawGradetion(canvas, 0, W);

    const int BW = m_boxWidth;
    const int pictureHeight = H - 3;
    if (pictureHeight > 0) {
        // taRightJustify puts the box at the left edge with the caption after it; otherwise the
        // box sits at the right edge.
        const int x = m_alignment == taRightJustify ? 0 : W - BW;
        // With H 17, pictureHeight is 14 and y is 8 − 7 + 1 = 2. With H 16 it is 13 and y is 8 − 6
        // = 2.
        const int y = H / 2 - pictureHeight / 2 + (H % 2 == 1 ? 1 : 0);
        // The box picture starts as the background it will cover.
        canvas.flush();
        QImage box = image.copy(x, y, BW, pictureHeight);
        {
            Canvas boxCanvas(&box);
            if (m_boxStyle == stCheckBox)
                CheckBoxPaint(boxCanvas);
            else
                OnOffBoxPaint(boxCanvas);
        }
        // The finished box is drawn back over the same region before the caption is painted.
        QPainter(&image).drawImage(x, y, box);
    }
    CaptionPaint(canvas);
    canvas.flush();
    return image;
}

void TNewCheckBox::CheckBoxPaint(Canvas &c) const
{
    // The sizes come from the widget height H, not from the H − 3 rows of the box image.
    const int BW = m_boxWidth, H = height(), rs = m_roundSize;
    c.setPen(White);
    c.setBrushClear();
    c.roundRect(0, 0, BW, H - 4, rs, rs);
    TColor mark;
    if (m_enabled) {
        c.setPen(Grey);
        c.setBrush(Grey);
        c.roundRect(0, 0, BW - 1, H - 5, rs, rs);
        c.setPen(Black);
        c.setBrushClear();
        c.roundRect(1, 1, BW - 2, H - 6, rs, rs);
        const TColor face = resolve(SystemColors::clBtnFace);
        c.setPen(face);
        c.setBrush(face);
        c.roundRect(2, 2, BW - 1, H - 5, rs, rs);
        // While pressed, the inside shows the button face instead of the box colour.
        const TColor fill = m_pressed ? face : resolve(m_colorBox);
        c.setPen(fill);
        c.setBrush(fill);
        c.roundRect(2, 2, BW - 2, H - 6, rs, rs);
        mark = resolve(m_colorCheck);
    } else {
        c.setPen(White);
        c.setBrushClear();
        c.roundRect(1, 1, BW, H - 4, rs, rs);
        c.setPen(Grey);
        c.roundRect(0, 0, BW - 1, H - 5, rs, rs);
        mark = Grey;
    }
    if (!m_checked)
        return;
    const int cx = BW / 2, cy = H / 2;
    if (!m_chkLine) {
        const TColor check = resolve(m_colorCheck);
        c.setPen(check);
        c.setBrush(check);
        // The solid mark is a 6×5 rounded block at the centre, in the check colour whether or not
        // the box is enabled.
        c.roundRect(cx - 3, cy - 4, cx + 3, cy + 1, 3, 3);
    } else {
        c.setPen(mark);
        // Three polylines one row apart make a tick three pixels thick. With H 17 the first runs
        // from (cx − 4, 6) to (cx − 2, 8) to (cx + 4, 2).
        for (int d = 0; d < 3; ++d) {
            c.moveTo(cx - 4, H - 11 + d);
            c.lineTo(cx - 2, H - 9 + d);
            c.lineTo(cx + 4, H - 15 + d);
        }
    }
}

void TNewCheckBox::OnOffBoxPaint(Canvas &c) const
{
    const int BW = m_boxWidth, H = height();
    const TColor light = resolve(m_enabledLightColor), dark = resolve(m_enabledDarkColor);
    // A held button shows the frame as on before the release.
    const bool on = m_checked || m_pressed;
    if (m_enabled) {
        // Pushed in when on, raised when off.
        frame(c, 0, 0, BW, H - 4, Black);
        frame(c, 1, 1, BW - 1, H - 5, on ? dark : light);
        frame(c, 2, 2, BW - 1, H - 5, on ? light : dark);
    } else {
        frame(c, 1, 1, BW, H - 4, light);
        frame(c, 0, 0, BW - 1, H - 5, dark);
    }
    // While the button is held the fill still shows the box colour.
    c.fillRect(2, 2, BW - 2, H - 6, resolve(m_checked && !m_pressed ? m_colorCheck : m_colorBox));
}

void TNewCheckBox::CaptionPaint(Canvas &c) const
{
    const int BW = m_boxWidth, H = height();
    const TColor background = resolve(m_color);
    c.setFont(font());
    c.setBrush(background);
    const int x = m_alignment == taRightJustify ? BW + 4 : 2;
    // fontHeight is negative, so with H 17 and a 12-pixel font y is 8 − 6 = 2.
    const int y = H / 2 + ControlPaint::fontHeight(font()) / 2;
    TColor textColor;
    if (m_enabled) {
        if (m_shadowX != 0 || m_shadowY != 0) {
            c.setFontColor(resolve(m_checked ? m_shadowCheckColor : m_shadowColor));
            c.textOut(x + m_shadowX, y + m_shadowY, m_caption);
        }
        textColor = resolve(m_checked ? m_chkFontColor : m_fontColor);
    } else {
        // Disabled text is embossed: the light colour one pixel down and right, then the dark
        // colour on top.
        c.setFontColor(resolve(m_enabledLightColor));
        c.textOut(x + 1, y + 1, m_caption);
        textColor = resolve(m_enabledDarkColor);
    }
    // The shadow and emboss were drawn with the background brush; the final text is drawn with no
    // brush.
    c.setBrushClear();
    c.setFontColor(textColor);
    c.textOut(x, y, m_caption);

    if (hasFocus()) {
        // Dotted focus frame, every second pixel.
        const int tw = c.textWidth(m_caption), th = c.textHeight(m_caption);
        // The frame's top is kept at row 0 or below and its bottom at row H − 1 or above.
        const int top = std::max(y - 1, 0);
        const int bottom = y + th > H - 1 ? H - 1 : y + th;
        const int left = x - 2, right = x + tw + 1;
        for (int px = left; px <= right; px += 2) {
            c.setPixel(px, top, Black);
            c.setPixel(px, bottom, Black);
        }
        for (int py = top; py <= bottom; py += 2) {
            c.setPixel(left, py, Black);
            c.setPixel(right, py, Black);
        }
    }
}

void TNewCheckBox::DrawGradetion(Canvas &c, int x1, int x2) const
{
    const int H = height();
    // The ramp starts 64 below the gradient colour and steps by 150 / (H / 2).
    ControlPaint::ShadeRamp ramp(resolve(m_colorGradetion), 64, H);
    // Lighter towards the top.
    for (int i = 0; i < std::max(H, 1); ++i) {
        c.setPen(ramp.color());
        // Row i is drawn at H − i, so the first line falls on row H, just below the image, and the
        // colour lightens towards the top.
        c.moveTo(x1, H - i);
        c.lineTo(x2, H - i);
        ramp.advance();
    }
}
