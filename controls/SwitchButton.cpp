/*
 * Implements an owner-drawn switch button that is painted off-screen, takes the mouse only on its
 * own shape and can act as a radio button among its siblings. Each property setter stores its
 * value and repaints, and the shape setters also rebuild the hit mask. That mask is black with the
 * shape in white, a quarter of the control's size, and it decides which presses count. The press
 * and release handlers keep m_taken, m_pressed and m_down, and UpPrg and CheckControls then
 * release the other down buttons of the same group. Paint renders background, frame, a body shaded
 * row by row and the caption into one QImage. A single drag flag is shared by all instances.
 */
#include "SwitchButton.h"

#include "ControlPaint.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

using SystemColors::resolve;

namespace {

// Colours keep red in the low byte, green in the middle byte and blue in the high byte, as the
// pure red marker shows.
constexpr TColor White = 0xFFFFFF;
constexpr TColor Grey = 0x808080;
constexpr TColor Black = 0;
constexpr TColor Marker = 0x0000FF; // pure red

// Set while a left-button drag is over a switch button; one for all of them.
bool s_insideFlag = false;

} // namespace

TSwitchButton::TSwitchButton(QWidget *owner) : QWidget(owner)
{
    // m_maskFor starts as (-1, -1), so the first HitMask call builds the mask even if no resize
    // event has arrived yet.
    resize(75, 25);
    // Mouse-move events fire without a button held too.
    setMouseTracking(true);
    // paintEvent copies a picture that covers the whole widget, so Qt can skip erasing the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Gives a held AllowAllUp button a text colour to keep before any caption has been painted.
    m_lastTextColor = resolve(m_fontColor);
}

bool TSwitchButton::InsideFlag() { return s_insideFlag; }

TColor TSwitchButton::GetLightColor(TColor color)
{
    // System colours are lightened by their current RGB value.
    const TColor rgb = resolve(color);
    // The whole packed value is compared. Only colours with zero green and blue and a red below 30
    // count as nearly black, so 0x000100 (256) does not.
    if (rgb < 30)
        return White;
    const int inc = (rgb == 0x00FF00 || rgb == 0x00FFFF || rgb == 0xFFFF00) ? 200 : 130;
    TColor result = 0;
    // Each channel is raised and capped at 255. For example, 0x404040 plus 130 gives 0xC2C2C2, and
    // lime 0x00FF00 plus 200 gives 0xC8FFC8.
    for (int i = 0; i < 3; ++i) {
        const int v = std::min(int((rgb >> (8 * i)) & 0xFF) + inc, 255);
        result |= TColor(v) << (8 * i);
    }
    return result;
}

// --- properties ---

void TSwitchButton::SetEnabled(bool value)
{
    // m_enabled chooses the painted look, and setEnabled stops Qt from delivering mouse events to
    // a disabled button.
    m_enabled = value;
    setEnabled(value);
    if (isVisible())
        repaint();
}

void TSwitchButton::SetDown(bool value)
{
    // m_loading starts true, so the first SetDown after construction or after Loaded just stores
    // the value and skips the group rules.
    if (m_loading) {
        m_down = value;
        m_loading = false;
        update();
        return;
    }
    // Inside a group without AllowAllUp the button is always forced down, so SetDown(false) leaves
    // it down.
    if (m_groupIndex != 0) {
        m_pressed = false;
        m_down = m_allowAllUp ? value : true;
    } else if (m_allowAllUp && m_down) {
        m_down = false;
    }
    m_lastDown = m_down;
    // Once this button is down, the other buttons of its group are released.
    CheckControls();
    repaint();
}

void TSwitchButton::SetAllowAllUp(bool value)
{
    m_allowAllUp = value;
    update();
}

void TSwitchButton::SetGroupIndex(int value)
{
    m_groupIndex = value;
    update();
}

void TSwitchButton::SetButtonStyle(BTNSTYLE value)
{
    m_buttonStyle = value;
    // The click area follows the shape at once, not only at the next resize.
    rebuildMask();
    update();
}

void TSwitchButton::SetBtnColor(TColor value)
{
    m_colorButton = value;
    update();
}

