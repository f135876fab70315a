#include "FaceImage.h"

#include "platform/MachineFacts.h"
#include "platform/X11Desktop.h"

#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

#include <algorithm>
#include <cstdio>

namespace {

// r less c: up to four rectangles (above, below, left, right of c).
int subtract(QRect r, QRect c, QRect *out)
{
    c &= r;
    if (c.isEmpty()) {
        out[0] = r;
        return 1;
    }
    int n = 0;
    if (c.top() > r.top())
        out[n++] = QRect(r.left(), r.top(), r.width(), c.top() - r.top());
    if (c.bottom() < r.bottom())
        out[n++] = QRect(r.left(), c.bottom() + 1, r.width(), r.bottom() - c.bottom());
    if (c.left() > r.left())
        out[n++] = QRect(r.left(), c.top(), c.left() - r.left(), c.height());
    if (c.right() < r.right())
        out[n++] = QRect(c.right() + 1, c.top(), r.right() - c.right(), c.height());
    return n;
}

} // namespace

bool TFaceImage::beginDirect()
{
    // Qt's repaint round (paint event, region arithmetic, backing store,
    // its flush) touches far more code and memory than the few rows a
    // resting second changes, and at rest that is what costs.
    QWidget *top = window();
    QWindow *handle = top->windowHandle();
    m_direct = !bitmap.isNull() && parentWidget() == top && handle && handle->isExposed() &&
               handle->devicePixelRatio() == 1.0 && !top->graphicsEffect() && !graphicsEffect() &&
               children().isEmpty() && bitmap.format() == QImage::Format_RGB32;
    if (m_direct) {
        handle->installEventFilter(this);
        // The window's own id: QWidget::winId() can name a native window
        // already replaced. A window made anew is hidden and shown first,
        // which ends the direct way.
        m_directWindow = handle->winId();
        m_directAt = pos();
    }
    return m_direct;
}

void TFaceImage::moveEvent(QMoveEvent *event)
{
    m_directAt = pos();
    QWidget::moveEvent(event);
}

void TFaceImage::endDirect()
{
    if (QWindow *handle = window()->windowHandle())
        handle->removeEventFilter(this);
    m_direct = false;
    if (!m_sentDirect.isEmpty())
        update(m_sentDirect);
    m_sentDirect = QRect();
}

bool TFaceImage::eventFilter(QObject *watched, QEvent *event)
{
    // Qt shows an exposed window from its own copy: what went past it is
    // painted into that copy first. A window changed otherwise takes Qt's
    // way until the next rest.
    if (X11Desktop::qtRepaintsAfter(event)) {
        if (!m_sentDirect.isEmpty())
            update(m_sentDirect);
        m_sentDirect = QRect();
        if (event->type() != QEvent::Expose || !static_cast<QWindow *>(watched)->isExposed())
            m_direct = false;
    }
    return QWidget::eventFilter(watched, event);
}

bool TFaceImage::present(std::span<const QRect> parts, std::span<const QRect> leave)
{
    if (presentDirect(parts, leave))
        return true;
    QRegion region;
    for (const QRect &r : parts)
        region += r;
    for (const QRect &r : leave)
        region -= r;
    update(region);
    return false;
}

bool TFaceImage::presentDirect(std::span<const QRect> parts, std::span<const QRect> leave)
{
    if (!m_direct)
        return false;
    const QPoint at = m_directAt;
    // Controls over the face, in the face's coordinates.
    constexpr int MostOver = 16;
    QRect over[MostOver];
    int overCount = 0;
    // The face is a child of the window itself (beginDirect made sure).
    const QObjectList &siblings = parent()->children();
    for (qsizetype i = siblings.indexOf(this) + 1; i > 0 && i < siblings.size(); ++i) {
        // Not qobject_cast: its class checks fetch code of every control's class each second.
        const QObject *o = siblings.at(i);
        if (!o->isWidgetType())
            continue;
        const auto *w = static_cast<const QWidget *>(o);
        if (!w->isVisible())
            continue;
        const QRect g = w->geometry().translated(-at) & bitmap.rect();
        if (g.isEmpty())
            continue;
        if (overCount == MostOver)
            return false;
        over[overCount++] = g;
    }
    const unsigned long win = m_directWindow;
    for (const QRect &part : parts) {
        // Each control cuts at most four pieces from each piece.
        QRect pieces[64];
        int count = 0;
        if (const QRect r = part & bitmap.rect(); !r.isEmpty())
            pieces[count++] = r;
        for (int o = 0; o < overCount && count > 0; ++o) {
            QRect next[64];
            int kept = 0;
            for (int i = 0; i < count; ++i) {
                const QRect covered = pieces[i] & over[o];
                if (covered.isEmpty() || kept > 60) {
                    next[kept++] = pieces[i];
                    continue;
                }
                if (std::none_of(leave.begin(), leave.end(), [&](const QRect &l) { return l.contains(covered); }))
                    update(covered);
                kept += subtract(pieces[i], over[o], next + kept);
            }
            std::copy(next, next + kept, pieces);
            count = kept;
        }
        for (int i = 0; i < count; ++i) {
            if (X11Desktop::putPixels(win, bitmap, pieces[i], pieces[i].topLeft() + at))
                m_sentDirect |= pieces[i];
            else
                update(pieces[i]);
        }
    }
    return true;
}

void TFaceImage::paintEvent(QPaintEvent *event)
{
    // Only what changed, rectangle by rectangle: a copy under one rectangle
    // is a plain row copy, while one under a ragged clip goes through span
    // blending and, past some 96 rows, wakes Qt's helper threads.
    QPainter p(this);
    for (const QRect &r : event->region()) {
        p.setClipRect(r);
        p.drawImage(r.topLeft(), bitmap, r);
    }
    // Start-up time probe for the benchmarks.
    static bool reported = qEnvironmentVariableIsEmpty("HORALUX_REPORT_FIRST_FRAME");
    if (!reported && !bitmap.isNull()) {
        reported = true;
        std::fprintf(stderr, "first frame: %lld ms\n", static_cast<long long>(MachineFacts::processAgeMs()));
    }
}
