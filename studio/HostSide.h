// The host thread's side of the studio: the plug-in library, the host session
// around it and the opened frames. Every member runs on the host thread only;
// what the interface needs is copied into a HostView and published.
#pragma once

#include "studio/HostThread.h"

#include <chrono>

namespace studio {

class HostSide {
public:
  explicit HostSide(HostThread &owner) : Owner(owner) {}
  ~HostSide();

  bool Open(const StudioOptions &options, std::string &error);
  void Close(int32_t windowWidth, int32_t windowHeight);

  // The user's actions in the panel, through the toolbox.
  void Type(int32_t item, const std::string &text);
  void Check(int32_t item, int32_t checked);
  void Choose(int32_t item, int32_t entryIndex);
  void Click(int32_t item);
  void MovePanel(int32_t x, int32_t y);
  void ClosePanel();
  void OpenPanel();
  void About();
  // The pointer on the canvas, in image pixels: the host's position message,
  // sent only while the plug-in is picking.
  void PointAt(double x, double y);
  // A click while picking: the light goes to that pixel and picking ends.
  void PlaceLight(double x, double y);
  // The light's handle dragged to a pixel.
  void DragLight(double x, double y);

  // Frames, stroke and the render.
  bool OpenFrames(const std::vector<std::string> &paths);
  void LoadStroke(const std::string &path);
  void SetStroke(std::vector<standin::StrokePoint> points);
  void SetFrame(int32_t frame);
  void SetLive(bool live);
  void RenderSequence();
  // Writes the lit current frame to path, or every lit frame into a folder.
  void SaveFrame(const std::string &path);
  void SaveSequence(const std::string &folder);
  void SaveStroke(const std::string &path);

  void MarkChanged(std::chrono::steady_clock::time_point when);
  // Renders the current frame when a change asked for it and Live is on.
  void RenderIfWanted();
  void Publish();

private:
  // Live: the current frame after a change; Apply: the user's click;
  // ForSave: the frames a save needs (it goes on while the studio quits).
  enum class RenderKind { Live, Apply, ForSave };
  void Render(int32_t first, int32_t last, RenderKind kind);
  void PrepareImage(int32_t first, int32_t last);
  // A frame not lit, or lit with settings older than the last change.
  bool Stale(size_t frame) const;
  // Renders every stale frame; false, with a message, when some stay stale.
  bool LightStaleFrames();
  // The notes on options that changed nothing, after frames first to last.
  void NoteWhatChangedNothing(int32_t first, int32_t last);
  standin::HostImage ToHost(int32_t frame) const;
  ImagePointer FromHost(const standin::HostImage &image, int32_t frame) const;
  bool ApplyEnabled() const;
  int32_t ItemInt(int32_t item) const;
  void TakeAboutBoxes();
  void Tell(const std::string &text) { Owner.ShowMessage(text); }

  HostThread &Owner;
  standin::PluginLibrary Library;
  std::unique_ptr<standin::HostSession> Host;
  bool Opened = false;
  std::string PreferencesAtStart;
  bool LanguageTouched = false, LanguageWasSet = false;
  std::string LanguageBefore;

  std::vector<ImagePointer> Frames, Lit;
  std::vector<uint64_t> LitWith; // the SettingsVersion each lit frame was rendered with
  uint64_t SettingsVersion = 1;  // bumps with every change of the settings or the light
  std::vector<std::string> Paths;
  int32_t Current = 0;
  std::vector<standin::StrokePoint> Stroke;
  bool Live = true;
  bool RenderWanted = false;
  std::chrono::steady_clock::time_point ChangedAt{};
  bool Rendering = false, WholeSequence = false;
  int32_t FramesDone = 0, FramesTotal = 0;
  int64_t Renders = 0;
  double LastRenderMs = 0;
  uint64_t LitVersion = 0, FramesVersion = 0, Version = 0;
  int64_t WorkCalls = 0;
  // Said by the plug-in during the live render running now; it goes to the
  // notice line, not to a dialog.
  bool InLiveRender = false;
  std::string *LiveMessage = nullptr;
  std::string Notice;             // the last live render's message, "" without
  std::vector<std::string> Notes; // on options that changed nothing in the last render
  int32_t RequesterMode = 0;      // the File menu's last choice: 0 load, 1 save
  int32_t WindowWidth = 0, WindowHeight = 0;
  bool PanelPlaceStored = false;
};

} // namespace studio
