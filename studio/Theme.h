// The studio's look: colours, rounding and the font. No state of its own
// beyond ImGui's style.
#pragma once

namespace studio {

void ApplyTheme();

} // namespace studio
