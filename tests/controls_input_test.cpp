// The settings dialog's input controls: the number edit's digits-only typing
// and alignment, the track bar's box or line channel, and the combo box's
// selection reports while its list is open.
#include "controls/NewComboBox.h"
#include "controls/NewTrackBar.h"
#include "controls/NumberEdit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

// ------------------------------------------------------------- number edit

TEST(NumberEdit, DigitsOnlyRefusesOtherTypedCharacters)
{
    // Each case sets a preset text by program, then types characters at its end, and names the
    // text that should result.
    struct Case {
        const char *name;
        bool numberOnly;
        QString preset, typed, expected;
    };
    const Case cases[] = {
        {"letters dropped", true, "", "1a2b3", "123"},
        {"signs and spaces dropped", true, "", "-4 5.6", "456"},
        {"without NumberOnly anything goes", false, "", "1a2b", "1a2b"},
        {"program text stays, digits still typed", true, "ab", "7x8", "ab78"},
    };
    // A new edit for each case keeps NumberOnly and text from carrying over between cases.
    for (const Case &c : cases) {
        TNumberEdit edit;
        edit.SetNumberOnly(c.numberOnly);
        edit.setText(c.preset);
        EXPECT_EQ(edit.text(), c.preset) << c.name << ": text set by the program is not checked";
        // The cursor goes to the end of the preset so that typed characters are appended after it.
        edit.setCursorPosition(int(c.preset.size()));
        QTest::keyClicks(&edit, c.typed);
        EXPECT_EQ(edit.text(), c.expected) << c.name;
    }
}

TEST(NumberEdit, PastingNonDigitsIsRefusedToo)
{
    TNumberEdit edit;
    edit.SetNumberOnly(true);
    // The application clipboard is shared, so each paste below puts in the text it needs first.
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->setText("12");
    edit.paste();
    EXPECT_EQ(edit.text(), "12");
    // A paste is refused as a whole when any character is not an ASCII digit, so the full-width ４
    // and a leading space are refused as well as 3x, and the text stays 12.
    for (const char *refused : {"3x", "４", " 5"}) {
        clipboard->setText(QString::fromUtf8(refused));
        edit.paste();
        EXPECT_EQ(edit.text(), "12") << refused;
    }
}

TEST(NumberEdit, AlignmentIsPartOfTheStyleAndKeepsTheText)
{
    TNumberEdit edit;
    EXPECT_EQ(edit.Alignment(), TNumberEdit::etRightJustify);
    EXPECT_FALSE(edit.NumberOnly());
    // The defaults are right alignment without NumberOnly, so the style word holds only ES_RIGHT.
    EXPECT_EQ(edit.CreateParams(), TNumberEdit::ES_RIGHT);
    edit.setText("42");
    struct Case {
        TNumberEdit::ALIGNMENT alignment;
        bool numberOnly;
        unsigned style;
        Qt::Alignment horizontal;
    };
    // Following the table, the style word holds an alignment code (0 left, 1 centre, 2 right) plus
    // 0x2000 for NumberOnly, so right with NumberOnly gives 0x2002.
    const Case cases[] = {
        {TNumberEdit::etLeftJustify, false, 0x0, Qt::AlignLeft},
        {TNumberEdit::etCenter, false, 0x1, Qt::AlignHCenter},
        {TNumberEdit::etRightJustify, false, 0x2, Qt::AlignRight},
        {TNumberEdit::etLeftJustify, true, 0x2000, Qt::AlignLeft},
        {TNumberEdit::etRightJustify, true, 0x2002, Qt::AlignRight},
    };
    for (const Case &c : cases) {
        // Both values are set through the property system, which also checks that they are
        // registered as writable properties.
        ASSERT_TRUE(edit.setProperty("Alignment", QVariant::fromValue(c.alignment)));
        ASSERT_TRUE(edit.setProperty("NumberOnly", c.numberOnly));
        EXPECT_EQ(edit.WindowStyle(), c.style);
        EXPECT_EQ(edit.alignment() & Qt::AlignHorizontal_Mask, c.horizontal);
        // Changing the style must not drop the text: "42" has to survive each change.
        EXPECT_EQ(edit.text(), "42") << "rebuilt with the text kept";
    }
}

