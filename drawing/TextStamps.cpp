#include "TextStamps.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QStaticText>
#include <algorithm>

namespace {

// Room around the check's text.
constexpr int Margin = 4;
// Seconds, minutes and hours over a day need some hundreds; more are dropped.
constexpr size_t MaxVariants = 2000;
constexpr size_t VariantsPerPlace = 16;

uint32_t opaque(TColor c) { return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// Each digit first and second in a pair (00, 11, … and 01, 12, …), pairs
// between colons, at the pen positions the sums of advances give.
QString checkText()
{
    QString text;
    for (int d = 0; d < 10; ++d)
        text += QStringLiteral("%1%1:%1%2:").arg(d).arg((d + 1) % 10);
    return text;
}

// The pixels a character's ink may reach: a pixel or two around its line
// box, and the shadow's. Ink beyond it would fail the check.
QRect cellFor(int px, int y, int advance64, int height) { return QRect(px - 2, y - 1, ((advance64 + 63) >> 6) + 6, height + 3); }

// The character written by the painter onto picture, the pen at pen.
void writeCharacter(QImage &picture, QPointF pen, QChar c, const QFont &font, TColor color)
{
    QStaticText glyph{QString(c)};
    glyph.setTextFormat(Qt::PlainText);
    glyph.prepare(QTransform(), font);
    QPainter p(&picture);
    p.setFont(font);
    p.setPen(toQColor(color));
    p.drawStaticText(pen, glyph);
}

} // namespace

bool TextStamps::covers(const QString &text)
{
    if (text.isEmpty())
        return false;
    // Digits and colons: the characters the check covers.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return (c >= u'0' && c <= u'9') || c == u':'; });
}

void TextStamps::writeWhole(QImage &image, int x, int y, const QString &text, const Style &style)
{
    Canvas canvas(&image);
    canvas.setFont(style.font);
    canvas.setBrushClear();
    if (style.shadow) {
        canvas.setFontColor(style.shadowColor);
        canvas.textOut(x + 1, y + 1, text);
    }
    canvas.setFontColor(style.color);
    canvas.textOut(x, y, text);
}

TextStamps::Set TextStamps::make(const Style &style)
{
    Set set;
    set.style = style;
    set.asciiAdvance64.fill(-1);
    set.height = QFontMetrics(style.font).height();
    set.metrics.emplace(style.font);

    // The check: the stamps side by side against the painter's own text.
    const QString text = checkText();
    int width64 = 0;
    for (QChar c : text)
        width64 += advanceOf(set, c);
    const int width = (width64 + 32) >> 6;
    if (width != QFontMetrics(style.font).horizontalAdvance(text))
        return set;
    const uint32_t background = opaque(style.background);
    QImage whole(width + 2 * Margin + 2, set.height + 2 * Margin + 1, QImage::Format_RGB32);
    whole.fill(background);
    writeWhole(whole, Margin, Margin, text, style);
    QImage stamped(whole.size(), QImage::Format_RGB32);
    stamped.fill(background);
    set.serves = write(set, stamped, Margin, Margin, text) && stamped == whole;
    // What was written over the check's picture serves no other.
    clearVariants(set);
    return set;
}

TextStamps::Footprint TextStamps::footprintFor(Set &set, QChar c, int phase, bool shadow)
{
    auto glyph = std::find(set.glyphs.begin(), set.glyphs.end(), c.unicode());
    if (glyph == set.glyphs.end()) {
        glyph = set.glyphs.insert(glyph, c.unicode());
        set.footprints.resize(set.footprints.size() + 64 * 2);
    }
    Footprint &footprint = set.footprints[(glyph - set.glyphs.begin()) * 64 * 2 + phase * 2 + (shadow ? 1 : 0)];
    if (footprint.count >= 0)
        return footprint;
    // Written over the colour farthest from its own, every pixel the
    // character touches at all changes.
    const TColor color = shadow ? set.style.shadowColor : set.style.color;
    TColor far = 0;
    for (int shift : {0, 8, 16})
        far |= (((color >> shift) & 0xFF) < 128 ? 0xFFu : 0u) << shift;
    const QRect cell = cellFor(0, 0, advanceOf(set, c), set.height);
    QImage picture(cell.size(), QImage::Format_RGB32);
    picture.fill(opaque(far));
    const QPointF pen(-cell.left() + phase / 64.0 + (shadow ? 1 : 0), -cell.top() + (shadow ? 1 : 0));
    writeCharacter(picture, pen, c, set.style.font, color);
    footprint.first = uint32_t(set.offsets.size());
    for (int r = 0; r < picture.height(); ++r) {
        const auto *row = reinterpret_cast<const uint32_t *>(picture.constScanLine(r));
        for (int x = 0; x < picture.width(); ++x) {
            if (row[x] != opaque(far))
                set.offsets.push_back({int16_t(cell.left() + x), int16_t(cell.top() + r)});
        }
    }
    footprint.count = int32_t(set.offsets.size() - footprint.first);
    return footprint;
}

TextStamps::Place &TextStamps::placeFor(Set &set, int px, int y, bool shadow)
{
    const auto is = [&](const Place &p) { return p.px == px && p.y == y && p.shadow == shadow; };
    // A text's places are met in the order they were made.
    if (set.nextPlace < set.placeCount && is(set.places[set.nextPlace]))
        return set.places[set.nextPlace++];
    for (size_t i = 0; i < set.placeCount; ++i) {
        if (is(set.places[i])) {
            set.nextPlace = i + 1;
            return set.places[i];
        }
    }
    if (set.placeCount == set.places.size())
        set.places.emplace_back();
    Place &place = set.places[set.placeCount++];
    place.px = px;
    place.y = y;
    place.shadow = shadow;
    place.hasLast = false;
    place.variants.clear();
    set.nextPlace = set.placeCount;
    return place;
}

void TextStamps::clearVariants(Set &set)
{
    // Emptied, not freed: they fill again at once.
    for (size_t i = 0; i < set.placeCount; ++i)
        set.places[i].variants.clear();
    set.placeCount = set.nextPlace = 0;
    set.words.clear();
    set.variantCount = 0;
}

TextStamps::Set &TextStamps::setFor(const Style &style)
{
    for (Set &s : m_sets) {
        if (s.style == style)
            return s;
    }
    // The box uses a handful of colour pairs; a new font makes the old ones useless.
    if (m_sets.size() >= 6)
        m_sets.erase(m_sets.begin());
    m_sets.push_back(make(style));
    return m_sets.back();
}

int TextStamps::advanceOf(Set &set, QChar c)
{
    if (c.unicode() < set.asciiAdvance64.size()) {
        int &advance = set.asciiAdvance64[c.unicode()];
        if (advance < 0)
            advance = qRound(set.metrics->horizontalAdvance(c) * 64);
        return advance;
    }
    auto it = set.advance64.constFind(c);
    if (it == set.advance64.constEnd())
        it = set.advance64.insert(c, qRound(set.metrics->horizontalAdvance(c) * 64));
    return *it;
}

bool TextStamps::usable(Set &set, const QString &text)
{
    if (!set.serves || text.isEmpty())
        return false;
    if (covers(text))
        return true;
    // Another text (the date) may have kerning or ligatures: its width must
    // be the sum of its characters', and its first writing is checked.
    auto it = set.texts.constFind(text);
    if (it == set.texts.constEnd()) {
        if (set.texts.size() >= 32)
            set.texts.clear();
        bool fine = std::all_of(text.begin(), text.end(), [](QChar c) { return !c.isSurrogate() && c.isPrint(); });
        int w64 = 0;
        for (QChar c : text)
            w64 += fine ? advanceOf(set, c) : 0;
        fine = fine && ((w64 + 32) >> 6) == QFontMetrics(set.style.font).horizontalAdvance(text);
        it = set.texts.insert(text, fine ? Unchecked : Refused);
    }
    return *it != Refused;
}

int TextStamps::width(const QString &text, const Style &style)
{
    Set &set = setFor(style);
    if (!usable(set, text))
        return -1;
    int w64 = 0;
    for (QChar c : text)
        w64 += advanceOf(set, c);
    return (w64 + 32) >> 6;
}

bool TextStamps::write(QImage &image, int x, int y, const QString &text, const Style &style)
{
    Set &set = setFor(style);
    if (!usable(set, text))
        return false;
    if (covers(text))
        return write(set, image, x, y, text);
    // Checked once, over the very picture it goes on, against the painter.
    int &state = set.texts[text];
    if (state == Unchecked) {
        QImage whole = image.copy(), stamped = image.copy();
        writeWhole(whole, x, y, text, set.style);
        state = write(set, stamped, x, y, text) && stamped == whole ? Served : Refused;
    }
    return state == Served && write(set, image, x, y, text);
}

bool TextStamps::write(Set &set, QImage &image, int x, int y, const QString &text)
{
    // The stamps are made on an opaque picture.
    if (image.format() != QImage::Format_RGB32)
        return false;
    int pen64 = x * 64;
    for (QChar c : text)
        pen64 += advanceOf(set, c);
    if (!image.rect().contains(cellFor(x, y, pen64 - x * 64, set.height)))
        return false;
    if (set.variantCount > MaxVariants)
        clearVariants(set);
    uchar *bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    // As the painter writes a text: the shadow of all of it, then the text,
    // each character over what the ones before it left.
    for (const bool shadow : {true, false}) {
        if (shadow && !set.style.shadow)
            continue;
        pen64 = x * 64;
        for (QChar c : text) {
            const int px = pen64 >> 6, phase = pen64 & 63;
            uchar *const origin = bits + y * stride + px * qsizetype(sizeof(uint32_t));
            const auto pixel = [&](Offset o) -> uint32_t & {
                return *reinterpret_cast<uint32_t *>(origin + o.dy * stride + o.dx * qsizetype(sizeof(uint32_t)));
            };
            const auto lies = [&](const Variant &v) {
                if (v.c != c.unicode() || v.phase != phase)
                    return false;
                const uint32_t *run = set.words.data() + v.words;
                for (uint32_t i = 0; i < v.count; ++i, run += 3) {
                    if (pixel(unpack(run[0])) != run[1])
                        return false;
                }
                return true;
            };
            Place &place = placeFor(set, px, y, shadow);
            if (!place.hasLast || !lies(place.last)) {
                // The newest first; the one used last was just tried.
                const auto kept = std::find_if(place.variants.rbegin(), place.variants.rend(), lies);
                if (kept != place.variants.rend())
                    place.last = *kept;
                else
                    place.last = newVariant(set, place, image, c, phase);
                place.hasLast = true;
            }
            const uint32_t *run = set.words.data() + place.last.words;
            for (uint32_t i = 0; i < place.last.count; ++i, run += 3)
                pixel(unpack(run[0])) = run[2];
            pen64 += advanceOf(set, c);
        }
    }
    return true;
}

TextStamps::Variant TextStamps::newVariant(Set &set, Place &place, const QImage &image, QChar c, int phase)
{
    const Footprint footprint = footprintFor(set, c, phase, place.shadow);
    Variant v;
    v.c = c.unicode();
    v.phase = uint8_t(phase);
    v.count = uint32_t(footprint.count);
    // Past the cap the oldest of this character and phase gives way, and
    // its words, of the same length, are reused.
    const auto same = [&](const Variant &o) { return o.c == v.c && o.phase == v.phase; };
    if (size_t(std::count_if(place.variants.begin(), place.variants.end(), same)) >= VariantsPerPlace) {
        const auto oldest = std::find_if(place.variants.begin(), place.variants.end(), same);
        v.words = oldest->words;
        place.variants.erase(oldest);
    } else {
        v.words = uint32_t(set.words.size());
        set.words.resize(set.words.size() + 3 * v.count);
        ++set.variantCount;
    }
    // New pixels under it: the painter writes it once more.
    const int px = place.px, y = place.y;
    const QRect cell = cellFor(px, y, advanceOf(set, c), set.height);
    QImage picture = image.copy(cell);
    const int lift = place.shadow ? 1 : 0;
    const QPointF pen(px - cell.left() + phase / 64.0 + lift, y - cell.top() + lift);
    writeCharacter(picture, pen, c, set.style.font, place.shadow ? set.style.shadowColor : set.style.color);
    uint32_t *run = set.words.data() + v.words;
    for (uint32_t i = 0; i < v.count; ++i, run += 3) {
        const Offset o = set.offsets[footprint.first + i];
        run[0] = pack(o);
        run[1] = reinterpret_cast<const uint32_t *>(image.constScanLine(y + o.dy))[px + o.dx];
        run[2] = reinterpret_cast<const uint32_t *>(picture.constScanLine(y + o.dy - cell.top()))[px + o.dx - cell.left()];
    }
    place.variants.push_back(v);
    return v;
}
