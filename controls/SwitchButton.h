#pragma once

#include "Canvas.h"
#include "SystemColors.h"

#include <QImage>
#include <QWidget>

// Owner-drawn push or toggle button with an elliptic or rounded body shaded
// from dark at the bottom to light at the top. Buttons of one parent with the
// same GroupIndex act as radio buttons; the mouse is taken only inside the
// button's shape (a mask of a quarter of the button's size).
class TSwitchButton : public QWidget {
    Q_OBJECT
public:
    enum BTNSTYLE { btEllipse = 0, btRound = 1, btGraphic = 2 };
    Q_ENUM(BTNSTYLE)
    enum ALIGN { psTop = 0, psCenter = 1, psBottom = 2 };
    Q_ENUM(ALIGN)

private:
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(bool Cancel READ Cancel WRITE SetCancel)
    Q_PROPERTY(bool Default READ Default WRITE SetDefault)
    Q_PROPERTY(bool Down READ Down WRITE SetDown)
    Q_PROPERTY(bool AllowAllUp READ AllowAllUp WRITE SetAllowAllUp)
    Q_PROPERTY(int GroupIndex READ GroupIndex WRITE SetGroupIndex)
    Q_PROPERTY(BTNSTYLE ButtonStyle READ ButtonStyle WRITE SetButtonStyle)
    Q_PROPERTY(TColor ColorButton READ ColorButton WRITE SetBtnColor)
    Q_PROPERTY(TColor ColorDown READ ColorDown WRITE SetDownColor)
    Q_PROPERTY(TColor ColorDownText READ ColorDownText WRITE SetDownTextColor)
    Q_PROPERTY(TColor LightColor READ LightColor WRITE SetLightColor)
    Q_PROPERTY(ALIGN CaptionAlign READ CaptionAlign WRITE SetCaptionAlign)
    Q_PROPERTY(int CaptionLeft READ CaptionLeft WRITE SetCaptionLeft)
    Q_PROPERTY(int CaptionTop READ CaptionTop WRITE SetCaptionTop)
    Q_PROPERTY(QString Caption READ Caption WRITE SetText)
    Q_PROPERTY(bool DownFrg READ DownFrg WRITE SetDownFrg)
    Q_PROPERTY(int RoundSize READ RoundSize WRITE SetRoundSize)
    Q_PROPERTY(int ShadowX READ ShadowX WRITE SetShadowX)
    Q_PROPERTY(int ShadowY READ ShadowY WRITE SetShadowY)
    Q_PROPERTY(TColor ShadowColor READ ShadowColor WRITE SetShadowColor)
    Q_PROPERTY(TColor ShadowDownColor READ ShadowDownColor WRITE SetShadowDownColor)
    Q_PROPERTY(TColor ColorUp READ ColorUp WRITE SetColorUp)
    Q_PROPERTY(bool HafuDraw READ HafuDraw WRITE SetHafuDraw)
    // Inherited ones the window sets: background and font colour, tag.
    Q_PROPERTY(TColor Color READ Color WRITE SetColor)
    Q_PROPERTY(TColor FontColor READ FontColor WRITE SetFontColor)
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)