void TSwitchButton::SetDownColor(TColor value)
{
    m_colorDown = value;
    update();
}

void TSwitchButton::SetDownTextColor(TColor value)
{
    m_colorDownText = value;
    update();
}

void TSwitchButton::SetLightColor(TColor value)
{
    m_lightColor = value;
    update();
}

void TSwitchButton::SetCaptionAlign(ALIGN value)
{
    m_captionAlign = value;
    // The explicit top position is dropped so that TextPosition places the caption for the new
    // alignment.
    m_captionTop = 0;
    update();
}

void TSwitchButton::SetCaptionLeft(int value)
{
    // Out-of-range values become 0, which CaptionPaint treats as centred. With a width of 75, a
    // value of 80 gives 0. The range is checked against the size at the moment of the call.
    m_captionLeft = (value < 0 || value > width() - 1) ? 0 : value;
    update();
}

void TSwitchButton::SetCaptionTop(int value)
{
    m_captionTop = (value < 0 || value > height() - 1) ? 0 : value;
    update();
}

void TSwitchButton::SetText(const QString &value)
{
    m_caption = value;
    update();
}

void TSwitchButton::SetDownFrg(bool value)
{
    m_downFrg = value;
    update();
}

void TSwitchButton::SetRoundSize(int value)
{
    m_roundSize = value;
    // The rounded corners are part of the hit shape, so the mask follows the new radius.
    rebuildMask();
    update();
}

void TSwitchButton::SetShadowX(int value)
{
    m_shadowX = value;
    update();
}

void TSwitchButton::SetShadowY(int value)
{
    m_shadowY = value;
    update();
}

void TSwitchButton::SetShadowColor(TColor value)
{
    m_shadowColor = value;
    update();
}

void TSwitchButton::SetShadowDownColor(TColor value)
{
    m_shadowDownColor = value;
    update();
}

void TSwitchButton::SetColorUp(TColor value)
{
    m_colorUp = value;
    update();
}

void TSwitchButton::SetHafuDraw(bool value)
{
    m_hafuDraw = value;
    update();
}

void TSwitchButton::SetColor(TColor value)
{
    m_color = value;
    update();
}

void TSwitchButton::SetFontColor(TColor value)
{
    m_fontColor = value;
    update();
}

void TSwitchButton::Loaded()
{
    m_loading = true;
    rebuildMask();
}

// --- hit mask ---

namespace {

// Whether the centre of pixel (px, py) lies in the ellipse inscribed in
// (x1, y1, x2, y2), right and bottom edges excluded. The mask is a few pixels
// wide, so its shape is computed exactly instead of rasterised with a pen.
bool inEllipse(double px, double py, double x1, double y1, double x2, double y2)
{
    const double rx = (x2 - x1) / 2, ry = (y2 - y1) / 2;
    if (rx <= 0 || ry <= 0)
        return false;
    // Example: for a mask of 18×6 at pixel (0, 2), rx = 9 and ry = 3. Then dx = -0.944 and dy =
    // -0.167, the sum is 0.919, and the pixel is inside.
    const double dx = (px + 0.5 - (x1 + rx)) / rx, dy = (py + 0.5 - (y1 + ry)) / ry;
    return dx * dx + dy * dy <= 1.0;
}

bool inRoundRect(int px, int py, int w, int h, int cornerW, int cornerH)
{
    if (px < 0 || py < 0 || px >= w || py >= h)
        return false;
    cornerW = std::min(cornerW, w);
    cornerH = std::min(cornerH, h);
    // Corners of 0 or 1 mask pixel give a plain rectangle. Because rebuildMask divides RoundSize
    // by 4, any RoundSize below 8 counts as square.
    if (cornerW <= 1 || cornerH <= 1)
        return true;
    // Only the corner squares are cut, by a quarter of the corner ellipse.
    const int cx = px < cornerW / 2 ? 0 : (px >= w - cornerW / 2 ? w - cornerW : -1);
    const int cy = py < cornerH / 2 ? 0 : (py >= h - cornerH / 2 ? h - cornerH : -1);
    if (cx < 0 || cy < 0)
        return true;
    return inEllipse(px, py, cx, cy, cx + cornerW, cy + cornerH);
}

} // namespace

