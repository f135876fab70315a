/*
 * Picks the window width for the number of cities, then places each right-hand control leftwards
 * from the close button, so all of them follow the width.
 */
#include "ClockLayout.h"

int ClockLayout::widthForCities(int cities)
{
    switch (cities) {
    case 0: return 135;
    case 1: return 157;
    default: return 165;
    }
}

ClockLayout ClockLayout::forCities(int cities)
{
    ClockLayout l;
    l.width = widthForCities(cities);
    l.closeBtn = QRect(l.width - 19, 1, 15, 15);
    l.newCheckBox2 = QRect(l.closeBtn.left(), 85, 15, 17);
    l.newCheckBox1 = QRect(l.newCheckBox2.left() - 16, 85, 15, 17);
    // With no cities: width 135 puts the close button at x 116, box 1 at 100, and this button at
    // 100 − 17 − 1 = 82.
    l.switchButton2 = QRect(l.newCheckBox1.left() - 17 - (cities == 0 ? 1 : 5), 86, 17, 16);
    l.speedButton1 = QRect(1, 88, 14, 13);
    return l;
}
