#pragma once

#include "Canvas.h"
#include "controls/PaintType.h"

#include <QFont>
#include <QImage>
#include <QWidget>

// Owner-drawn progress bar: a framed box with a bar in one of five styles,
// horizontal or vertical, continuous or in blocks, with an optional
// percentage text and marker line. It paints its whole picture off-screen on
// every paint and copies it in one step.
class TColorProgressBar : public QWidget {
    Q_OBJECT
public:
    enum TProgressBarOrientation { pbHorizontal = 0, pbVertical = 1 };
    Q_ENUM(TProgressBarOrientation)

private:
    Q_PROPERTY(quint64 Min READ Min WRITE SetMin)
    Q_PROPERTY(quint64 Max READ Max WRITE SetMax)
    Q_PROPERTY(quint64 Position READ Position WRITE SetPosition)
    Q_PROPERTY(int Step READ Step WRITE SetStep)
    Q_PROPERTY(bool Smooth READ Smooth WRITE SetSmooth)
    Q_PROPERTY(int BlockCount READ BlockCount WRITE SetBlockCount)
    Q_PROPERTY(uint BoxColor READ BoxColor WRITE SetBoxColor)
    Q_PROPERTY(uint BarColor READ BarColor WRITE SetBarColor)
    Q_PROPERTY(uint LineColor READ LineColor WRITE SetLineColor)
    Q_PROPERTY(PaintTypes::PAINTTYPE BarStyle READ BarStyle WRITE SetBarStyle)
    Q_PROPERTY(int BlockSpace READ BlockSpace WRITE SetBlockSpace)
    Q_PROPERTY(int WhiteLevel READ WhiteLevel WRITE SetWhiteLevel)
    Q_PROPERTY(int PrsLevel READ PrsLevel WRITE SetPrsLevel)
    Q_PROPERTY(TProgressBarOrientation Orientation READ Orientation WRITE SetOrientation)
    Q_PROPERTY(bool TextSwitch READ TextSwitch WRITE SetTextSwitch)
    Q_PROPERTY(bool Flat READ Flat WRITE SetFlat)
    Q_PROPERTY(QFont Font READ Font WRITE SetFont)
    Q_PROPERTY(bool Shadow READ Shadow WRITE SetShadow)
    Q_PROPERTY(bool LineParVisible READ LineParVisible WRITE SetLineParVisible)
    Q_PROPERTY(int LinePar READ LinePar WRITE SetLinePar)
    Q_PROPERTY(uint LineParColor READ LineParColor WRITE SetLineParColor)
    Q_PROPERTY(int ParValue READ ParValue)

public:
    explicit TColorProgressBar(QWidget *parent = nullptr);

    quint64 Min() const { return m_min; }
    quint64 Max() const { return m_max; }
    quint64 Position() const { return m_position; }
    int Step() const { return m_step; }
    bool Smooth() const { return m_smooth; }
    int BlockCount() const { return m_blockCount; }
    TColor BoxColor() const { return m_boxColor; }
    TColor BarColor() const { return m_barColor; }
    TColor LineColor() const { return m_lineColor; }
    PAINTTYPE BarStyle() const { return m_barStyle; }
    int BlockSpace() const { return m_blockSpace; }
    int WhiteLevel() const { return m_whiteLevel; }
    int PrsLevel() const { return m_prsLevel; }
    TProgressBarOrientation Orientation() const { return m_orientation; }
    bool TextSwitch() const { return m_textSwitch; }
    bool Flat() const { return m_flat; }
    QFont Font() const { return font(); }
    bool Shadow() const { return m_shadow; }
    bool LineParVisible() const { return m_lineParVisible; }
    int LinePar() const { return m_linePar; }
    TColor LineParColor() const { return m_lineParColor; }
    int ParValue() const { return m_parValue; }

