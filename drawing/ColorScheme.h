#pragma once

#include "Canvas.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

// The colours taken from a scheme picture (0x00BBGGRR).
struct SchemeColors {
    TColor window = 0xC0C0C0;
    TColor accent = 0xFFFF00;
    TColor text = 0x808080;
    TColor panel = 0;
    TColor button = 0;
    TColor mark = 0x808080;
};

// Colours of the current-time button derived from the picture.
struct SwitchButtonColors {
    TColor light = 0;
    TColor down = 0;
    TColor button = 0;
    TColor up = 0;
    TColor color = 0;
    bool halfDraw = false;
    bool fromPicture = false;
};

struct AppliedScheme {
    SchemeColors colors;
    TColor formColor = 0x808080; // the window's own colour
    SwitchButtonColors switchButton;
    bool fromPicture = false;
};

namespace ColorScheme {

// The scheme names of the menu "時計の色", index 0..6.
QString schemeName(int n);
QString picturePath(const QString &sharedDataDir, int n);

// Draws scheme n into the face bitmap (stretching its picture over the window
// rectangle) and samples the colours; without a picture (or on a screen that
// is not high colour) fills the bitmap with the fallback colour.
AppliedScheme apply(int n, const QString &sharedDataDir, QImage &face, QSize windowSize, QPoint newCheckBox1,
                    QRect switchButton2, bool highColor, TColor windowFallback);

} // namespace ColorScheme
