// The host thread's side of the studio: the plug-in library, the host session
// around it and the opened frames. Every member runs on the host thread only;
// what the interface needs is copied into a HostView and published.
#pragma once

#include "studio/History.h"
#include "studio/HostThread.h"

#include "hostkit/ColourGradient.h"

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
  // A drag of the light is one undo step: edits between Begin and End are
  // recorded once, when it ends.
  void BeginGesture() { GestureOpen = true; }
  void EndGesture() { GestureOpen = false; }

  // Undo and redo, played back through the toolbox as the user's edits.
  void Undo();
  void Redo();
  // The state after the last batch of actions becomes an undo step when it
  // changed (not while a drag or the placing of the light goes on).
  void RecordEdit();
  // The plug-in's defaults: its settings taken out of the preference store,
  // the host's colour range white, and the panel opened again.
  void ResetToDefaults();
  // The host's colour range from a gradient text, kept in the studio's
  // store, and taken by the plug-in through its Colors button.
  void SetGradient(const std::string &text);
  // The solvane render command that gives the current render's bytes,
  // published in the view.
  void CopyCommand();

  // Frames, stroke and the render.
  bool OpenFrames(const std::vector<std::string> &paths);
  void LoadStroke(const std::string &path);
  // A preset file loaded through the panel's File menu, the host's requester
  // answering with the path.
  void LoadPreset(const std::string &path);
  void SetStroke(std::vector<hostkit::StrokePoint> points);
  void SetFrame(int32_t frame);
  void SetLive(bool live);
  void SetPlaybackRate(int32_t rate);
  void SetUserScale(float scale);
  void RenderSequence();
  // Writes the lit current frame to path, or every lit frame into a folder.
  void SaveFrame(const std::string &path);
  void SaveSequence(const std::string &folder);
  void SaveStroke(const std::string &path);
  void Export(const ExportRequest &request);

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
  // A light outside the frames just opened goes to their centre.
  void KeepLightInside();
  // The time the user spent in the host's dialogs (requester, confirmation)
  // is no render time.
  void NoteDialog(std::chrono::steady_clock::time_point asked);
  std::chrono::steady_clock::duration DialogTime(std::chrono::steady_clock::time_point from,
                                                 std::chrono::steady_clock::time_point to) const;
  std::vector<std::pair<std::chrono::steady_clock::time_point,
                        std::chrono::steady_clock::time_point>>
      Dialogs; // the last few, opened and closed
  // The notes on options that changed nothing, after frames first to last.
  void NoteWhatChangedNothing(int32_t first, int32_t last);
  hostkit::HostImage ToHost(int32_t frame) const;
  ImagePointer FromHost(const hostkit::HostImage &image, int32_t frame) const;
  bool ApplyEnabled() const;
  int32_t ItemInt(int32_t item) const;
  void TakeAboutBoxes();
  EditState CurrentEdits() const;
  void PlayBack(const EditState &state);
  // The plug-in read its ramp from a preference or preset text: the
  // straight range that gives the same ramp.
  void RampFromText(const std::string &text);
  void SetRampRange(const hostkit::ColourRange &range);
  // A preset just loaded: its ramp text, read as the host read it for the plug-in.
  void RampFromPreset(const std::string &path);
  std::string BuildCommand();
  void Tell(const std::string &text) { Owner.ShowMessage(text); }
  // A save went well: the results count as saved, and the user is told where.
  void Saved(const std::string &where);

  HostThread &Owner;
  hostkit::PluginLibrary Library;
  std::unique_ptr<hostkit::HostSession> Host;
  bool Opened = false;
  std::string PreferencesAtStart;
  bool LanguageTouched = false, LanguageWasSet = false;
  std::string LanguageBefore;

  std::vector<ImagePointer> Frames, Lit;
  std::vector<uint64_t> LitWith; // the SettingsVersion each lit frame was rendered with
  uint64_t SettingsVersion = 1;  // bumps with every change of the settings or the light
  std::vector<std::string> Paths;
  int32_t Current = 0;
  std::vector<hostkit::StrokePoint> Stroke;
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
  std::string LastLiveMessage;    // the last live render's message, "" without
  std::vector<std::string> Notes; // on options that changed nothing in the last render
  int32_t RequesterMode = 0;      // the File menu's last choice: 0 load, 1 save
  int32_t WindowWidth = 0, WindowHeight = 0;
  bool PanelPlaceStored = false;

  History Edits;
  bool GestureOpen = false;
  // The range the host answers "tv_rangegrab" from, the editor's text of it,
  // and a range that gives the ramp the plug-in holds now (with its text).
  hostkit::ColourRange HostRange;
  std::string EditorGradient;
  hostkit::ColourRange RampRange;
  std::string RampText;
  std::string ChosenPath; // the requester's last answer
  std::string StrokePath; // the file the stroke came from, "" when drawn
  std::string Command;
  uint64_t CommandVersion = 0;
  int32_t PlaybackRate = 12;
  float UserScale = 1;
  hostkit::HostImage HostCopy; // the single frame in the host's pixels
  // The FramesVersion HostCopy was made from: an address would not do, a new
  // image often lands where a freed one was.
  uint64_t HostCopyOf = UINT64_MAX;
  uint64_t SavedLitVersion = 0; // LitVersion when the lit results were last saved
  std::string SavedTo;
  uint64_t SavedCount = 0;
  std::string StoreFolder; // the preference store's folder: drawn strokes go there
  std::string PluginPath;  // as given with --plugin, "" for the one beside the tool
};

} // namespace studio
