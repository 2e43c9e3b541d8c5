// Which key events one interface frame takes: once a key went down in a
// frame, no key comes up in it; that release opens the next frame. So a
// tap or a chord quicker than a frame still reaches the interface whole.
// State: the InputFrame of the batch.
#pragma once

#include <SDL.h>

namespace studio {

// The events of one frame's batch, as they are taken.
class InputFrame {
public:
  // Whether the event joins this frame; false: it opens the next one.
  bool Takes(const SDL_Event &event);

private:
  bool KeyWentDown = false; // a key went down in this frame
};

} // namespace studio