public:
    explicit TSwitchButton(QWidget *owner = nullptr);

    bool Enabled() const { return m_enabled; }
    bool Cancel() const { return m_cancel; }
    bool Default() const { return m_default; }
    bool Down() const { return m_down; }
    bool AllowAllUp() const { return m_allowAllUp; }
    int GroupIndex() const { return m_groupIndex; }
    BTNSTYLE ButtonStyle() const { return m_buttonStyle; }
    TColor ColorButton() const { return m_colorButton; }
    TColor ColorDown() const { return m_colorDown; }
    TColor ColorDownText() const { return m_colorDownText; }
    TColor LightColor() const { return m_lightColor; }
    ALIGN CaptionAlign() const { return m_captionAlign; }
    int CaptionLeft() const { return m_captionLeft; }
    int CaptionTop() const { return m_captionTop; }
    QString Caption() const { return m_caption; }
    bool DownFrg() const { return m_downFrg; }
    int RoundSize() const { return m_roundSize; }
    int ShadowX() const { return m_shadowX; }
    int ShadowY() const { return m_shadowY; }
    TColor ShadowColor() const { return m_shadowColor; }
    TColor ShadowDownColor() const { return m_shadowDownColor; }
    TColor ColorUp() const { return m_colorUp; }
    bool HafuDraw() const { return m_hafuDraw; }
    TColor Color() const { return m_color; }
    TColor FontColor() const { return m_fontColor; }
    int Tag() const { return m_tag; }
    bool Pressed() const { return m_pressed; }

    void SetEnabled(bool value);
    void SetCancel(bool value) { m_cancel = value; }
    void SetDefault(bool value) { m_default = value; }
    void SetDown(bool value);
    void SetAllowAllUp(bool value);
    void SetGroupIndex(int value);
    void SetButtonStyle(BTNSTYLE value);
    void SetBtnColor(TColor value);
    void SetDownColor(TColor value);
    void SetDownTextColor(TColor value);
    void SetLightColor(TColor value);
    void SetCaptionAlign(ALIGN value);
    void SetCaptionLeft(int value);
    void SetCaptionTop(int value);
    void SetText(const QString &value);
    void SetDownFrg(bool value);
    void SetRoundSize(int value);
    void SetShadowX(int value);
    void SetShadowY(int value);
    void SetShadowColor(TColor value);
    void SetShadowDownColor(TColor value);
    void SetColorUp(TColor value);
    void SetHafuDraw(bool value);
    void SetColor(TColor value);
    void SetFontColor(TColor value);
    void SetTag(int value) { m_tag = value; }

    // After the properties were set in one go (a form being built): the next
    // SetDown only stores its value, and the hit mask is rebuilt.
    void Loaded();
    // The left-button release without its events.
    void UpPrg();
    // Number of switch buttons on the parent.
    int ParentBtnCount() const;

    // The control's picture as Paint copies it to the screen.
    QImage Picture();
    // Black with the button's shape in white, a quarter of the control's size.
    const QImage &HitMask();

    // Highlight for a colour: brighter by 200 for lime, yellow and aqua, by 130
    // for others; white for nearly black colours.
    static TColor GetLightColor(TColor color);
    // The drag flag shared by every switch button of the program.
    static bool InsideFlag();

signals:
    void clicked();
    void doubleClicked();
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void mouseMove(Qt::KeyboardModifiers shift, int x, int y);

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;

    void BtnPaint(Canvas &c);
    void CaptionPaint(Canvas &c, int d);
    int TextPosition() const;
    void EllipseButtonUp(Canvas &c, TColor body);
    void RoundButtonUp(Canvas &c, TColor body);
    void EllipseDraw(Canvas &c, TColor body);
    void RoundDraw(Canvas &c, TColor body);
    void RectDraw(Canvas &c, TColor body);
    void CheckControls();
    void ChkGrpDown(TSwitchButton *other);

private:
    enum class MaskPixel { Black, White, Outside };
    MaskPixel maskAt(QPoint p);
    void rebuildMask();
    TColor bodyColor() const;
    // Fills the marked shape row by row from `bottom` up with the shading.
    void shadeMarked(Canvas &c, const QImage &marker, int x1, int x2, int top, int bottom, TColor body);

    bool m_enabled = true;
    bool m_cancel = false;
    bool m_default = false;
    bool m_down = false;
    bool m_allowAllUp = false;
    int m_groupIndex = 0;
    BTNSTYLE m_buttonStyle = btRound;
    TColor m_colorButton = SystemColors::clBtnFace;
    TColor m_colorDown = SystemColors::clBtnFace;
    TColor m_colorDownText = SystemColors::clWindowText;
    TColor m_lightColor = 0x808080;
    ALIGN m_captionAlign = psCenter;
    int m_captionLeft = 0;
    int m_captionTop = 0;
    QString m_caption;
    bool m_downFrg = true;
    int m_roundSize = 0;
    int m_shadowX = 0;
    int m_shadowY = 0;
    TColor m_shadowColor = 0;
    TColor m_shadowDownColor = 0;
    TColor m_colorUp = SystemColors::clBtnFace;
    bool m_hafuDraw = false;
    TColor m_color = SystemColors::clBtnFace;
    TColor m_fontColor = SystemColors::clWindowText;
    int m_tag = 0;

    bool m_pressed = false;
    bool m_lastDown = false;
    bool m_loading = true;
    Qt::MouseButtons m_taken; // buttons whose press landed on the shape
    TColor m_lastTextColor = SystemColors::clWindowText;
    QImage m_mask;
    QSize m_maskFor{-1, -1};
};
