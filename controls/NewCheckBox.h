/*
 * Declares an owner-drawn check box widget that offers its look, caption, state and colours as Qt
 * properties and reports mouse, focus and key activity through its own signals. Each property has
 * a getter that returns one private field and a setter declared out of line. The const paint
 * helpers all draw into a Canvas the caller passes in, and Picture returns the whole control as an
 * image. Two private flags, m_pressed and m_created, both start false, and only the first is
 * readable from outside, through Pressed().
 */
#pragma once

#include "Canvas.h"
#include "PaintType.h"
#include "SystemColors.h"

#include <QImage>
#include <QWidget>

// Owner-drawn check box: a rounded check box or a square on/off box with a
// caption. The state changes when the left button goes down; the click
// event follows the release.
class TNewCheckBox : public QWidget {
    Q_OBJECT
public:
    // The enumerators carry explicit values 0 and 1. Q_ENUM registers them with the meta-object
    // system, so the BoxStyle property can be read and written by name.
    enum TCheckBoxStyle { stCheckBox = 0, stOnOffBox = 1 };
    Q_ENUM(TCheckBoxStyle)
    enum TLEFTRIGHT { taLeftJustify = 0, taRightJustify = 1 };
    Q_ENUM(TLEFTRIGHT)

private:
    // Qt ignores the access section for Q_PROPERTY, so code can reach every property below by
    // name. For example, setProperty("Checked", true) calls SetChecked(true).
    Q_PROPERTY(int BoxWidth READ BoxWidth WRITE SetBoxWidth)
    Q_PROPERTY(int RoundSize READ RoundSize WRITE SetRoundSize)
    Q_PROPERTY(TColor ColorCheck READ ColorCheck WRITE SetColorCheck)
    Q_PROPERTY(TColor ColorBox READ ColorBox WRITE SetColorBox)
    Q_PROPERTY(TCheckBoxStyle BoxStyle READ BoxStyle WRITE SetBoxStyle)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(TLEFTRIGHT Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(TColor ColorGradetion READ ColorGradetion WRITE SetColorGradetion)
    Q_PROPERTY(TColor ChkFontColor READ ChkFontColor WRITE SetChkFontColor)
    Q_PROPERTY(PaintTypes::PAINTTYPE PaintType READ PaintType WRITE SetPaintType)
    Q_PROPERTY(int ShadowX READ ShadowX WRITE SetShadowX)
    Q_PROPERTY(int ShadowY READ ShadowY WRITE SetShadowY)
    Q_PROPERTY(TColor ShadowColor READ ShadowColor WRITE SetShadowColor)
    Q_PROPERTY(TColor ShadowCheckColor READ ShadowCheckColor WRITE SetShadowCheckColor)
    Q_PROPERTY(TColor EnabledLightColor READ EnabledLightColor WRITE SetEnabledLightColor)
    Q_PROPERTY(TColor EnabledDarkColor READ EnabledDarkColor WRITE SetEnabledDarkColor)
    Q_PROPERTY(bool ChkLine READ ChkLine WRITE SetChkLine)
    // Inherited ones the window sets: background and font colour, tag.
    Q_PROPERTY(TColor Color READ Color WRITE SetColor)
    Q_PROPERTY(TColor FontColor READ FontColor WRITE SetFontColor)
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)

public:
    explicit TNewCheckBox(QWidget *owner = nullptr);

