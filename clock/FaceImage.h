#pragma once

// The clock's face on the window: the face bitmap over the whole client area,
// and its presenter. Awake, Qt paints what changed; while the clock rests,
// the few changed rows of a second go straight to the window, past Qt's
// repaint round (where the window allows it; else Qt's way stays).

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <span>

// Displays the face bitmap over the whole client area.
class TFaceImage : public QWidget {
    Q_OBJECT
public:
    explicit TFaceImage(QWidget *parent) : QWidget(parent) {}
    QImage bitmap;
    // While the clock rests, the few changed rows of a second go straight
    // to the window, past Qt's repaint round and its backing store. False
    // when the window cannot take them so (Qt must paint it all).
    bool beginDirect();
    // Qt repaints what went past it, so that its own copy is whole again.
    void endDirect();
    // These parts of the bitmap to the screen: straight to the window while
    // the direct way is on (true; X11Desktop::flushPixels() sends them on),
    // else through Qt's repaint (false). Under a widget over the face Qt
    // paints them, except under one in `leave` (unchanged there).
    bool present(std::span<const QRect> parts, std::span<const QRect> leave);

protected:
    void paintEvent(QPaintEvent *) override;
    void moveEvent(QMoveEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool presentDirect(std::span<const QRect> parts, std::span<const QRect> leave);

    bool m_direct = false;
    // Where direct pixels go, found when the direct way begins.
    unsigned long m_directWindow = 0;
    QPoint m_directAt;
    // What went past Qt since it last painted.
    QRect m_sentDirect;
};
