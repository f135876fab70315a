// Draws the Horalux icon: a round desk clock at ten past ten with the framed
// date box under the centre. One list of shapes gives both the scalable SVG
// and the PNGs of the hicolor sizes, so the two never drift apart; the small
// sizes leave out what would only blur there and keep strokes a pixel wide.
//
//   horalux_icongen OUTDIR   writes OUTDIR/hicolor/NxN/apps/horalux.png and
//                            OUTDIR/hicolor/scalable/apps/horalux.svg
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr double kGrid = 256; // the design grid; the SVG's view box
constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

struct Fill {
    QColor top;
    QColor bottom; // equal to top: a flat colour
};

struct Shape {
    enum Kind { Circle, Line, Box } kind;
    double x1, y1, x2, y2; // circle: centre and radius in x2; line: ends; box: corners
    double width;          // stroke width (lines, box frame)
    Fill fill;             // circle and box body
    QColor stroke;         // lines and the box frame
    int minSize;           // drawn from this icon size up
    double minStrokePx;    // strokes never thinner than this many pixels
};

const QColor kInk(0x26, 0x32, 0x4a);
const QColor kRed(0xd2, 0x37, 0x2b);

// A point on the dial, the angle in degrees clockwise from twelve.
QPointF dial(double angle, double radius)
{
    const double a = angle * M_PI / 180.0;
    return {kGrid / 2 + radius * std::sin(a), kGrid / 2 - radius * std::cos(a)};
}

Shape line(QPointF a, QPointF b, double width, QColor colour, int minSize, double minStrokePx)
{
    return {Shape::Line, a.x(), a.y(), b.x(), b.y(), width, {}, colour, minSize, minStrokePx};
}

std::vector<Shape> shapes()
{
    std::vector<Shape> s;
    const double c = kGrid / 2;
    // Bezel and face.
    s.push_back({Shape::Circle, c, c, 120, 0, 0, {QColor(0x62, 0x76, 0x9a), QColor(0x1c, 0x26, 0x38)}, {}, 0, 0});
    s.push_back({Shape::Circle, c, c, 104, 0, 0, {QColor(0xff, 0xff, 0xff), QColor(0xec, 0xe5, 0xd2)}, {}, 0, 0});
    // Hour marks: the quarters long, the others from 32 px up.
    for (int h = 0; h < 12; ++h) {
        const bool quarter = h % 3 == 0;
        s.push_back(line(dial(h * 30, 94), dial(h * 30, quarter ? 72 : 82), quarter ? 12 : 6, kInk,
                         quarter ? 0 : 32, 1.0));
    }
    // The framed date box of the clock face.
    s.push_back({Shape::Box, 98, 148, 158, 176, 5, {QColor(0xff, 0xff, 0xff), QColor(0xff, 0xff, 0xff)}, kInk, 48, 1.0});
    s.push_back(line({108, 162}, {126, 162}, 5, kRed, 64, 1.0));
    s.push_back(line({134, 162}, {148, 162}, 5, kInk, 64, 1.0));
    // Hands at 10:10:40.
    s.push_back(line(dial(305, -14), dial(305, 60), 15, kInk, 0, 1.6));
    s.push_back(line(dial(60, -14), dial(60, 90), 10, kInk, 0, 1.3));
    s.push_back(line(dial(240, -26), dial(240, 94), 4, kRed, 24, 1.0));
    s.push_back({Shape::Circle, c, c, 11, 0, 0, {kRed, kRed}, {}, 0, 0});
    s.push_back({Shape::Circle, c, c, 4, 0, 0, {kInk, kInk}, {}, 48, 0});
    return s;
}

QString svgColour(const QColor &c) { return c.name(QColor::HexRgb); }
QString num(double v) { return QString::number(v, 'g', 6); }

QString svg(const std::vector<Shape> &list)
{
    QString defs, body;
    int gradients = 0;
    auto fillOf = [&](const Fill &f) {
        if (f.top == f.bottom)
            return svgColour(f.top);
        const QString id = QStringLiteral("g%1").arg(gradients++);
        defs += QStringLiteral("    <linearGradient id=\"%1\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">\n"
                               "      <stop offset=\"0\" stop-color=\"%2\"/>\n"
                               "      <stop offset=\"1\" stop-color=\"%3\"/>\n"
                               "    </linearGradient>\n")
                    .arg(id, svgColour(f.top), svgColour(f.bottom));
        return QStringLiteral("url(#%1)").arg(id);
    };
    for (const Shape &s : list) {
        switch (s.kind) {
        case Shape::Circle:
            body += QStringLiteral("  <circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"%4\"/>\n")
                        .arg(num(s.x1), num(s.y1), num(s.x2), fillOf(s.fill));
            break;
        case Shape::Line:
            body += QStringLiteral("  <line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\" stroke=\"%5\" stroke-width=\"%6\" "
                                   "stroke-linecap=\"round\"/>\n")
                        .arg(num(s.x1), num(s.y1), num(s.x2), num(s.y2), svgColour(s.stroke), num(s.width));
            break;
        case Shape::Box:
            body += QStringLiteral("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"4\" fill=\"%5\" "
                                   "stroke=\"%6\" stroke-width=\"%7\"/>\n")
                        .arg(num(s.x1), num(s.y1), num(s.x2 - s.x1), num(s.y2 - s.y1), fillOf(s.fill),
                             svgColour(s.stroke), num(s.width));
            break;
        }
    }
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
                          "viewBox=\"0 0 256 256\">\n"
                          "  <title>Horalux</title>\n"
                          "  <defs>\n%1  </defs>\n%2</svg>\n")
        .arg(defs, body);
}

QImage png(const std::vector<Shape> &list, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double scale = size / kGrid;
    p.scale(scale, scale);
    for (const Shape &s : list) {
        if (size < s.minSize)
            continue;
        const double width = std::max(s.width, s.minStrokePx / scale);
        auto brushOf = [&](double top, double bottom) {
            QLinearGradient g(0, top, 0, bottom);
            g.setColorAt(0, s.fill.top);
            g.setColorAt(1, s.fill.bottom);
            return QBrush(g);
        };
        switch (s.kind) {
        case Shape::Circle:
            p.setPen(Qt::NoPen);
            p.setBrush(brushOf(s.y1 - s.x2, s.y1 + s.x2));
            p.drawEllipse(QPointF(s.x1, s.y1), s.x2, s.x2);
            break;
        case Shape::Line:
            p.setPen(QPen(s.stroke, width, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(s.x1, s.y1), QPointF(s.x2, s.y2));
            break;
        case Shape::Box:
            p.setPen(QPen(s.stroke, width));
            p.setBrush(brushOf(s.y1, s.y2));
            p.drawRoundedRect(QRectF(QPointF(s.x1, s.y1), QPointF(s.x2, s.y2)), 4, 4);
            break;
        }
    }
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/hicolor/");
    const std::vector<Shape> list = shapes();
    bool ok = writeFile(root + QStringLiteral("scalable/apps/horalux.svg"), svg(list).toUtf8());
    for (int size : kSizes) {
        const QString dir = root + QStringLiteral("%1x%1/apps/").arg(size);
        QDir().mkpath(dir);
        ok = png(list, size).save(dir + QStringLiteral("horalux.png"), "PNG") && ok;
    }
    if (!ok) {
        std::fprintf(stderr, "horalux_icongen: cannot write the icons under %s\n", argv[1]);
        return 1;
    }
    return 0;
}
