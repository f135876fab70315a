/*
 * A font-height helper and ShadeRamp, a colour ramp that starts below a base colour and lightens
 * by a fixed step on each painted row.
 */
#include "ControlPaint.h"

#include <QFontInfo>

namespace ControlPaint {

int fontHeight(const QFont &font) { return -QFontInfo(font).pixelSize(); }

ShadeRamp::ShadeRamp(TColor base, int darken, int height)
{
    for (int i = 0; i < 3; ++i) {
        const int v = int((base >> (8 * i)) & 0xFF);
        m_c[i] = v > darken ? v - darken : v;
    }
    // A height of zero or less falls back to a step of 150.
    m_step = height > 0 ? 150.0 / (height * 0.5) : 150.0;
    if (m_step < 1)
        m_step = 1;
}

TColor ShadeRamp::color() const
{
    return TColor(int(m_c[0])) | (TColor(int(m_c[1])) << 8) | (TColor(int(m_c[2])) << 16);
}

void ShadeRamp::advance()
{
    for (double &c : m_c)
        if (c + m_step < 255)
            c += m_step;
}

} // namespace ControlPaint
