#pragma once

#include "Canvas.h"
#include "SystemColors.h"

#include <QSlider>

// Track bar whose channel is either a box that shows the selection range or
// a thin line. The channel look follows the selection-range bit of the
// track bar's style, which every track bar is created with.
class TNewTrackBar : public QSlider {
    Q_OBJECT
public:
    enum TBarStyle { styBox = 0, styLine = 1 };
    Q_ENUM(TBarStyle)

    static constexpr unsigned TBS_ENABLESELRANGE = 0x20, TBS_FIXEDLENGTH = 0x40;

private:
    Q_PROPERTY(TBarStyle BarStyle READ BarStyle WRITE SetBarStyle)
    Q_PROPERTY(TColor Color READ Color WRITE SetColor)
    Q_PROPERTY(int Min READ minimum WRITE setMinimum)
    Q_PROPERTY(int Max READ maximum WRITE setMaximum)
    Q_PROPERTY(int Position READ value WRITE setValue)
    Q_PROPERTY(int Frequency READ tickInterval WRITE setTickInterval)
    Q_PROPERTY(int SelStart READ SelStart WRITE SetSelStart)
    Q_PROPERTY(int SelEnd READ SelEnd WRITE SetSelEnd)

public:
    explicit TNewTrackBar(QWidget *owner = nullptr);

    TBarStyle BarStyle() const { return m_barStyle; }
    TColor Color() const { return m_color; }
    int SelStart() const { return m_selStart; }
    int SelEnd() const { return m_selEnd; }

    void SetBarStyle(TBarStyle value);
    void SetColor(TColor value);
    void SetSelStart(int value);
    void SetSelEnd(int value);

    unsigned WindowStyle() const { return m_style; }
    // The channel's rectangle and, in the box look, the selection's part of it.
    QRect ChannelRect() const;
    QRect SelectionRect() const;

signals:
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void mouseMove(Qt::KeyboardModifiers shift, int x, int y);
    void mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

protected:
    void StyleSet();
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    bool boxChannel() const { return m_style & TBS_ENABLESELRANGE; }
    int positionOf(int value) const;

    TBarStyle m_barStyle = styBox;
    TColor m_color = SystemColors::clBtnFace;
    int m_selStart = 0;
    int m_selEnd = 0;
    unsigned m_style = TBS_ENABLESELRANGE | TBS_FIXEDLENGTH;
};
