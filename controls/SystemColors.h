#pragma once

#include "Canvas.h"

// Colour values with the top bit set name a system colour (the low byte is the
// system colour index); the controls keep them as given and resolve them to
// RGB only when they paint, so a palette change shows at the next paint.
namespace SystemColors {

constexpr TColor clScrollBar = 0x80000000;
constexpr TColor clActiveCaption = 0x80000002;
constexpr TColor clInactiveCaption = 0x80000003;
constexpr TColor clWindow = 0x80000005;
constexpr TColor clWindowText = 0x80000008;
constexpr TColor clCaptionText = 0x80000009;
constexpr TColor clHighlight = 0x8000000D;
constexpr TColor clHighlightText = 0x8000000E;
constexpr TColor clBtnFace = 0x8000000F;
constexpr TColor clBtnShadow = 0x80000010;
constexpr TColor clGrayText = 0x80000011;
constexpr TColor clBtnText = 0x80000012;
constexpr TColor clBtnHighlight = 0x80000014;

constexpr bool isSystemColor(TColor c) { return (c & 0x80000000u) != 0; }

// RGB of a colour: plain colours unchanged (top byte dropped), system
// colours from the application palette.
TColor resolve(TColor c);

} // namespace SystemColors
