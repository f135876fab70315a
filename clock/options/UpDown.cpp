/*
 * Keeps an integer position within a min–max range and mirrors it as text in a tied line edit. The
 * arrow buttons, and Up/Down keys caught by an event filter on the edit, both go through Step.
 * Step reads the edit's text back through Position, adds the increment, wraps or clamps the sum,
 * and stores it with SetPosition, which rewrites the edit. SetMin, SetMax and SetThousands also
 * re-clamp or rewrite the edit.
 */
#include "UpDown.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

TUpDown::TUpDown(QWidget *parent) : QWidget(parent)
{
    m_up = new QToolButton(this);
    m_up->setArrowType(Qt::UpArrow);
    // Holding a button repeats its clicked signal, so Step runs again and again; NoFocus leaves
    // the keyboard focus in the edit.
    m_up->setAutoRepeat(true);
    m_up->setFocusPolicy(Qt::NoFocus);
    m_down = new QToolButton(this);
    m_down->setArrowType(Qt::DownArrow);
    m_down->setAutoRepeat(true);
    m_down->setFocusPolicy(Qt::NoFocus);
    connect(m_up, &QToolButton::clicked, this, [this] { Step(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { Step(-1); });
}

void TUpDown::resizeEvent(QResizeEvent *)
{
    // An odd height such as 21 gives the up arrow 10 pixels and the down arrow 11.
    const int half = height() / 2;
    m_up->setGeometry(0, 0, width(), half);
    m_down->setGeometry(0, half, width(), height() - half);
}

void TUpDown::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Disabling the arrows disables the buddy edit with them.
    if (event->type() == QEvent::EnabledChange && m_buddy)
        m_buddy->setEnabled(isEnabled());
}

void TUpDown::SetMin(int v)
{
    m_min = v;
    // Raising the minimum past the maximum drags the maximum along: min 150 over max 100 makes
    // both 150, and the position is re-clamped to 150.
    if (m_max < m_min)
        m_max = m_min;
    SetPosition(m_position);
}

void TUpDown::SetMax(int v)
{
    m_max = v;
    if (m_min > m_max)
        m_min = m_max;
    SetPosition(m_position);
}

void TUpDown::SetThousands(bool v)
{
    m_thousands = v;
    writeBuddy();
}

QString TUpDown::textOf(int position) const
{
    // The value is widened before std::abs, so the lowest int does not overflow when negated.
    QString digits = QString::number(std::abs(qint64(position)));
    if (m_thousands) {
        // Commas are inserted every three digits from the right, so 1234567 becomes 1,234,567;
        // three digits or fewer get none.
        for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
            digits.insert(i, QLatin1Char(','));
    }
    return position < 0 ? QLatin1Char('-') + digits : digits;
}

int TUpDown::Position() const
{
    if (m_buddy) {
        QString text = m_buddy->text().trimmed();
        if (m_thousands)
            text.remove(QLatin1Char(','));
        bool ok = false;
        const int v = text.toInt(&ok);
        // Text that does not parse, or lies outside the range, is ignored and the last good
        // position stays; m_position is mutable so this const getter can update it.
        if (ok && v >= m_min && v <= m_max)
            m_position = v;
    }
    return m_position;
}

void TUpDown::SetPosition(int v)
{
    m_position = std::clamp(v, m_min, m_max);
    writeBuddy();
}

void TUpDown::SetAssociate(QLineEdit *edit)
{
    if (m_buddy) {
        m_buddy->removeEventFilter(this);
        disconnect(m_buddy, nullptr, this, nullptr);
    }
    m_buddy = edit;
    if (m_buddy) {
        m_buddy->installEventFilter(this);
        connect(m_buddy, &QObject::destroyed, this, [this] { m_buddy = nullptr; });
        writeBuddy();
    }
}

void TUpDown::writeBuddy()
{
    // setText is called only when the text differs, which spares the edit a rewrite it does not
    // need.
    if (m_buddy && m_buddy->text() != textOf(m_position))
        m_buddy->setText(textOf(m_position));
}

void TUpDown::Step(int direction)
{
    if (!isEnabled())
        return;
    // The sum is computed in 64 bits so a large increment cannot overflow int. With a range of
    // 0–59 and wrap on, 59+1 goes to 0; with wrap off it stays at 59.
    qint64 next = qint64(Position()) + qint64(direction) * m_increment;
    if (next > m_max)
        next = m_wrap ? m_min : m_max;
    else if (next < m_min)
        next = m_wrap ? m_max : m_min;
    SetPosition(int(next));
    // Click is emitted even when a clamped edge leaves the position unchanged.
    emit Click(direction);
}

bool TUpDown::eventFilter(QObject *watched, QEvent *event)
{
    if (m_buddy && watched == static_cast<QObject *>(m_buddy) && m_arrowKeys && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            Step(key->key() == Qt::Key_Up ? 1 : -1);
            // The key is consumed so the edit does not also handle it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
