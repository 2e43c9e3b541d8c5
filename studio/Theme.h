// The studio's look: colours, rounding and the font, at a scale (the
// display's and the user's together). No state of its own beyond ImGui's
// style and font atlas.
#pragma once

namespace studio {

// The style and the font for this scale; the font is rasterised at its
// scaled size, so that text stays sharp (never a scaled bitmap).
// density is the display's pixels per window point (above 1 on a display
// that scales windows itself): the font is made at that many more pixels.
void ApplyTheme(float scale, float density = 1);

} // namespace studio