void TSwitchButton::rebuildMask()
{
    // The size is recorded before the early return, so a control too small for a mask does not
    // rebuild on every HitMask call.
    m_maskFor = size();
    // Example: 75×25 gives an 18×6 mask. Pixels 72–74 fall beyond the mask and read as Outside.
    const int w = width() / 4, h = height() / 4;
    if (w <= 0 || h <= 0) {
        m_mask = QImage();
        return;
    }
    m_mask = QImage(w, h, QImage::Format_RGB32);
    m_mask.fill(Qt::black);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // btGraphic sets no white pixel, so a button of that style takes no press.
            const bool on = (m_buttonStyle == btEllipse && inEllipse(x, y, 0, 0, w, h)) ||
                            (m_buttonStyle == btRound && inRoundRect(x, y, w, h, m_roundSize / 4, m_roundSize / 4));
            if (on)
                m_mask.setPixel(x, y, qRgb(255, 255, 255));
        }
    }
}

const QImage &TSwitchButton::HitMask()
{
    if (m_maskFor != size())
        rebuildMask();
    return m_mask;
}

TSwitchButton::MaskPixel TSwitchButton::maskAt(QPoint p)
{
    const QImage &mask = HitMask();
    // Integer division towards zero: a point up to three pixels left of or
    // above the control still reads the first column or row.
    const int mx = p.x() / 4, my = p.y() / 4;
    if (mx < 0 || my < 0 || mx >= mask.width() || my >= mask.height())
        return MaskPixel::Outside;
    const QRgb v = mask.pixel(mx, my) & 0xFFFFFF;
    if (v == 0xFFFFFF)
        return MaskPixel::White;
    // Only black and white are ever written, so this branch answers Outside only for coordinates
    // past the mask.
    return v == 0 ? MaskPixel::Black : MaskPixel::Outside;
}

void TSwitchButton::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    rebuildMask();
}

// --- mouse ---

void TSwitchButton::mousePressEvent(QMouseEvent *e)
{
    // The press is accepted even when it is refused, so it does not pass to the parent.
    e->accept();
    const QPoint p = e->position().toPoint();
    if (maskAt(p) != MaskPixel::White)
        return; // outside the button's shape
    // Remembers the button so that its release can be matched to a press the shape took.
    m_taken |= e->button();
    if (e->button() == Qt::LeftButton) {
        // Ungrouped buttons act as push buttons and are only held. Grouped buttons toggle with
        // AllowAllUp and otherwise go down.
        if (m_groupIndex == 0)
            m_down = false;
        else
            m_down = m_allowAllUp ? !m_down : true;
        m_pressed = true;
        repaint();
    }
    emit mouseDown(e->button(), e->modifiers(), p.x(), p.y());
}

void TSwitchButton::mouseDoubleClickEvent(QMouseEvent *e)
{
    const bool onShape = maskAt(e->position().toPoint()) == MaskPixel::White;
    // Qt delivers a double click in place of the second press. Handling it as a press keeps
    // m_taken set, so the release that follows still clicks.
    mousePressEvent(e);
    if (onShape)
        emit doubleClicked();
}

void TSwitchButton::mouseReleaseEvent(QMouseEvent *e)
{
    e->accept();
    const QPoint p = e->position().toPoint();
    // A release belongs to a press the shape took; a press refused in a
    // corner or in the column beyond the mask gives no click either.
    const bool taken = m_taken & e->button();
    // The bit is cleared, so a second release without a press yields nothing.
    m_taken &= ~e->button();
    if (!taken)
        return;
    // Only Black counts as off the shape. A release past the mask's edges reads Outside and still
    // clicks.
    if (maskAt(p) == MaskPixel::Black) {
        // Released off the shape: no events, but the button does not stay
        // pressed and its group keeps a single button down.
        if (e->button() == Qt::LeftButton)
            UpPrg();
        return;
    }
    if (e->button() == Qt::LeftButton) {
        UpPrg();
        emit clicked();
    }
    emit mouseUp(e->button(), e->modifiers(), p.x(), p.y());
}

