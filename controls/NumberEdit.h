#pragma once

#include <QLineEdit>

// One-line edit with a chosen text alignment and, optionally, digits-only
// typing. Both are part of the edit's creation style: changing them rebuilds
// the edit's behaviour and keeps its text.
class TNumberEdit : public QLineEdit {
    Q_OBJECT
public:
    enum ALIGNMENT { etLeftJustify = 0, etCenter = 1, etRightJustify = 2 };
    Q_ENUM(ALIGNMENT)
    // Docking to an edge of the parent.
    enum TAlign { alNone = 0, alTop, alBottom, alLeft, alRight, alClient };
    Q_ENUM(TAlign)

    // Creation style bits of the edit.
    static constexpr unsigned ES_LEFT = 0x0, ES_CENTER = 0x1, ES_RIGHT = 0x2, ES_NUMBER = 0x2000;

private:
    Q_PROPERTY(ALIGNMENT Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(bool NumberOnly READ NumberOnly WRITE SetNumberOnly)
    Q_PROPERTY(TAlign Align READ Align WRITE SetAlign)

public:
    explicit TNumberEdit(QWidget *owner = nullptr);

    ALIGNMENT Alignment() const { return m_alignment; }
    bool NumberOnly() const { return m_numberOnly; }
    TAlign Align() const { return m_align; }

    void SetAlignment(ALIGNMENT value);
    void SetNumberOnly(bool value);
    void SetAlign(TAlign value);

    // The style the edit is (re)built with: the alignment value, plus
    // ES_NUMBER for digits only.
    unsigned CreateParams() const;
    // The style in effect.
    unsigned WindowStyle() const { return m_style; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void RecreateWnd();
    void applyAlign();

    ALIGNMENT m_alignment = etRightJustify;
    bool m_numberOnly = false;
    TAlign m_align = alNone;
    unsigned m_style = 0;
    QObject *m_watchedParent = nullptr;
};