TEST(NumberEdit, DocksToItsParent)
{
    QWidget parent;
    parent.resize(200, 100);
    auto *edit = new TNumberEdit(&parent);
    edit->setGeometry(10, 10, 50, 21);
    // Bottom docking keeps the edit's own height of 21 and takes the parent's full width, so y
    // becomes 100 − 21 = 79.
    edit->SetAlign(TNumberEdit::alBottom);
    EXPECT_EQ(edit->geometry(), QRect(0, 79, 200, 21));
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    parent.resize(300, 150);
    // After the resize to 300 by 150, the bottom dock moves the edit to y 150 − 21 = 129 and
    // widens it to 300.
    EXPECT_EQ(edit->geometry(), QRect(0, 129, 300, 21)) << "follows the parent's size";
    edit->SetAlign(TNumberEdit::alClient);
    EXPECT_EQ(edit->geometry(), QRect(0, 0, 300, 150));
    edit->SetAlign(TNumberEdit::alNone);
    parent.resize(100, 50);
    // With docking off, the edit keeps the client-sized geometry from the step before, even though
    // the parent shrank.
    EXPECT_EQ(edit->geometry(), QRect(0, 0, 300, 150)) << "no docking: stays";
}

// --------------------------------------------------------------- track bar

namespace {

// The settings dialog's translucency slider.
void makeTranslucencyBar(TNewTrackBar &bar)
{
    bar.setGeometry(0, 0, 240, 33);
    // 30 to 255 with ticks every 15 gives (255 − 30) / 15 = 15 intervals, and the selection spans
    // the whole range.
    bar.setRange(30, 255);
    bar.setTickInterval(15);
    bar.SetSelStart(30);
    bar.SetSelEnd(255);
    bar.setValue(200);
}

int countColour(const QImage &img, QRgb c)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += (img.pixel(x, y) & 0xFFFFFF) == (c & 0xFFFFFF);
    return n;
}

} // namespace

TEST(NewTrackBar, LineStyleFlipsTheSelectionRangeBit)
{
    TNewTrackBar bar;
    EXPECT_EQ(bar.WindowStyle(), 0x60u) << "created with the selection range and fixed length";
    EXPECT_EQ(bar.BarStyle(), TNewTrackBar::styBox);
    struct Step {
        TNewTrackBar::TBarStyle style;
        bool box;
    };
    // Setting styLine flips the selection-range bit instead of clearing it: from box it turns off,
    // a second request turns it back on, and a third turns it off again, while styBox always turns
    // it on.
    const Step steps[] = {
        {TNewTrackBar::styLine, false},
        {TNewTrackBar::styLine, true}, // asked twice: the box comes back
        {TNewTrackBar::styLine, false},
        {TNewTrackBar::styBox, true},
        {TNewTrackBar::styBox, true},
    };
    for (const Step &s : steps) {
        ASSERT_TRUE(bar.setProperty("BarStyle", QVariant::fromValue(s.style)));
        EXPECT_EQ(bool(bar.WindowStyle() & TNewTrackBar::TBS_ENABLESELRANGE), s.box);
        // Fixed length has to stay set whatever the channel style.
        EXPECT_EQ(bar.WindowStyle() & TNewTrackBar::TBS_FIXEDLENGTH, TNewTrackBar::TBS_FIXEDLENGTH);
    }
}

TEST(NewTrackBar, LineChannelShowsNoSelectionBox)
{
    QWidget host;
    host.resize(260, 80);
    TNewTrackBar bar(&host);
    makeTranslucencyBar(bar);
    // A white control colour makes the background check at pixel (2, 2) below easy to read.
    bar.SetColor(0xFFFFFF);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    const QRgb highlight = bar.palette().color(QPalette::Highlight).rgb();

    const QImage box = bar.grab().toImage();
    const QRect selection = bar.SelectionRect();
    ASSERT_FALSE(selection.isEmpty());
    EXPECT_GT(selection.width(), 150) << "30–255 spans the channel";
    // The box channel fills the selection range with the palette's highlight colour, so more than
    // 200 such pixels are expected.
    EXPECT_GT(countColour(box, highlight), 200) << "the selection range shows in the box channel";

    bar.SetBarStyle(TNewTrackBar::styLine);
    const QImage line = bar.grab().toImage();
    EXPECT_TRUE(bar.SelectionRect().isEmpty());
    EXPECT_EQ(countColour(line, highlight), 0) << "a line channel shows no selection";
    // The line channel has to be under 8 pixels high.
    EXPECT_LT(bar.ChannelRect().height(), 8) << "and is thinner";
    EXPECT_EQ(line.pixel(2, 2) & 0xFFFFFF, 0xFFFFFFu) << "background in the control's colour";
}