void TSwitchButton::mouseMoveEvent(QMouseEvent *e)
{
    e->accept();
    const QPoint p = e->position().toPoint();
    if (e->buttons() & Qt::LeftButton) {
        // Coordinates must be strictly positive, so row and column 0 count as outside. A button
        // that is already down never shows the held look.
        const bool inside = p.x() > 0 && p.x() < width() && p.y() > 0 && p.y() < height() &&
                            maskAt(p) != MaskPixel::Black && !m_down;
        if (inside) {
            // The shared flag records the state last shown, so the repaint happens only when the
            // drag crosses in or out, not on every move.
            if (!s_insideFlag) {
                m_pressed = true;
                s_insideFlag = true;
                repaint();
            }
        } else if (s_insideFlag) {
            m_pressed = false;
            s_insideFlag = false;
            repaint();
        }
    }
    emit mouseMove(e->modifiers(), p.x(), p.y());
}

void TSwitchButton::UpPrg()
{
    // Cleared first because CheckControls does nothing while the button is held.
    m_pressed = false;
    CheckControls();
    // Ungrouped buttons always go from held to up, so they repaint every time. Grouped ones
    // repaint only if Down changed.
    if (m_down != m_lastDown || m_groupIndex == 0) {
        m_lastDown = m_down;
        repaint();
    }
}

// --- groups ---

void TSwitchButton::CheckControls()
{
    // The group is the parent's direct switch-button children, and this button is among them.
    if (!m_down || m_pressed || !parentWidget())
        return;
    const auto siblings = parentWidget()->findChildren<TSwitchButton *>(Qt::FindDirectChildrenOnly);
    for (TSwitchButton *b : siblings)
        if (b->m_groupIndex != 0)
            ChkGrpDown(b);
}

void TSwitchButton::ChkGrpDown(TSwitchButton *other)
{
    // Identity, not the name: buttons made in code may all be unnamed.
    if (other == this || other->m_groupIndex != m_groupIndex)
        return;
    if (other->m_down) {
        other->m_pressed = false;
        other->m_down = false;
        other->m_lastDown = false;
        // update, not repaint: released siblings redraw at the next paint pass.
        other->update();
    }
}

int TSwitchButton::ParentBtnCount() const
{
    if (!parentWidget())
        return 0;
    // Counts this button too.
    return int(parentWidget()->findChildren<TSwitchButton *>(Qt::FindDirectChildrenOnly).size());
}

// --- painting ---

void TSwitchButton::paintEvent(QPaintEvent *)
{
    // The whole picture is rendered off-screen and then copied once.
    const QImage picture = Picture();
    QPainter p(this);
    p.drawImage(0, 0, picture);
}

QImage TSwitchButton::Picture()
{
    // A null image makes drawImage draw nothing.
    if (width() <= 0 || height() <= 0)
        return QImage();
    QImage image(size(), QImage::Format_RGB32);
    {
        Canvas c(&image);
        BtnPaint(c);
    }
    return image;
}

TColor TSwitchButton::bodyColor() const
{
    // In both branches the body is ColorDown while held or down and ColorButton otherwise.
    if (!m_allowAllUp)
        return (m_pressed || m_down) ? m_colorDown : m_colorButton;
    if (!m_pressed)
        return m_down ? m_colorDown : m_colorButton;
    return m_colorDown; // held with AllowAllUp: shown as going down
}

void TSwitchButton::BtnPaint(Canvas &c)
{
    const int W = width(), H = height();
    // The background is split at H/2: ColorUp above, Color below.
    if (m_hafuDraw) {
        c.fillRect(0, 0, W, H / 2, resolve(m_colorUp));
        c.fillRect(0, H / 2, W, H, resolve(m_color));
    } else {
        c.fillRect(0, 0, W, H, resolve(m_color));
    }
    const TColor body = resolve(bodyColor());
    if (m_buttonStyle == btEllipse)
        EllipseButtonUp(c, body);
    else if (m_buttonStyle == btRound)
        RoundButtonUp(c, body);
    if (!m_caption.isEmpty())
        CaptionPaint(c, m_pressed ? 2 : (m_downFrg && m_down ? 1 : 0));
}

