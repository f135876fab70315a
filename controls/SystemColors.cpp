#include "SystemColors.h"

#include <QGuiApplication>
#include <QPalette>

namespace SystemColors {

namespace {

struct Entry {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// System colour index → palette colour. Indices without a palette match use
// the nearest role; unknown indices answer black.
bool entryFor(unsigned index, Entry &e)
{
    using P = QPalette;
    switch (index) {
    case 0: e = {P::Active, P::Mid}; return true;                // scroll bar
    case 1: e = {P::Active, P::Dark}; return true;               // desktop
    case 2: e = {P::Active, P::Highlight}; return true;          // active caption
    case 3: e = {P::Inactive, P::Mid}; return true;              // inactive caption
    case 4: e = {P::Active, P::Window}; return true;             // menu
    case 5: e = {P::Active, P::Base}; return true;               // window
    case 6: e = {P::Active, P::Shadow}; return true;             // window frame
    case 7: e = {P::Active, P::WindowText}; return true;         // menu text
    case 8: e = {P::Active, P::Text}; return true;               // window text
    case 9: e = {P::Active, P::HighlightedText}; return true;    // caption text
    case 10: e = {P::Active, P::Window}; return true;            // active border
    case 11: e = {P::Inactive, P::Window}; return true;          // inactive border
    case 12: e = {P::Active, P::Dark}; return true;              // application workspace
    case 13: e = {P::Active, P::Highlight}; return true;         // highlight
    case 14: e = {P::Active, P::HighlightedText}; return true;   // highlight text
    case 15: e = {P::Active, P::Button}; return true;            // button face
    case 16: e = {P::Active, P::Dark}; return true;              // button shadow
    case 17: e = {P::Disabled, P::Text}; return true;            // grey text
    case 18: e = {P::Active, P::ButtonText}; return true;        // button text
    case 19: e = {P::Inactive, P::WindowText}; return true;      // inactive caption text
    case 20: e = {P::Active, P::Light}; return true;             // button highlight
    case 21: e = {P::Active, P::Shadow}; return true;            // 3-D dark shadow
    case 22: e = {P::Active, P::Midlight}; return true;          // 3-D light
    case 23: e = {P::Active, P::ToolTipText}; return true;       // info text
    case 24: e = {P::Active, P::ToolTipBase}; return true;       // info background
    case 26: e = {P::Active, P::Link}; return true;              // hot light
    case 27: e = {P::Active, P::Highlight}; return true;         // gradient active caption
    case 28: e = {P::Inactive, P::Mid}; return true;             // gradient inactive caption
    case 29: e = {P::Active, P::Highlight}; return true;         // menu highlight
    case 30: e = {P::Active, P::Window}; return true;            // menu bar
    default: return false;
    }
}

} // namespace

TColor resolve(TColor c)
{
    if (!isSystemColor(c))
        return c & 0xFFFFFF;
    Entry e;
    if (!entryFor(c & 0xFF, e))
        return 0;
    const QPalette pal = QGuiApplication::palette();
    return fromQRgb(pal.color(e.group, e.role).rgb());
}

} // namespace SystemColors
