// The rule of one frame's input (see the header). The interface reads keys
// and modifiers as states once a frame: a key that went down and up within
// one frame would never be seen down, and Ctrl let go before the O of
// Ctrl+O would leave a plain O.
#include "studio/InputFrames.h"

namespace studio {

bool InputFrame::Takes(const SDL_Event &event) {
  if (event.type == SDL_KEYDOWN) KeyWentDown = true;
  return event.type != SDL_KEYUP || !KeyWentDown;
}

} // namespace studio
