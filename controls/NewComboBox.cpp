/*
 * Implements a combo box that starts a repeating timer when its list drops down, provided
 * something is connected to SelNotify. On each tick the timer stores the highlighted row in Index
 * and emits SelNotify. When a tick finds the list hidden, it stops the timer but still sends that
 * tick's report. A private delegate hands item painting and measuring to the drawItem and
 * measureItem signals in the owner-drawn styles. CreateParams maps the style to the editable
 * state.
 */
#include "NewComboBox.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimerEvent>
#include <algorithm>
#include <climits>

namespace {

// Items of the owner-drawn styles are painted by the owner's drawItem
// handler; without one they look like ordinary items.
class OwnerDrawDelegate : public QStyledItemDelegate {
public:
    explicit OwnerDrawDelegate(TNewComboBox *combo) : QStyledItemDelegate(combo), m_combo(combo) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Falls back to normal painting when the style is not owner-drawn or nothing listens to
        // drawItem, so rows are not left blank.
        if (!m_combo->OwnerDrawn() || !m_combo->receiversForDraw()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // save/restore keeps pen, brush and clip changes made by the drawItem handler from leaking
        // into the next row.
        painter->save();
        emit m_combo->drawItem(painter, index.row(), option.rect, option.state);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (!m_combo->OwnerDrawn())
            return size;
        // The height starts at ItemHeight, and in the variable style a measureItem receiver may
        // overwrite it through the reference.
        int height = m_combo->ItemHeight();
        if (m_combo->Style() == TNewComboBox::csOwnerDrawVariable)
            emit m_combo->measureItem(index.row(), height);
        // A reply of 0 or less still gives a one-pixel row. For example, a handler that sets -5
        // yields height 1.
        size.setHeight(std::max(height, 1));
        return size;
    }

private:
    TNewComboBox *m_combo;
};

} // namespace

TNewComboBox::TNewComboBox(QWidget *owner) : QComboBox(owner)
{
    // Default size of a new combo box.
    resize(145, 21);
    setItemDelegate(new OwnerDrawDelegate(this));
    CreateParams();
}

bool TNewComboBox::receiversForDraw() const { return isSignalConnected(QMetaMethod::fromSignal(&TNewComboBox::drawItem)); }

void TNewComboBox::SetTimeNo(int value)
{
    if (value > 0)
        m_timeNo = value;
}

void TNewComboBox::SetOwnerDrawEdit(bool value)
{
    m_ownerDrawEdit = value;
    CreateParams();
}

void TNewComboBox::SetStyle(TComboBoxStyle value)
{
    m_styleKind = value;
    CreateParams();
}

void TNewComboBox::SetItemHeight(int value)
{
    m_itemHeight = value;
    update();
}

void TNewComboBox::CreateParams()
{
    // An owner-drawn list normally has no edit field; OwnerDrawEdit gives it one.
    bool editable;
    switch (m_styleKind) {
    case csDropDown:
    case csSimple: editable = true; break;
    case csOwnerDrawFixed:
    case csOwnerDrawVariable: editable = m_ownerDrawEdit; break;
    default: editable = false; break;
    }
    // Switching only when the state differs keeps the current text. It is read before setEditable
    // and put back into the new edit field.
    if (editable != isEditable()) {
        const QString text = currentText();
        setEditable(editable);
        if (editable)
            setEditText(text);
    }
    update();
}

bool TNewComboBox::selNotifyAssigned() const { return isSignalConnected(QMetaMethod::fromSignal(&TNewComboBox::SelNotify)); }

int TNewComboBox::currentSelection() const
{
    // While the list is open the selection is the highlighted row.
    const QAbstractItemView *list = view();
    // The view exists even while closed; it is used only while visible and with a valid
    // highlighted index, otherwise the committed currentIndex is returned.
    if (list && list->isVisible() && list->currentIndex().isValid())
        return list->currentIndex().row();
    return currentIndex();
}

void TNewComboBox::showPopup()
{
    // Runs before the base class opens the list, so the timer is running and dropDown has fired by
    // the time the list shows.
    DropDown();
    QComboBox::showPopup();
}

void TNewComboBox::DropDown()
{
    // The zero-id check stops a second timer from starting when the list reopens before the first
    // tick after a close.
    if (selNotifyAssigned() && m_timerId == 0) {
        // Window timers run at least every 10 ms, as the platform's own do.
        const int interval = std::clamp(m_interval, 10, INT_MAX);
        m_timerId = startTimer(interval, Qt::PreciseTimer);
    }
    emit dropDown();
}

void TNewComboBox::timerEvent(QTimerEvent *e)
{
    // Timers this class did not start go on to QComboBox.
    if (e->timerId() == m_timerId) {
        MsSelNotify(this);
        return;
    }
    QComboBox::timerEvent(e);
}

void TNewComboBox::MsSelNotify(QObject *sender)
{
    const QAbstractItemView *list = view();
    // On the first tick after the list closes, the timer is killed and its id reset, so
    // Reporting() turns false and the next DropDown can start a new one. The report below still
    // runs once more.
    if (!list || !list->isVisible()) {
        if (m_timerId != 0)
            killTimer(m_timerId);
        m_timerId = 0;
    }
    if (selNotifyAssigned()) {
        // Index is updated before the signal, so receivers read the fresh row from Index().
        m_index = currentSelection();
        emit SelNotify(sender);
    }
}

void TNewComboBox::focusInEvent(QFocusEvent *e)
{
    QComboBox::focusInEvent(e);
    // Emitted after the base handling, so the widget already has focus when entered fires.
    emit entered();
}

void TNewComboBox::focusOutEvent(QFocusEvent *e)
{
    QComboBox::focusOutEvent(e);
    emit exited();
}