void TSwitchButton::EllipseButtonUp(Canvas &c, TColor body)
{
    const int W = width(), H = height();
    // Enabled: a light ellipse at full size under a black one a pixel smaller leaves a light right
    // and bottom edge. Disabled: a white ring offset by one pixel under a grey ring gives an
    // etched look.
    if (m_enabled) {
        const TColor light = resolve(m_lightColor);
        c.setPen(light);
        c.setBrush(light);
        c.ellipse(0, 0, W, H);
        c.setPen(Black);
        c.setBrush(Black);
    } else {
        c.setBrushClear();
        c.setPen(White);
        c.ellipse(1, 1, W, H);
        c.setPen(Grey);
    }
    c.ellipse(0, 0, W - 1, H - 1);
    EllipseDraw(c, body);
}

void TSwitchButton::RoundButtonUp(Canvas &c, TColor body)
{
    const int W = width(), H = height(), rs = m_roundSize;
    if (m_enabled) {
        c.setPen(Black);
        c.setBrush(Black);
        c.roundRect(0, 0, W, H, rs, rs);
    } else {
        c.setPen(White);
        c.setBrushClear();
        c.roundRect(1, 1, W, H, rs, rs);
        c.setPen(Grey);
        c.roundRect(0, 0, W - 1, H - 1, rs, rs);
    }
    // A RoundSize of 0 draws a square-cornered body.
    if (rs != 0)
        RoundDraw(c, body);
    else
        RectDraw(c, body);
}

void TSwitchButton::shadeMarked(Canvas &c, const QImage &marker, int x1, int x2, int top, int bottom, TColor body)
{
    // The shape is marked on a layer of its own, so nothing of the picture
    // that happens to be pure red is taken for it.
    QImage mark = marker;
    // Works on a copy of the marker, because spans already drawn are cleared in it.
    const QRgb marked = toQColor(Marker).rgb();
    ControlPaint::ShadeRamp ramp(body, 84, height());
    // At least one row is shaded even when bottom lies above top.
    const int rows = std::max(bottom - top + 1, 1);
    for (int i = 0; i < rows; ++i) {
        const int y = bottom - i;
        if (y < 0 || y >= mark.height()) {
            // Rows outside the image still advance the ramp, so the colours stay aligned with the
            // rows.
            ramp.advance();
            continue;
        }
        const TColor rowColor = ramp.color();
        QRgb *line = reinterpret_cast<QRgb *>(mark.scanLine(y));
        for (int x = std::max(x1, 0); x < mark.width(); ++x) {
            if (line[x] != marked)
                continue;
            // From the marked pixel to its mirror across the body, the mirror
            // itself excluded (a line's end point is not drawn).
            const int mirror = x2 + x1 - x;
            int from = x, to = x;
            if (mirror > x)
                to = mirror - 1;
            else if (mirror < x)
                from = mirror + 1;
            c.setPen(rowColor);
            c.moveTo(from, y);
            c.lineTo(to + 1, y);
            for (int k = std::max(from, 0); k <= std::min(to, mark.width() - 1); ++k)
                line[k] = 0;
        }
        ramp.advance();
    }
}

namespace {

struct Body {
    // The two corners of the body. Up, shown down and held each shift it one pixel further right
    // and down.
    int x1, y1, x2, y2;
};

} // namespace

void TSwitchButton::EllipseDraw(Canvas &c, TColor body)
{
    const int W = width(), H = height();
    // Example at 75×25: up gives (1, 1, 72, 22), shown down gives (2, 2, 73, 23), held gives (3,
    // 3, 74, 24).
    const Body b = m_pressed ? Body{3, 3, W - 1, H - 1}
                   : (m_downFrg && m_down) ? Body{2, 2, W - 2, H - 2}
                                           : Body{1, 1, W - 3, H - 3};
    QImage marker(size(), QImage::Format_RGB32);
    marker.fill(Qt::black);
    Canvas m(&marker);
    m.setPen(Marker);
    m.setBrush(Marker);
    m.ellipse(b.x1, b.y1, b.x2, b.y2);
    // Flushed so that the marker's pixels are in the image before shadeMarked reads them.
    m.flush();
    shadeMarked(c, marker, b.x1, b.x2, b.y1, b.y2, body);
}

