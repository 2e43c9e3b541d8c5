// What watches the window from outside it: the probe file the tests read and
// the benchmark's clocks. The window tells a watcher where it drew each item
// and control, when newly lit pixels reached the texture, and when a frame
// is drawn; the loop tells it when the frame reached the screen. The window
// keeps none of a watcher's state.
#pragma once

#include "studio/StudioView.h"

#include <imgui.h>

namespace studio {

class StudioWindow;

class WindowWatcher {
public:
  virtual ~WindowWatcher() = default;
  // A panel item's place in window coordinates; an open popup's entries are
  // items -(100 × item + index).
  virtual void ItemPlaced(int32_t item, ImVec2 min, ImVec2 max) = 0;
  // One of the studio's own buttons and sliders, by name.
  virtual void ControlPlaced(const char *name, ImVec2 min, ImVec2 max) = 0;
  // The shown frame's lit pixels went into the texture this frame.
  virtual void LitUploaded() = 0;
  // The frame is drawn (not yet shown) from this view.
  virtual void FrameDrawn(const StudioWindow &window, const HostView &view) = 0;
  // The frame is on the screen; workMs from its events to its swap.
  virtual void FrameShown(double workMs, bool rendering) = 0;
};

} // namespace studio
