// A text file the studio rewrites whenever what it shows changes, when
// SOLVANE_STUDIO_PROBE names one: where each panel item is on the screen,
// the light, the marker's ghost lines, the canvas's placement and the
// render's state. The studio's tests read it to find what to click and to
// wait for conditions; nothing in the studio reads it. State: the ProbeFile's
// places of the frame being drawn and the text last written.
#pragma once

#include "studio/WindowWatcher.h"

#include <map>
#include <string>
#include <vector>

namespace studio {

struct ProbeItem {
  int32_t Item = 0, Flags = 0;
  float X = -1, Y = -1, Width = 0, Height = 0; // window coordinates
  std::string Value, Label;
};

struct ProbeState {
  uint64_t Version = 0;
  bool Rendering = false, Picking = false, PanelOpen = false, Live = false, Idle = false;
  int64_t Renders = 0;
  double LightX = 0, LightY = 0;
  int32_t Falloff = 0;
  std::vector<hostkit::GhostSegment> Ghosts;
  float CanvasX = 0, CanvasY = 0, Zoom = 1; // window position of the image's corner
  float SplitX = -1;                        // the before/after line, -1 without one
  int32_t Frames = 0, CurrentFrame = 0, LitFrames = 0;
  int32_t FreshFrames = 0;                 // lit with the current settings
  int32_t ImageWidth = 0, ImageHeight = 0; // the frame shown
  std::string LiveMessage;                 // what the plug-in said during the last live render
  std::vector<std::string> Notes;
  int32_t StrokePoints = 0;
  int32_t WindowWidth = 0, WindowHeight = 0;
  std::string Modal, ModalText;
  std::vector<ProbeItem> Items;
  // The studio's own buttons and sliders by name ("control NAME x y w h").
  std::vector<std::pair<std::string, ProbeItem>> Controls;
  std::vector<std::string> Texts;
  // Further "key value" lines of the studio's features (undo, gradient, ...).
  std::vector<std::pair<std::string, std::string>> Extra;
};

// Lines "key value...", one item a line: "item N x y w h flags |value|label".
std::string FormatProbe(const ProbeState &state);
// Written under a temporary name and renamed, so a reader never sees half.
void WriteProbeFile(const std::string &path, const std::string &text);

// The watcher that keeps the probe file up to date, once a frame.
class ProbeFile : public WindowWatcher {
public:
  explicit ProbeFile(std::string path) : Path(std::move(path)) {}
  void ItemPlaced(int32_t item, ImVec2 min, ImVec2 max) override;
  void ControlPlaced(const char *name, ImVec2 min, ImVec2 max) override;
  void LitUploaded() override {}
  void FrameDrawn(const StudioWindow &window, const HostView &view) override;
  void FrameShown(double, bool) override {}

private:
  std::string Path;
  std::string Written;
  std::map<int32_t, ImVec4> ItemRects; // x, y, width, height
  std::map<std::string, ImVec4> ControlRects;
};

} // namespace studio
