/*
 * Draws a progress bar into an off-screen QImage and copies that image to the widget at each paint
 * event. The setters clamp their values, mark the derived colours stale when a colour input
 * changes, and queue a deferred repaint through Changed. SetPosition is the exception: it repaints
 * at once, and only when the whole percentage changes. paintEvent calls Paint, then BarDraw.
 * BarDraw calls PrepareDraw, which refreshes the derived colours and the picture size, then draws
 * the bar through DrawShapeH or DrawShapeV, then the frame, marker and text. Each painter calls
 * PrepareDraw itself, so it can also be called on its own.
 */
#include "ColorProgressBar.h"

#include "controls/SystemColors.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

using u128 = unsigned __int128;

constexpr TColor kFrameDark = 0x505050;
constexpr TColor kWhite = 0xFFFFFF;
constexpr TColor kBlack = 0x000000;

// TColor keeps red in the low byte and blue in bits 16 to 23, so 0x0000FF is pure red.
int red(TColor c) { return int(c & 0xFF); }
int green(TColor c) { return int((c >> 8) & 0xFF); }
int blue(TColor c) { return int((c >> 16) & 0xFF); }
TColor rgb(int r, int g, int b) { return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16); }

// Components above `by` are lowered by it.
TColor lowered(TColor c, int by)
{
    // With by 64, a component of 200 becomes 136, while 50 stays 50 instead of dropping below
    // zero.
    auto low = [by](int v) { return v > by ? v - by : v; };
    return rgb(low(red(c)), low(green(c)), low(blue(c)));
}

// The shading of the gradient styles: starts at the base colour lowered once
// more and grows lighter by a fixed step after every painted line.
class Gradient {
public:
    Gradient(TColor base, int extent)
    {
        // The painters pass m_base, which is already the bar colour less 64, so a bar component of
        // 255 starts here at 107.
        const TColor start = lowered(base, 84);
        m_c[0] = red(start);
        m_c[1] = green(start);
        m_c[2] = blue(start);
        // The step is 150 / (extent / 2). An extent of 16 gives 18.75 per line, and an extent of
        // 400 would give 0.75, which is raised to 1.
        m_step = std::max(1.0, 150.0 / (extent * 0.5));
    }
    TColor color() const { return rgb(int(m_c[0]), int(m_c[1]), int(m_c[2])); }
    void advance()
    {
        // A component that would reach 255 stops where it is while the others keep rising, so the
        // hue can drift near the light end.
        for (double &c : m_c)
            if (c + m_step < 255)
                c += m_step;
    }

private:
    double m_c[3];
    double m_step;
};

void line(Canvas &canvas, TColor color, int x1, int y1, int x2, int y2)
{
    canvas.setPen(color);
    canvas.moveTo(x1, y1);
    canvas.lineTo(x2, y2);
}

} // namespace

TColorProgressBar::TColorProgressBar(QWidget *parent) : QWidget(parent)
{
    // The image that paintEvent draws covers the whole widget, so Qt need not clear the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(150, 16);
    // The box and line colours are stored already resolved to RGB, not as system-colour names.
    m_boxColor = ChkSysColorToColor(SystemColors::clBtnFace);
    m_lineColor = ChkSysColorToColor(SystemColors::clBtnFace);
    // Through the setter, so the top-line colour follows the default bar colour too.
    SetBarColor(ChkSysColorToColor(SystemColors::clHighlight));
}

// Alpha 256 returns front unchanged and alpha 0 returns back.
TColor TColorProgressBar::GetAlphaColor(TColor front, TColor back, int alpha)
{
    auto mix = [alpha](int f, int b) {
        // The weight is alpha/256, rounded towards minus infinity like the shift it is.
        const int v = b + ((f - b) * alpha >> 8);
        // Levels past 256 would run outside the byte; they stop at its ends.
        return std::clamp(v, 0, 255);
    };
    // For example, front 200, back 255 and alpha 100 give 255 + ((−55 × 100) >> 8) = 255 − 22 =
    // 233 for that channel.
    return rgb(mix(red(front), red(back)), mix(green(front), green(back)), mix(blue(front), blue(back)));
}