    int BoxWidth() const { return m_boxWidth; }
    int RoundSize() const { return m_roundSize; }
    TColor ColorCheck() const { return m_colorCheck; }
    TColor ColorBox() const { return m_colorBox; }
    TCheckBoxStyle BoxStyle() const { return m_boxStyle; }
    QString Caption() const { return m_caption; }
    bool Checked() const { return m_checked; }
    // Returns the class's own m_enabled flag, not QWidget::isEnabled(), and SetEnabled stores into
    // that flag.
    bool Enabled() const { return m_enabled; }
    TLEFTRIGHT Alignment() const { return m_alignment; }
    TColor ColorGradetion() const { return m_colorGradetion; }
    TColor ChkFontColor() const { return m_chkFontColor; }
    PAINTTYPE PaintType() const { return m_paintType; }
    int ShadowX() const { return m_shadowX; }
    int ShadowY() const { return m_shadowY; }
    TColor ShadowColor() const { return m_shadowColor; }
    TColor ShadowCheckColor() const { return m_shadowCheckColor; }
    TColor EnabledLightColor() const { return m_enabledLightColor; }
    TColor EnabledDarkColor() const { return m_enabledDarkColor; }
    bool ChkLine() const { return m_chkLine; }
    TColor Color() const { return m_color; }
    TColor FontColor() const { return m_fontColor; }
    int Tag() const { return m_tag; }
    // Pressed has no property and no setter here; it only exposes m_pressed.
    bool Pressed() const { return m_pressed; }

    void SetBoxWidth(int value);
    void SetRoundSize(int value);
    void SetColorCheck(TColor value);
    void SetColorBox(TColor value);
    void SetBoxStyle(TCheckBoxStyle value);
    void SetCaption(const QString &value);
    void SetEnabled(bool value);
    void SetChecked(bool value);
    void SetAlignment(TLEFTRIGHT value);
    void SetColorGradetion(TColor value);
    void SetChkFontColor(TColor value);
    void SetPaintType(PAINTTYPE value);
    void SetShadowX(int value);
    void SetShadowY(int value);
    void SetShadowColor(TColor value);
    void SetShadowCheckColor(TColor value);
    void SetEnabledLightColor(TColor value);
    void SetEnabledDarkColor(TColor value);
    void SetChkLine(bool value);
    void SetColor(TColor value);
    void SetFontColor(TColor value);
    // Only stores the value. Unlike the other setters it is inline and requests no repaint.
    void SetTag(int value) { m_tag = value; }

    // The control's picture as Paint copies it to the screen.
    QImage Picture() const;

    // The drag flag shared by every check box of the program.
    static bool InsideFlag();

signals:
    void clicked();
    // The shift parameter carries the keyboard modifiers held at the event; x and y come as
    // separate integers rather than a QPoint.
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void mouseMove(Qt::KeyboardModifiers shift, int x, int y);
    void entered();
    void exited();
    void keyDown(int key, Qt::KeyboardModifiers shift);
    void keyPress(const QString &text);
    void keyUp(int key, Qt::KeyboardModifiers shift);

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;

    void CreateWnd();
    // The paint helpers are const, so drawing never changes the control's state; everything they
    // draw goes into the Canvas passed in.
    void CheckBoxPaint(Canvas &c) const;
    void OnOffBoxPaint(Canvas &c) const;
    void CaptionPaint(Canvas &c) const;
    // Takes two x bounds alongside the canvas.
    void DrawGradetion(Canvas &c, int x1, int x2) const;

private:
    // The box starts 14 wide with a round size of 10. Colours start either as SystemColors
    // constants or as plain TColor integers.
    int m_boxWidth = 14;
    int m_roundSize = 10;
    TColor m_colorCheck = 0;
    TColor m_colorBox = SystemColors::clWindow;
    TCheckBoxStyle m_boxStyle = stCheckBox;
    QString m_caption;
    bool m_checked = false;
    bool m_enabled = true;
    TLEFTRIGHT m_alignment = taRightJustify;
    TColor m_colorGradetion = SystemColors::clBtnFace;
    TColor m_chkFontColor = SystemColors::clWindowText;
    PAINTTYPE m_paintType = btSolid;
    int m_shadowX = 0;
    int m_shadowY = 0;
    TColor m_shadowColor = 0;
    TColor m_shadowCheckColor = 0;
    TColor m_enabledLightColor = 0xFFFFFF;
    TColor m_enabledDarkColor = 0x808080;
    bool m_chkLine = false;
    TColor m_color = SystemColors::clBtnFace;
    TColor m_fontColor = SystemColors::clWindowText;
    int m_tag = 0;

    // Not tied to any Q_PROPERTY, so setProperty cannot reach them.
    bool m_pressed = false;
    bool m_created = false;
};
