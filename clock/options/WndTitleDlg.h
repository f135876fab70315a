#pragma once

#include <QFont>
#include <QHash>
#include <QImage>
#include <QStaticText>
#include <QWidget>

#include <array>
#include <memory>

namespace Ui {
class TWndTitleDlg;
}
class QPainter;

// The title strip: a borderless one-line window in the active caption's
// colours that the clock lays over the foreground window's title bar. It has
// no taskbar entry, stays on top, never takes the focus and lets the mouse
// through to the window beneath. Its text is Panel1's caption.
class TWndTitleDlg : public QWidget {
    Q_OBJECT
public:
    // fontSize: "t_fontsize" in points. The strip shows at once.
    explicit TWndTitleDlg(int fontSize = 9);
    ~TWndTitleDlg() override;

    std::unique_ptr<Ui::TWndTitleDlg> ui;

    QString Caption() const;
    void SetCaption(const QString &text);
    // While the clock rests: the caption drawn as Panel1 draws it and only
    // its changed rows put straight to the window, past Qt's repaint round
    // (X11Desktop::flushPixels() sends them on).
    // Panel1 takes the text when EndDirect() is called or the window is
    // exposed. False, with nothing done, when the window cannot take them so.
    bool SetCaptionDirect(const QString &text);
    void EndDirect();
    int FontSize() const { return m_fontSize; }
    // Applied to Panel1 at once (a size chosen in the settings dialog).
    void SetFontSize(int points);
    void SetBold(bool bold);

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyColours();
    void applyFont();

    bool keepLayout(const QFont &font, int align, const QString &text);
    const QStaticText &keptDigits(const QString &last);
    bool drawKeptLayout(QPainter &p, const QRect &r, int align, const QString &text);
    enum class Sent { Sent, NotServed, Refused };
    Sent sendKeptDigits(unsigned long window, const QString &text);
    // A second whose caption differs from the one sent only in a pair of
    // digits already pictured, with nothing of the panel changed since the
    // last full look: only the columns that differ go out.
    bool sendQuickDigits(const QString &text);
    static int pairIndex(QChar tens, QChar ones);
    void materializeSent();
    void forgetSent();
    // The caption's start as laid out once, and its last two digits.
    QFont m_keptFont;
    QString m_keptStart;
    QStaticText m_start;
    QHash<QString, QStaticText> m_keptDigits;
    qreal m_startWidth = 0, m_lineHeight = 0;
    bool m_keptUsable = false;
    // The panel painted with the caption's start, and per pair of last
    // digits the picture of the strip of it they cover.
    struct KeptPanel {
        QString start;
        QFont font;
        QBrush background;
        QColor ink;
        QRect contents;
        QSize size;
        bool operator==(const KeptPanel &o) const
        {
            return start == o.start && font == o.font && background == o.background && ink == o.ink &&
                   contents == o.contents && size == o.size;
        }
    };
    KeptPanel m_keptPanel;
    QImage m_startPicture;
    QRect m_digitsRect;
    QPointF m_digitsPen;
    QImage m_digitsUnder;
    // Indexed by the pair's value, 0 to 99 (null: not pictured yet).
    std::array<QImage, 100> m_digitBlocks;
    // The panel as last sent past Qt (whole, or the start's picture with a
    // pair's over it), and the text Panel1 has yet to take.
    QImage m_sent, m_drawn;
    bool m_sentSplit = false;
    QImage m_sentBase, m_sentBlock;
    QPoint m_sentBlockAt;
    QString m_pending;
    bool m_hasPending = false;
    bool m_filtering = false;
    // The quick way's window and where the pairs' strip lies on it; set by a
    // full look, dropped by anything that may change the panel's picture.
    bool m_quickReady = false;
    unsigned long m_quickWindow = 0;
    QPoint m_quickAt;

    int m_fontSize = 9;
    bool m_bold = false;
};