TColor TColorProgressBar::ChkSysColorToColor(TColor c) { return SystemColors::resolve(c); }

void TColorProgressBar::Changed()
{
    // update() queues a repaint and Qt merges queued repaints, so several setters in a row paint
    // only once.
    update();
}

void TColorProgressBar::SetMin(quint64 v)
{
    if (v > m_max)
        v = m_max;
    m_min = v;
    // A position outside the new range would draw past the box.
    if (m_position < m_min)
        m_position = m_min;
    // ParValue is measured from zero, not from Min: with Min 50, Max 100 and Position 75 it is 75,
    // while GetPercentDone gives 50. The 128-bit product keeps Position × 100 from overflowing a
    // 64-bit value.
    m_parValue = int(u128(m_position) * 100 / m_max);
    Changed();
}

void TColorProgressBar::SetMax(quint64 v)
{
    // Clamping to Min comes before the zero check, so with Min 0 a request for 0 ends as 1. Max
    // therefore never becomes 0, and the divisions by m_max stay valid.
    if (v < m_min)
        v = m_min;
    if (v == 0)
        v = 1;
    m_max = v;
    if (m_position > m_max)
        m_position = m_max;
    // A negative step is compared as 0, so backward steps survive. A positive step larger than Max
    // must also be at most INT_MAX, so int(m_max) fits.
    if (quint64(std::max(m_step, 0)) > m_max)
        m_step = int(m_max);
    m_parValue = int(u128(m_position) * 100 / m_max);
    Changed();
}

void TColorProgressBar::SetPosition(quint64 v)
{
    v = std::clamp(v, m_min, m_max);
    // The old percentage is taken before the assignment so it can be compared with the new one.
    const int before = GetPercentDone();
    if (v == m_position)
        return;
    m_position = v;
    m_parValue = int(u128(m_position) * 100 / m_max);
    // A change that leaves the whole percent unchanged stores the position and ParValue but queues
    // no repaint, so it shows only at the next paint.
    if (GetPercentDone() != before)
        repaint();
}

void TColorProgressBar::SetStep(int v)
{
    // Negative values are kept and step backwards.
    if (v > 0 && quint64(v) > m_max)
        v = int(m_max);
    m_step = v;
}

void TColorProgressBar::SetSmooth(bool v)
{
    m_smooth = v;
    Changed();
}

void TColorProgressBar::SetBlockCount(int v)
{
    // The limit uses the length at the time of the call, so the widget should be sized first. At
    // width 150, a value of 200 becomes 1.
    const int length = m_orientation == pbHorizontal ? width() : height();
    if (v <= 0 || v > length)
        v = 1;
    m_blockCount = v;
    Changed();
}

void TColorProgressBar::SetBoxColor(TColor c)
{
    m_boxColor = c;
    m_colorsDirty = true;
    Changed();
}

void TColorProgressBar::SetBarColor(TColor c)
{
    m_barColor = c;
    m_topLine = GetAlphaColor(ChkSysColorToColor(c), kWhite, 100);
    m_colorsDirty = true;
    Changed();
}

void TColorProgressBar::SetLineColor(TColor c)
{
    m_lineColor = c;
    m_colorsDirty = true;
    Changed();
}

void TColorProgressBar::SetBarStyle(PAINTTYPE v)
{
    m_barStyle = v;
    Changed();
}

void TColorProgressBar::SetBlockSpace(int v)
{
    const int length = m_orientation == pbHorizontal ? width() : height();
    // With length 150 and 10 blocks, halfBlock is 149 / 10 / 2 = 7.45, so 7 is accepted and 8 is
    // ignored. A rejected value queues no repaint.
    const double halfBlock = (length - 1) / double(m_blockCount) / 2.0;
    if (v < 0 || v >= halfBlock)
        return;
    m_blockSpace = v;
    Changed();
}

void TColorProgressBar::SetWhiteLevel(int v)
{
    m_whiteLevel = std::clamp(v, 10, 255);
    m_colorsDirty = true;
    Changed();
}

