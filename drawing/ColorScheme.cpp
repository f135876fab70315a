/*
 * Turns a scheme index 0..6 into its menu name and its picture file, and paints that scheme onto
 * the clock face. apply stretches the picture over the window rectangle, then reads colours back
 * through a Canvas at fixed offsets above newCheckBox1 and at two points of switchButton2. Without
 * a picture it frames the face in grey and fills it with the fallback colour, leaving the other
 * colours at their defaults.
 */
#include "ColorScheme.h"

#include "JpegPicture.h"

#include <QFileInfo>
#include <QPainter>

namespace ColorScheme {

QString schemeName(int n)
{
    static const char16_t *names[] = {u"ブラック", u"ネイビー", u"ブルー", u"グリーン",
                                      u"パープル", u"レッド",   u"シルバー"};
    // Any index outside 0..6 gives an empty name.
    if (n < 0 || n > 6)
        return {};
    return QString::fromUtf16(names[n]);
}

QString picturePath(const QString &sharedDataDir, int n)
{
    // Nothing is inserted between the folder and the name, so sharedDataDir must end with a
    // separator: n = 3 gives "<dir>TimeWnd3.jpg".
    return sharedDataDir + QStringLiteral("TimeWnd") + QString::number(n) + QStringLiteral(".jpg");
}

AppliedScheme apply(int n, const QString &sharedDataDir, QImage &face, QSize windowSize, QPoint newCheckBox1,
                    QRect switchButton2, bool highColor, TColor windowFallback)
{
    AppliedScheme result;
    Canvas canvas(&face);
    const QString path = picturePath(sharedDataDir, n);
    QImage picture;
    if (highColor && QFileInfo::exists(path))
        picture = loadJpegPicture(path);
    // A null picture here means a screen that is not high colour, a missing file or a failed load.
    if (!picture.isNull()) {
        {
            QPainter p(&face);
            // Nearest-pixel stretch keeps the sampled points the picture's own colours.
            p.setRenderHint(QPainter::SmoothPixmapTransform, false);
            p.drawImage(QRect(QPoint(0, 0), windowSize), picture);
        }
        const int x = newCheckBox1.x(), y = newCheckBox1.y();
        SchemeColors &c = result.colors;
        // Points outside the face read as 0xFFFFFFFF. With newCheckBox1 at (100, 90), accent comes
        // from (100, 40), text from (100, 55) and panel from (100, 74).
        c.window = canvas.pixel(x, y);
        c.accent = canvas.pixel(x, y - 50);
        c.text = canvas.pixel(x, y - 35);
        c.panel = canvas.pixel(x, y - 16);
        c.button = canvas.pixel(x, y);
        c.mark = canvas.pixel(10, 30);
        result.formColor = c.window;
        SwitchButtonColors &sw = result.switchButton;
        sw.light = n == 0 ? c.text : c.panel;
        // Scheme 6 swaps panel for the button colour only after light has taken the picture's
        // panel colour.
        if (n == 6)
            c.panel = c.button;
        sw.down = c.text;
        sw.button = c.button;
        sw.up = canvas.pixel(switchButton2.left(), switchButton2.top());
        // top + height − 2 is one row above the button's bottom row.
        sw.color = canvas.pixel(switchButton2.left(), switchButton2.top() + switchButton2.height() - 2);
        sw.halfDraw = true;
        sw.fromPicture = true;
        result.fromPicture = true;
        return result;
    }
    result.colors = SchemeColors{};
    result.colors.window = windowFallback;
    result.formColor = 0x808080;
    canvas.setPen(0x808080, 1);
    canvas.setBrush(windowFallback);
    // Rectangles leave out their right and bottom edges, so (0, 0, width, height) covers the whole
    // face with a one-pixel grey outline.
    canvas.rectangle(0, 0, face.width(), face.height());
    return result;
}

} // namespace ColorScheme