TEST(NewTrackBar, MouseEventsReachTheHandlersAndMoveTheThumb)
{
    QWidget host;
    host.resize(260, 80);
    auto *bar = new TNewTrackBar(&host);
    makeTranslucencyBar(*bar);
    // A value of 255 puts the thumb at the right end, so any click on the channel lands to its
    // left.
    bar->setValue(255);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QSignalSpy downs(bar, &TNewTrackBar::mouseDown);
    QSignalSpy ups(bar, &TNewTrackBar::mouseUp);
    const QRect channel = bar->ChannelRect();
    // The click goes 4 pixels inside the channel's left end, at its vertical centre.
    const QPoint left(channel.left() + 4, channel.center().y());
    // The click is sent to the host's window, so the point is mapped from bar to host coordinates.
    QTest::mouseClick(host.windowHandle(), Qt::LeftButton, {}, bar->mapTo(&host, left));
    EXPECT_EQ(downs.size(), 1);
    EXPECT_EQ(ups.size(), 1);
    // A click beside the thumb lowers the value but need not reach the point clicked, so only a
    // decrease is checked.
    EXPECT_LT(bar->value(), 255) << "a click left of the thumb moves it down";
}

// --------------------------------------------------------------- combo box

namespace {

void fill(TNewComboBox &combo)
{
    for (const char *s : {"赤", "緑", "青", "黄", "白"})
        combo.addItem(QString::fromUtf8(s));
}

} // namespace

TEST(NewComboBox, ReportsTheHighlightedItemWhileOpenAndOnceAfterClosing)
{
    QWidget host;
    host.resize(200, 100);
    auto *combo = new TNewComboBox(&host);
    fill(*combo);
    combo->SetStyle(TNewComboBox::csDropDownList);
    // With an interval of 150 ms the reports come quickly enough for the waits below.
    combo->SetInterval(150);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    QElapsedTimer clock;
    QList<qint64> times;
    QList<int> indices;
    // Connecting SelNotify is what turns reporting on; the test without a handler shows that
    // nothing is reported then.
    QObject::connect(combo, &TNewComboBox::SelNotify, [&](QObject *sender) {
        EXPECT_EQ(sender, combo);
        times << clock.elapsed();
        indices << combo->Index();
    });
    clock.start();
    combo->showPopup();
    ASSERT_TRUE(combo->view()->isVisible());
    EXPECT_TRUE(combo->Reporting());
    // Moving the list's current item highlights row 3 without choosing it.
    combo->view()->setCurrentIndex(combo->model()->index(3, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return times.size() >= 3; }, 5000));
    // The reports come at the interval: the third one no earlier than 3 × 150 ms.
    EXPECT_GE(times[2], 3 * 150 - 5);
    EXPECT_EQ(indices[2], 3) << "the highlighted item, not yet chosen";
    // The highlighted row is reported, but the combo's own current index stays 0 until the user
    // chooses.
    EXPECT_EQ(combo->currentIndex(), 0);

    combo->hidePopup();
    const qsizetype open = times.size();
    // Closing the list sends one last report and then stops the timer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return times.size() > open; }, 5000)) << "one last report";
    EXPECT_FALSE(combo->Reporting()) << "and the timer stops";
    QTest::qWait(3 * 150);
    // During 450 ms, three intervals, exactly one report is added after closing: the last one.
    EXPECT_EQ(times.size(), open + 1);
}

TEST(NewComboBox, NoReportsWithoutAHandler)
{
    TNewComboBox combo;
    fill(combo);
    QSignalSpy drops(&combo, &TNewComboBox::dropDown);
    combo.showPopup();
    EXPECT_EQ(drops.size(), 1);
    // Without a SelNotify handler the reporting timer does not start, even though dropDown is
    // emitted when the list opens.
    EXPECT_FALSE(combo.Reporting());
    combo.hidePopup();
}

