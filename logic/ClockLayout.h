#pragma once

#include <QRect>

// Window size and control placement of the clock window for a number of
// world-clock cities (0, 1 or 2).
struct ClockLayout {
    static constexpr int BaseHeight = 105;
    static constexpr int PanelHeight = 16;

    int width = 135;
    QRect closeBtn;      // 15 × 15
    QRect newCheckBox1;  // time signal box, 15 × 17
    QRect newCheckBox2;  // alarm box, 15 × 17
    QRect switchButton2; // current-time button, 17 × 16
    QRect speedButton1;  // "▼", 14 × 13

    // Bytes to which texts on the bottom panel and the title strip are shortened.
    int stripCharLimit() const { return width / 8; }

    static int widthForCities(int cities);
    static ClockLayout forCities(int cities);
};