void TSwitchButton::RoundDraw(Canvas &c, TColor body)
{
    const int W = width(), H = height(), rs = m_roundSize;
    // A white frame at full size under a black one a pixel smaller leaves a white right and bottom
    // edge.
    c.setPen(White);
    c.setBrushClear();
    c.roundRect(0, 0, W, H, rs, rs);
    c.setPen(Black);
    c.setBrush(Black);
    c.roundRect(0, 0, W - 1, H - 1, rs, rs);
    const Body b = m_pressed ? Body{3, 3, W - 1, H - 2}
                   : (m_downFrg && m_down) ? Body{2, 2, W - 2, H - 3}
                                           : Body{1, 1, W - 3, H - 4};
    QImage marker(size(), QImage::Format_RGB32);
    marker.fill(Qt::black);
    Canvas m(&marker);
    m.setPen(Marker);
    m.setBrush(Marker);
    m.roundRect(b.x1, b.y1, b.x2, b.y2, rs, rs);
    m.flush();
    shadeMarked(c, marker, b.x1, b.x2, b.y1, b.y2, body);
}

void TSwitchButton::RectDraw(Canvas &c, TColor body)
{
    const int W = width(), H = height();
    // Left and right x, bottom and top row of the body.
    const Body b = m_pressed ? Body{3, 3, W - 1, H - 2}
                   : (m_downFrg && m_down) ? Body{2, 2, W - 2, H - 3}
                                           : Body{1, 1, W - 3, H - 4};
    ControlPaint::ShadeRamp ramp(body, 84, H);
    for (int y = b.y2; y >= b.y1; --y) {
        c.setPen(ramp.color());
        c.moveTo(b.x1, y);
        c.lineTo(b.x2, y);
        ramp.advance();
    }
    // The white line along the bottom and right edge sits outside the body.
    c.setPen(White);
    c.moveTo(0, H - 1);
    c.lineTo(W - 1, H - 1);
    c.lineTo(W - 1, 0);
}

int TSwitchButton::TextPosition() const
{
    const int H = height();
    const int f = ControlPaint::fontHeight(font()) / 2;
    switch (m_captionAlign) {
    // Example: H = 25 and a font height of 14 give f = 7, so top is 13, centre is 19 and bottom is
    // 25.
    case psTop: return H / 4 + f;
    case psBottom: return 3 * (H / 4) + f;
    case psCenter: break;
    }
    return H / 2 + f;
}

void TSwitchButton::CaptionPaint(Canvas &c, int d)
{
    const int W = width();
    c.setBrushClear();
    c.setFont(font());
    // Example: width 75 and a text 30 wide give x = 37 − 15 = 22.
    const int x = m_captionLeft != 0 ? m_captionLeft : W / 2 - c.textWidth(m_caption) / 2;
    const int y = m_captionTop != 0 ? m_captionTop : TextPosition();
    TColor textColor;
    if (m_enabled) {
        if (!m_allowAllUp)
            textColor = resolve((m_pressed || m_down) ? m_colorDownText : m_fontColor);
        else if (!m_pressed)
            textColor = resolve((m_down && m_colorDownText != SystemColors::clWindowText) ? m_colorDownText
                                                                                           : m_fontColor);
        else
            textColor = m_lastTextColor; // held: keep what was shown
        m_lastTextColor = textColor;
        // The shadow is drawn first, offset by ShadowX and ShadowY, in ShadowDownColor while held
        // or down.
        if (m_shadowX != 0 || m_shadowY != 0) {
            c.setFontColor(resolve((m_pressed || m_down) ? m_shadowDownColor : m_shadowColor));
            c.textOut(x + d + m_shadowX, y + d + m_shadowY, m_caption);
        }
    } else {
        // Disabled: a white copy one pixel down-right sits under grey text, and the shadow
        // settings are ignored.
        c.setFontColor(White);
        c.textOut(x + d + 1, y + d + 1, m_caption);
        textColor = Grey;
    }
    c.setFontColor(textColor);
    c.textOut(x + d, y + d, m_caption);
}