    // A value above Max becomes Max.
    void SetMin(quint64 v);
    // A value below Min becomes Min; 0 becomes 1.
    void SetMax(quint64 v);
    // Clamped to Min … Max; repaints at once only when the whole percentage changes.
    void SetPosition(quint64 v);
    // A value above Max becomes Max.
    void SetStep(int v);
    void SetSmooth(bool v);
    // 0, negative or wider than the control: 1.
    void SetBlockCount(int v);
    void SetBoxColor(TColor c);
    void SetBarColor(TColor c);
    void SetLineColor(TColor c);
    void SetBarStyle(PAINTTYPE v);
    // Taken only when below half a block; otherwise the gap stays.
    void SetBlockSpace(int v);
    // Clamped to 10 … 255.
    void SetWhiteLevel(int v);
    void SetPrsLevel(int v);
    void SetOrientation(TProgressBarOrientation v);
    void SetTextSwitch(bool v);
    void SetFlat(bool v);
    void SetFont(const QFont &f);
    void SetShadow(bool v);
    void SetLineParVisible(bool v);
    // Percent of the length; above 100 becomes 100.
    void SetLinePar(int v);
    void SetLineParColor(TColor c);

    void StepIt();
    void StepBy(qint64 n);
    // floor((Position − Min) × 100 ÷ (Max − Min)); 0 when Max = Min.
    int GetPercentDone() const;

    // Each RGB component: back + (front − back) × alpha / 256.
    static TColor GetAlphaColor(TColor front, TColor back, int alpha);
    // A colour with the top bit set names a system colour: its RGB value.
    static TColor ChkSysColorToColor(TColor c);

    // Paints the whole picture (the widget shows it at its next paint event).
    void Paint();
    void BarDraw();
    // The painters, on the off-screen picture; coordinates as the framework
    // canvas takes them (right and bottom edges exclusive).
    void DrawHorizontal(int x1, int x2);
    void DrawVertical(int y1, int y2);
    void SolidBarDrawH(int l, int t, int r, int b);
    void SolidBarDrawV(int l, int t, int r, int b);
    void Win7BarDrawH(int x1, int x2);
    void Win7BarDrawV(int y1, int y2);

    // The last painted picture, and how often the widget was painted.
    const QImage &Picture() const { return m_picture; }
    QImage &Picture() { return m_picture; }
    int PaintCount() const { return m_paintCount; }

    // The derived colours used by the painters (updated by BarDraw).
    TColor Gloss1() const { return m_gloss1; }
    TColor Gloss2() const { return m_gloss2; }
    TColor DarkBox() const { return m_darkBox; }
    TColor TopLine() const { return m_topLine; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void UpdateColors();
    void PrepareDraw();
    void DrawShapeH(int x1, int x2);
    void DrawShapeV(int y1, int y2);
    quint64 ScaledPosition(quint64 length) const;
    void Changed();

    quint64 m_min = 0;
    quint64 m_max = 100;
    quint64 m_position = 0;
    int m_step = 10;
    bool m_smooth = false;
    int m_blockCount = 10;
    TColor m_boxColor = 0;
    TColor m_barColor = 0;
    TColor m_lineColor = 0;
    PAINTTYPE m_barStyle = btSolid;
    int m_blockSpace = 1;
    int m_whiteLevel = 60;
    int m_prsLevel = 20;
    TProgressBarOrientation m_orientation = pbHorizontal;
    bool m_textSwitch = false;
    bool m_flat = false;
    bool m_shadow = false;
    bool m_lineParVisible = false;
    int m_linePar = 50;
    TColor m_lineParColor = 0x0000FF;
    int m_parValue = 0;

    // Derived colours.
    bool m_colorsDirty = true;
    TColor m_box = 0, m_bar = 0, m_line = 0, m_marker = 0;
    TColor m_gloss1 = 0, m_gloss2 = 0, m_darkBox = 0, m_topLine = 0;
    // The painters' base colour (bar components less 64).
    TColor m_base = 0;

    QImage m_picture;
    int m_paintCount = 0;
};