void TColorProgressBar::SetPrsLevel(int v)
{
    // This is not clamped. Gloss2 mixes with WhiteLevel + PrsLevel, and GetAlphaColor clamps the
    // channels if that sum goes past 256.
    m_prsLevel = v;
    m_colorsDirty = true;
    Changed();
}

void TColorProgressBar::SetOrientation(TProgressBarOrientation v)
{
    m_orientation = v;
    Changed();
}

void TColorProgressBar::SetTextSwitch(bool v)
{
    m_textSwitch = v;
    Changed();
}

void TColorProgressBar::SetFlat(bool v)
{
    m_flat = v;
    Changed();
}

void TColorProgressBar::SetFont(const QFont &f)
{
    setFont(f);
    Changed();
}

void TColorProgressBar::SetShadow(bool v)
{
    m_shadow = v;
    Changed();
}

void TColorProgressBar::SetLineParVisible(bool v)
{
    m_lineParVisible = v;
    Changed();
}

void TColorProgressBar::SetLinePar(int v)
{
    m_linePar = std::clamp(v, 0, 100);
    Changed();
}

void TColorProgressBar::SetLineParColor(TColor c)
{
    m_lineParColor = c;
    m_colorsDirty = true;
    Changed();
}

void TColorProgressBar::StepIt() { StepBy(m_step); }

void TColorProgressBar::StepBy(qint64 n)
{
    // Worked out wide so that a step past either end clamps instead of wrapping.
    const __int128 target = __int128(m_position) + n;
    // A target equal to an end goes to that end as well.
    if (target <= __int128(m_min))
        SetPosition(m_min);
    else if (target >= __int128(m_max))
        SetPosition(m_max);
    else
        SetPosition(quint64(target));
}

int TColorProgressBar::GetPercentDone() const
{
    if (m_max == m_min)
        return 0;
    // Position ≥ Min is kept by every setter, so the subtraction cannot wrap. For example, Min 20,
    // Max 220 and Position 70 give 50 × 100 / 200 = 25.
    return int(u128(m_position - m_min) * 100 / (m_max - m_min));
}

// Like ParValue, this scales from zero: a length of 147 with Position 50 and Max 100 gives 73.
quint64 TColorProgressBar::ScaledPosition(quint64 length) const { return quint64(u128(length) * m_position / m_max); }

void TColorProgressBar::UpdateColors()
{
    m_box = ChkSysColorToColor(m_boxColor);
    m_bar = ChkSysColorToColor(m_barColor);
    m_line = ChkSysColorToColor(m_lineColor);
    m_marker = ChkSysColorToColor(m_lineParColor);
    // The bar colour gets weight WhiteLevel/256 and white gets the rest, so the default 60 is
    // about a quarter bar colour; Gloss2 adds PrsLevel to that weight. The top-line colour is not
    // refreshed here; SetBarColor sets it.
    m_gloss1 = GetAlphaColor(m_bar, kWhite, m_whiteLevel);
    m_gloss2 = GetAlphaColor(m_bar, kWhite, m_whiteLevel + m_prsLevel);
    // The box colour scaled to 150/256 of each component, a darker edge colour.
    m_darkBox = GetAlphaColor(m_box, kBlack, 150);
    m_colorsDirty = false;
}

