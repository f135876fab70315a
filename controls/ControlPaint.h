#pragma once

#include "Canvas.h"

#include <QFont>

namespace ControlPaint {

// The font's height the framework way: minus its pixel size (-12 for a
// 12-pixel font). Captions are centred with it.
int fontHeight(const QFont &font);

// The vertical shading of bodies and backgrounds: starts darker than the base
// colour and grows lighter by a fixed step per painted row.
class ShadeRamp {
public:
    // Each component above `darken` starts `darken` lower; the step is
    // 150 / (height / 2), at least 1.
    ShadeRamp(TColor base, int darken, int height);

    TColor color() const;
    // Lightens every component that stays below 255 after the step.
    void advance();

private:
    double m_c[3];
    double m_step;
};

} // namespace ControlPaint
