#pragma once

#include <QComboBox>

// A pick list that says when its list is about to drop down, so the owner
// can select the row that matches its edit first.
class TDropDownComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

    void showPopup() override
    {
        emit DropDown();
        QComboBox::showPopup();
    }

signals:
    void DropDown();
};
