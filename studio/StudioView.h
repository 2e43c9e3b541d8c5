// What the interface thread knows of the host: copies of the panel's items,
// the plug-in's panel drawing, the marker's ghost lines, the frames and the
// render's progress, published by the host thread as one immutable record.
// The interface never reads the host session or the toolbox itself.
#pragma once

#include "hostkit/HostSession.h"
#include "hostkit/png/PngImage.h"
#include "platform/toolbox/ToolboxUser.h"
#include "settings/PanelItems.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace studio {

using Image = hostkit::RgbaImage;
using ImagePointer = std::shared_ptr<const Image>;

// The item flag of the plug-in's panel that the studio reads (the item
// numbers are settings/PanelItems.h's).
constexpr int32_t DisabledFlag = 0x20000;

struct PopupEntryView {
  std::string Text; // UTF-8
  int32_t Value = 0;
  bool Separator = false;
};

// One panel item as the toolbox holds it; texts in UTF-8.
struct ItemView {
  int32_t Item = 0, Kind = 0;
  int32_t X = 0, Y = 0, Width = 0, Height = 0;
  int32_t Style = 0, ButtonFlags = 0, Flags = 0;
  std::string Label, Title, Text, Help, Format, Unit;
  std::string ValueText; // as the panel shows the value
  int32_t IntValue = 0;
  double DoubleValue = 0;
  double Minimum = 0, Maximum = 0, Step = 0;
  bool HasFace = false; // the plug-in paints the button's face
  bool Selected = false;
  std::vector<PopupEntryView> Entries;
  bool Disabled() const { return (Flags & DisabledFlag) != 0; }
};

struct PanelTextView {
  std::string Text; // UTF-8
  int32_t X = 0, Y = 0;
};

struct PanelView {
  bool Open = false;
  std::string Title; // UTF-8
  int32_t ScreenX = 0, ScreenY = 0;
  std::vector<ItemView> Items;
  std::vector<uint8_t> Pixels; // PanelPixelWidth × PanelPixelHeight RGBA, as the host drew it
  std::vector<PanelTextView> Texts;
  const ItemView *Find(int32_t item) const {
    for (const ItemView &view : Items)
      if (view.Item == item) return &view;
    return nullptr;
  }
};

// What Export writes from the lit frames First to Last (their places in the
// whole sequence): each frame under the pattern, a sprite sheet of them in a
// grid of Columns (0: as square as can be), an animated PNG at Rate frames a
// second. The frames are lit with the current settings first.
struct ExportRequest {
  int32_t First = 0, Last = 0;
  bool Frames = true;
  std::string Pattern;
  bool Sheet = false;
  std::string SheetPath;
  int32_t Columns = 0;
  bool Animated = false;
  std::string AnimatedPath;
  int32_t Rate = 12;
};

struct HostView {
  uint64_t Version = 0;
  PanelView Panel;
  std::vector<hostkit::GhostSegment> Ghosts;
  bool Picking = false;
  double LightX = 0, LightY = 0;
  int32_t Falloff = 0;
  int32_t PositionSource = 0;
  // The opened frames, their names, and the lit frames (null: not lit yet).
  std::vector<ImagePointer> Frames;
  std::vector<std::string> FramePaths;
  uint64_t FramesVersion = 0; // bumps with every Open
  std::vector<ImagePointer> Lit;
  std::vector<bool> Fresh; // lit with the current settings
  int32_t CurrentFrame = 0;
  std::vector<hostkit::StrokePoint> Stroke;
  // The render.
  bool Rendering = false;
  bool WholeSequence = false;
  int32_t FramesDone = 0, FramesTotal = 0;
  int64_t Renders = 0;     // finished renders whose pixels were published
  double LastRenderMs = 0; // from the change that asked for it to its pixels
  uint64_t LitVersion = 0; // bumps with every new lit frame
  bool Live = true;
  // Shown on the status line: what the plug-in said during the last live
  // render, and notes on options that changed nothing (UTF-8).
  std::string LiveMessage;
  std::vector<std::string> Notes;
  std::string PluginName;
  // The window's size from the preference store (0: none stored yet).
  int32_t WindowWidth = 0, WindowHeight = 0;
  bool PanelPlaceStored = false;
  bool CanUndo = false, CanRedo = false;
  std::string Gradient; // the gradient editor's text of the host's colour range
  std::string Command;  // the last copied command, and a count of copies
  uint64_t CommandVersion = 0;
  // Lit results not saved since they were rendered (the title's mark, the
  // question on quitting), where the last save went with a count of saves
  // (the "Saved ..." note), and the recent entries, latest first.
  bool Unsaved = false;
  // With Path = Stroke: where the stroke puts the light on the shown frame.
  bool HasStrokeLight = false;
  double StrokeLightX = 0, StrokeLightY = 0;
  int32_t PlaybackRate = 12; // frames a second, from the store
  float UserScale = 1;       // the interface's size the user chose, from the store
  std::string SavedTo;
  uint64_t SavedCount = 0;
  std::vector<std::vector<std::string>> Recent;
};

} // namespace studio
