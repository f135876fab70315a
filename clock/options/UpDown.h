#pragma once

#include <QLineEdit>
#include <QWidget>

class QToolButton;

// An up-down pair of arrows tied to an edit (its buddy): stepping writes the
// new position into the edit as text. The position follows what is typed
// into the edit while that is a number in range; otherwise it keeps its last
// value, so it is always within range.
class TUpDown : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Min READ Min WRITE SetMin)
    Q_PROPERTY(int Max READ Max WRITE SetMax)
    Q_PROPERTY(int Position READ Position WRITE SetPosition)
    Q_PROPERTY(int Increment READ Increment WRITE SetIncrement)
    Q_PROPERTY(bool Wrap READ Wrap WRITE SetWrap)
    Q_PROPERTY(bool Thousands READ Thousands WRITE SetThousands)
    Q_PROPERTY(bool ArrowKeys READ ArrowKeys WRITE SetArrowKeys)

public:
    explicit TUpDown(QWidget *parent = nullptr);

    int Min() const { return m_min; }
    int Max() const { return m_max; }
    int Position() const;
    int Increment() const { return m_increment; }
    bool Wrap() const { return m_wrap; }
    bool Thousands() const { return m_thousands; }
    bool ArrowKeys() const { return m_arrowKeys; }
    QLineEdit *Associate() const { return m_buddy; }

    void SetMin(int v);
    void SetMax(int v);
    // Clamped to the range; the buddy shows it.
    void SetPosition(int v);
    void SetIncrement(int v) { m_increment = v; }
    void SetWrap(bool v) { m_wrap = v; }
    void SetThousands(bool v);
    void SetArrowKeys(bool v) { m_arrowKeys = v; }
    // Ties the buddy and writes the position into it.
    void SetAssociate(QLineEdit *edit);

    // One step up (+1) or down (-1), as a click on an arrow does.
    void Step(int direction);

    // The text the buddy shows for a position.
    QString textOf(int position) const;

signals:
    // A step by the arrows or the arrow keys (not SetPosition).
    void Click(int direction);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void writeBuddy();

    int m_min = 0;
    int m_max = 100;
    mutable int m_position = 0;
    int m_increment = 1;
    bool m_wrap = false;
    bool m_thousands = true;
    bool m_arrowKeys = true;
    QLineEdit *m_buddy = nullptr; // cleared when the edit goes
    QToolButton *m_up = nullptr;
    QToolButton *m_down = nullptr;
};