TEST(NewComboBox, PropertiesAndOwnerDrawnEditField)
{
    TNewComboBox combo;
    EXPECT_EQ(combo.Interval(), 1000);
    EXPECT_EQ(combo.TimeNo(), 1);
    EXPECT_EQ(combo.Index(), 0);
    // TimeNo has to be at least 1; 0 and −5 are ignored and the old value stays.
    for (int bad : {0, -5}) {
        combo.SetTimeNo(bad);
        EXPECT_EQ(combo.TimeNo(), 1) << bad;
    }
    combo.SetTimeNo(7);
    EXPECT_EQ(combo.TimeNo(), 7);
    // setProperty returns false because Index has no setter.
    EXPECT_FALSE(combo.setProperty("Index", 3)) << "read-only";

    struct Case {
        TNewComboBox::TComboBoxStyle style;
        bool ownerDrawEdit, editable;
    };
    // Following the table, csDropDown is always editable, csDropDownList never is, and the
    // owner-drawn styles are editable only with OwnerDrawEdit on.
    const Case cases[] = {
        {TNewComboBox::csDropDown, false, true},        {TNewComboBox::csDropDownList, false, false},
        {TNewComboBox::csDropDownList, true, false},    {TNewComboBox::csOwnerDrawFixed, false, false},
        {TNewComboBox::csOwnerDrawFixed, true, true},   {TNewComboBox::csOwnerDrawVariable, true, true},
        {TNewComboBox::csOwnerDrawVariable, false, false},
    };
    for (const Case &c : cases) {
        // OwnerDrawEdit is set before the style so that the style change sees the new flag.
        combo.SetOwnerDrawEdit(c.ownerDrawEdit);
        combo.SetStyle(c.style);
        EXPECT_EQ(combo.isEditable(), c.editable) << int(c.style) << " " << c.ownerDrawEdit;
    }
}

TEST(NewComboBox, OwnerDrawnItemsArePaintedByTheHandler)
{
    TNewComboBox combo;
    fill(combo);
    combo.SetStyle(TNewComboBox::csOwnerDrawVariable);
    // SetItemHeight gives the default row height; the measureItem handler may change it for single
    // rows.
    combo.SetItemHeight(20);
    QList<int> drawn;
    QObject::connect(&combo, &TNewComboBox::drawItem,
                     [&](QPainter *p, int index, const QRect &r, QStyle::State) {
                         drawn << index;
                         p->fillRect(r, Qt::red);
                     });
    // The height is passed by reference and left alone for every row but 1, so those rows keep the
    // height of 20.
    QObject::connect(&combo, &TNewComboBox::measureItem, [](int index, int &height) {
        if (index == 1)
            height = 33;
    });
    combo.showPopup();
    QAbstractItemView *list = combo.view();
    EXPECT_EQ(list->sizeHintForRow(0), 20);
    EXPECT_EQ(list->sizeHintForRow(1), 33);
    const QImage shot = list->viewport()->grab().toImage();
    EXPECT_FALSE(drawn.isEmpty());
    const QRect first = list->visualRect(combo.model()->index(0, 0));
    // The handler fills each row with red, so the centre of row 0 must be pure red 0xFF0000.
    EXPECT_EQ(shot.pixel(first.center()) & 0xFFFFFF, 0xFF0000u);
    combo.hidePopup();
}

TEST(NewComboBox, EnterAndExitFollowTheFocus)
{
    QWidget host;
    auto *combo = new TNewComboBox(&host);
    auto *other = new QLineEdit(&host);
    other->move(0, 40);
    combo->SetStyle(TNewComboBox::csOwnerDrawFixed);
    // Owner-drawn fixed with OwnerDrawEdit is editable, following the cases above, so the combo
    // can take focus through its edit field.
    combo->SetOwnerDrawEdit(true);
    host.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    QSignalSpy entered(combo, &TNewComboBox::entered);
    QSignalSpy exited(combo, &TNewComboBox::exited);
    // Focus goes to the other field first, so giving it to the combo is a real change of focus and
    // counts as one enter.
    other->setFocus();
    combo->setFocus();
    EXPECT_EQ(entered.size(), 1);
    other->setFocus();
    EXPECT_EQ(exited.size(), 1);
}