void TColorProgressBar::PrepareDraw()
{
    if (m_colorsDirty)
        UpdateColors();
    // The base is recomputed on every call because it depends on m_bar, which UpdateColors may
    // just have changed.
    m_base = lowered(m_bar, 64);
    if (m_picture.size() != size())
        m_picture = QImage(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
}

void TColorProgressBar::Paint() { BarDraw(); }

void TColorProgressBar::DrawShapeH(int x1, int x2)
{
    const int h = height();
    Canvas canvas(&m_picture);
    // The gradient styles share one painter, which checks for btGradetion2 itself. The bar spans
    // rows 2 to h − 2, exclusive at the bottom.
    switch (m_barStyle) {
    case btSolid:
        canvas.fillRect(x1, 2, x2, h - 2, m_bar);
        break;
    case btSolid2:
        SolidBarDrawH(x1, 2, x2, h - 2);
        break;
    case btGradetion:
    case btGradetion2:
        DrawHorizontal(x1, x2);
        break;
    case btWin7:
        Win7BarDrawH(x1, x2);
        break;
    }
}

void TColorProgressBar::DrawShapeV(int y1, int y2)
{
    const int w = width();
    Canvas canvas(&m_picture);
    switch (m_barStyle) {
    case btSolid:
        canvas.fillRect(2, y1, w - 2, y2, m_bar);
        break;
    case btSolid2:
        SolidBarDrawV(2, y1, w - 2, y2);
        break;
    case btGradetion:
    case btGradetion2:
        DrawVertical(y1, y2);
        break;
    case btWin7:
        Win7BarDrawV(y1, y2);
        break;
    }
}

void TColorProgressBar::BarDraw()
{
    PrepareDraw();
    const int w = m_picture.width();
    const int h = m_picture.height();
    m_picture.fill(toQColor(m_box));
    Canvas canvas(&m_picture);
    // This is the same zero-based percentage as ParValue, and block mode decides from it which
    // blocks to fill.
    const int percent = int(u128(m_position) * 100 / m_max);

    // At position 0 no bar is drawn, only the box, frame, marker and text.
    if (m_position != 0) {
        if (m_orientation == pbHorizontal) {
            if (!m_smooth) {
                // The position is scaled over w − 3 pixels. With w 150, Position 50 and Max 100
                // the bar spans columns 2 to 73, and a flat bar gets one extra column.
                const int x2 = int(ScaledPosition(quint64(std::max(0, w - 3)))) + (m_flat ? 1 : 0);
                DrawShapeH(2, x2);
            } else {
                // Block i is filled when i × 100 / BlockCount ≤ percent: with 10 blocks at 35 %,
                // blocks 1 to 3 are drawn. With w 150 each block is 14.6 pixels, and the first
                // spans 2 to 15 with a gap of 1.
                const double block = (w - 4) / double(m_blockCount);
                double x = 2;
                for (int i = 1; i <= m_blockCount; ++i) {
                    if (i * 100 / m_blockCount <= percent)
                        DrawShapeH(int(x), int(x + block - m_blockSpace));
                    x += block;
                }
            }
        } else {
            // The bar rises from the bottom, mirroring the horizontal geometry.
            if (!m_smooth) {
                // With h 100, Position 50 and Max 100, len is 48 and the bar covers rows 50 to 98.
                const int len = int(ScaledPosition(quint64(std::max(0, h - 4)))) + (m_flat ? 1 : 0);
                DrawShapeV(h - 2 - len, h - 2);
            } else {
                const double block = (h - 4) / double(m_blockCount);
                // The blocks are laid out from the bottom edge upwards, each starting BlockSpace
                // below the one above it.
                double y = h - 2;
                for (int i = 1; i <= m_blockCount; ++i) {
                    if (i * 100 / m_blockCount <= percent)
                        DrawShapeV(int(y - block + m_blockSpace), int(y));
                    y -= block;
                }
            }
        }
    }

    // Frame.
    if (!m_flat) {
        // Dark top and left edges with white right and bottom edges give a sunken frame.
        canvas.setPen(kFrameDark);
        canvas.moveTo(0, h - 1);
        canvas.lineTo(0, 0);
        canvas.lineTo(w - 1, 0);
        canvas.setPen(kWhite);
        canvas.lineTo(w - 1, h - 1);
        canvas.lineTo(0, h - 1);
        // One inner line is painted over in the widget's own background colour: the column at w −
        // 2 for a horizontal bar, row 1 for a vertical one.
        const TColor own = fromQRgb(palette().color(backgroundRole()).rgb());
        if (m_orientation == pbHorizontal)
            line(canvas, own, w - 2, 1, w - 2, h - 2);
        else
            line(canvas, own, 1, 1, w - 2, 1);
    } else {
        canvas.setPen(m_line);
        // With a clear brush only the outline is drawn, over the whole widget.
        canvas.setBrushClear();
        canvas.rectangle(0, 0, w, h);
    }

    // Marker.
    if (m_lineParVisible) {
        if (m_orientation == pbHorizontal) {
            // With w 150 and LinePar 50, the marker is at column 74. Its two 5-pixel ticks sit at
            // the top and bottom edges and leave the middle free.
            const int x = (w - 1) * m_linePar / 100;
            line(canvas, m_marker, x, 1, x, 5);
            line(canvas, m_marker, x, h - 6, x, h - 2);
        } else {
            const int y = (h - 1) * m_linePar / 100;
            line(canvas, m_marker, 1, y, 5, y);
            line(canvas, m_marker, w - 6, y, w - 2, y);
        }
    }

    // Text.
    if (m_textSwitch && m_max > 0) {
        // The text shows ParValue, measured from zero to Max, not GetPercentDone.
        const QString text = QString::number(m_parValue) + QLatin1Char('%');
        canvas.setFont(font());
        canvas.setBrushClear();
        const QFontMetrics fm(font());
        // The text is centred from its advance width and the font height.
        const int x = w / 2 - fm.horizontalAdvance(text) / 2;
        const int y = h / 2 - fm.height() / 2;
        // The shadow is drawn in the bar colour one pixel down and right, and the text itself in
        // the box colour on top of it.
        if (m_shadow) {
            canvas.setFontColor(m_bar);
            canvas.textOut(x + 1, y + 1, text);
            canvas.setFontColor(m_box);
            canvas.textOut(x, y, text);
        } else {
            canvas.setFontColor(fromQRgb(palette().color(foregroundRole()).rgb()));
            canvas.textOut(x, y, text);
        }
    }
}

void TColorProgressBar::SolidBarDrawH(int l, int t, int r, int b)
{
    PrepareDraw();
    Canvas canvas(&m_picture);
    // The bands are measured from the height of the rectangle. With t 2 and b 14 that gives half 6
    // and low 2: light rows 2 to 6, bar colour 6 to 12, and the darkened bar (240/256) 12 to 14.
    const int half = (b - t) / 2;
    const int low = (b - t) * 20 / 100;
    canvas.fillRect(l, t, r, half, GetAlphaColor(m_bar, kWhite, 100));
    canvas.fillRect(l, half, r, b - low, m_bar);
    canvas.fillRect(l, b - low, r, b, GetAlphaColor(m_bar, kBlack, 240));
    // A one-pixel line along row t in the colour derived in SetBarColor.
    line(canvas, m_topLine, l, t, r, t);
}

void TColorProgressBar::SolidBarDrawV(int l, int t, int r, int b)
{
    PrepareDraw();
    Canvas canvas(&m_picture);
    // Across the width: light on the left, the bar colour, a dark right edge.
    const int half = (r - l) / 2;
    const int low = (r - l) * 20 / 100;
    canvas.fillRect(l, t, l + half, b, GetAlphaColor(m_bar, kWhite, 100));
    canvas.fillRect(l + half, t, r - low, b, m_bar);
    canvas.fillRect(r - low, t, r, b, GetAlphaColor(m_bar, kBlack, 240));
    // The top-line colour runs down the left column here.
    line(canvas, m_topLine, l, t, l, b);
}

void TColorProgressBar::DrawHorizontal(int x1, int x2)
{
    PrepareDraw();
    const int h = m_picture.height();
    Canvas canvas(&m_picture);
    // Both gradient styles ramp across the bar's thickness, starting from the picture height h.
    Gradient grad(m_base, h);
    const int rows = std::max(1, h - 4);
    if (m_barStyle != btGradetion2) {
        // The plain gradient runs from row h − 3 up to row 2 and gets lighter on each row, so the
        // bottom is darkest. With h 16 that is 12 rows at a step of 18.75.
        for (int i = 0, y = h - 3; i < rows; ++i, --y) {
            line(canvas, grad.color(), x1, y, x2, y);
            grad.advance();
        }
        return;
    }
    // With h 16, top is 4 and flat is 1. The first flat rows keep the starting colour, the ramp
    // stops above row top, and rows 2 to top get the flat gloss.
    const int top = (h * 40 - 160) / 100;
    const int flat = rows * 10 / 100;
    for (int i = 0, y = h - 3; i < rows; ++i, --y) {
        if (y < top)
            break;
        line(canvas, grad.color(), x1, y, x2, y);
        if (i >= flat)
            grad.advance();
    }
    canvas.fillRect(x1, 2, x2, top, m_gloss1);
    line(canvas, kWhite, x1, 2, x2, 2);
    // A darkened column at x2 shades the right end of the bar.
    line(canvas, m_darkBox, x2, 3, x2, h - 2);
}

void TColorProgressBar::DrawVertical(int y1, int y2)
{
    PrepareDraw();
    const int w = m_picture.width();
    Canvas canvas(&m_picture);
    Gradient grad(m_base, w);
    const int cols = std::max(1, w - 4);
    if (m_barStyle != btGradetion2) {
        for (int i = 0, x = w - 3; i < cols; ++i, --x) {
            line(canvas, grad.color(), x, y1, x, y2);
            grad.advance();
        }
        return;
    }
    // The vertical version mirrors the horizontal one: columns ramp leftwards from w − 3 down to
    // left, and the left strip gets the gloss and a white edge.
    const int left = (w * 40 - 160) / 100;
    const int flat = cols * 10 / 100;
    for (int i = 0, x = w - 3; i < cols; ++i, --x) {
        if (x < left)
            break;
        line(canvas, grad.color(), x, y1, x, y2);
        if (i >= flat)
            grad.advance();
    }
    canvas.fillRect(2, y1, left, y2, m_gloss1);
    line(canvas, kWhite, 2, y1, 2, y2);
    // A darkened row along y1 shades the top end of the bar.
    line(canvas, m_darkBox, 3, y1, w - 2, y1);
}

void TColorProgressBar::Win7BarDrawH(int x1, int x2)
{
    PrepareDraw();
    const int h = m_picture.height();
    Canvas canvas(&m_picture);
    // With h 16, g is 6. The gradient runs h − g = 10 rows down from row 6, and the band above it
    // is the gloss.
    const int g = (h * 40 - 160) / 100 + 2;
    Gradient grad(m_base, h);
    const int rows = std::max(1, h - g);
    for (int i = 0, y = g; i < rows; ++i, ++y) {
        line(canvas, grad.color(), x1, y, x2, y);
        grad.advance();
    }
    const int split = (g - 2) / 2;
    // With split 2, rows 2 to 4 get Gloss1 and rows 4 to 6 get the lighter Gloss2. Bars too short
    // for a split get Gloss1 over the whole band.
    if (split > 1) {
        canvas.fillRect(x1, 2, x2, split + 2, m_gloss1);
        canvas.fillRect(x1, split + 2, x2, g, m_gloss2);
    } else {
        canvas.fillRect(x1, 2, x2, g, m_gloss1);
    }
    line(canvas, m_darkBox, x2, 3, x2, h - 2);
}

void TColorProgressBar::Win7BarDrawV(int y1, int y2)
{
    PrepareDraw();
    const int w = m_picture.width();
    Canvas canvas(&m_picture);
    const int g = (w * 40 - 160) / 100 + 2;
    Gradient grad(m_base, w);
    const int cols = std::max(1, w - g);
    for (int i = 0, x = g; i < cols; ++i, ++x) {
        line(canvas, grad.color(), x, y1, x, y2);
        grad.advance();
    }
    const int split = (g - 2) / 2;
    if (split > 1) {
        canvas.fillRect(2, y1, split + 2, y2, m_gloss1);
        canvas.fillRect(split + 2, y1, g, y2, m_gloss2);
    } else {
        canvas.fillRect(2, y1, g, y2, m_gloss1);
    }
    // The top end of the vertical bar is edged in Gloss2 rather than the darkened box colour.
    line(canvas, m_gloss2, 2, y1, w - 2, y1);
}

void TColorProgressBar::paintEvent(QPaintEvent *)
{
    // The whole picture is rebuilt on every paint event, whatever part was exposed.
    ++m_paintCount;
    Paint();
    QPainter p(this);
    p.drawImage(0, 0, m_picture);
}

void TColorProgressBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A repaint is queued so PrepareDraw can reallocate the picture at the new size.
    update();
}
