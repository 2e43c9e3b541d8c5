// The studio's whole run on the interface thread: SDL, the OpenGL window,
// Dear ImGui and the event-driven loop around a StudioWindow. main calls it;
// the benchmark calls it with a hook that makes changes and measures.
#pragma once

#include "studio/StudioWindow.h"

#include <functional>

namespace studio {

// Called once a frame, after the frame is drawn and before it is shown;
// false ends the run.
using FrameHook = std::function<bool(StudioWindow &window, HostThread &host)>;

// The exit status: 0 done, 1 the snapshot could not be written, 2 no display
// or no plug-in. Without a watcher of the caller's, the probe file watches
// when SOLVANE_STUDIO_PROBE names one.
int RunStudio(const StudioOptions &options, const FrameHook &hook = nullptr,
              WindowWatcher *watcher = nullptr);

} // namespace studio
