#pragma once

#include <QComboBox>
#include <QStyle>

// Combo box that, while its list is open, reports the highlighted item at a
// fixed interval (SelNotify), with one last report after the list closed.
class TNewComboBox : public QComboBox {
    Q_OBJECT
public:
    enum TComboBoxStyle { csDropDown = 0, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };
    Q_ENUM(TComboBoxStyle)

private:
    Q_PROPERTY(int Index READ Index)
    Q_PROPERTY(int Interval READ Interval WRITE SetInterval)
    Q_PROPERTY(int TimeNo READ TimeNo WRITE SetTimeNo)
    Q_PROPERTY(bool OwnerDrawEdit READ OwnerDrawEdit WRITE SetOwnerDrawEdit)
    Q_PROPERTY(TComboBoxStyle Style READ Style WRITE SetStyle)
    Q_PROPERTY(int ItemHeight READ ItemHeight WRITE SetItemHeight)

public:
    explicit TNewComboBox(QWidget *owner = nullptr);

    // Index: the selection as last reported.
    int Index() const { return m_index; }
    int Interval() const { return m_interval; }
    int TimeNo() const { return m_timeNo; }
    bool OwnerDrawEdit() const { return m_ownerDrawEdit; }
    TComboBoxStyle Style() const { return m_styleKind; }
    int ItemHeight() const { return m_itemHeight; }

    void SetInterval(int value) { m_interval = value; }
    // Values of 0 and below are ignored. Kept for forms that set it: Qt
    // chooses the report timer's id itself.
    void SetTimeNo(int value);
    void SetOwnerDrawEdit(bool value);
    void SetStyle(TComboBoxStyle value);
    void SetItemHeight(int value);

    // Whether the selection reports run (from the drop-down until the first
    // tick after the list closed).
    bool Reporting() const { return m_timerId != 0; }
    bool OwnerDrawn() const { return m_styleKind == csOwnerDrawFixed || m_styleKind == csOwnerDrawVariable; }
    bool receiversForDraw() const;

    void showPopup() override;

signals:
    // The current selection (in Index) while the list is open.
    void SelNotify(QObject *sender);
    void dropDown();
    void entered();
    void exited();
    // Owner-drawn styles: paint item `index` into `rect`.
    void drawItem(QPainter *painter, int index, const QRect &rect, QStyle::State state);
    // csOwnerDrawVariable: the height of item `index` (preset to ItemHeight).
    void measureItem(int index, int &height);

protected:
    void DropDown();
    void MsSelNotify(QObject *sender);
    void CreateParams();
    void timerEvent(QTimerEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    bool selNotifyAssigned() const;
    int currentSelection() const;

    int m_index = 0;
    int m_interval = 1000;
    int m_timeNo = 1;
    bool m_ownerDrawEdit = false;
    TComboBoxStyle m_styleKind = csDropDown;
    int m_itemHeight = 16;
    int m_timerId = 0;
};
