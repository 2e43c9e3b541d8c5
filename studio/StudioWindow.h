// The studio's window on the interface thread: the panel drawn from the
// plug-in's items, the canvas, the timeline and the dialogs, all from the
// HostView the host thread published; the user's actions are posted back to
// the host thread. State: the interface's own (zoom, pan, edit texts,
// open dialogs), touched by the interface thread only.
#pragma once

#include "studio/HostThread.h"
#include "studio/StudioTexts.h"
#include "studio/WindowWatcher.h"

#include "hostkit/ColourGradient.h"

#include <SDL.h>
#include <imgui.h>

#include <chrono>
#include <map>

namespace studio {

// A GL texture holding one RGBA image.
struct Texture {
  unsigned int Id = 0;
  int32_t Width = 0, Height = 0;
  void Upload(const uint8_t *rgba, int32_t width, int32_t height);
  void Release();
  void Repeat(); // the texture tiles (the checkerboard)
  ImTextureID Handle() const { return reinterpret_cast<ImTextureID>(uintptr_t(Id)); }
};

// The studio's own file dialog: used as the host's requester and for
// opening images, saving and loading strokes.
struct FileDialog {
  enum Purpose {
    None,
    Requester,
    OpenImages,
    SaveImage,
    SaveSequence,
    LoadStroke,
    SaveStroke
  } For = None;
  bool Saving = false;
  bool Folder = false; // choose a folder (saving a sequence)
  std::string Title;
  std::string Extension; // ".png", ".light", ".txt" or "" for all
  std::string Directory;
  std::string Name;                  // the path box: a name in Directory or a whole path
  std::vector<std::string> Selected; // several images at once
  std::string Anchor;                // where a Shift click's range starts
  bool JustOpened = false;           // its first frame takes the keyboard
  bool OnScreen = false;             // drawn since it opened
};

struct Modal {
  enum Kind { Message, Confirm, Overwrite, QuitUnsaved } Which = Message;
  std::string Text, First, Second;
  FileDialog::Purpose SaveFor = FileDialog::None; // Overwrite: what is written on yes
  std::string Target;
  int32_t FramesShown =
      0; // keys count from the second frame: the key that opened it is not an answer
};

struct Canvas {
  float Zoom = 1;
  ImVec2 Offset{0, 0}; // screen position of image pixel (0, 0)'s corner, relative to the area
  bool Fit = true;
  float ZoomTo = 0; // a zoom asked for (1:1), about the middle of the canvas's free part
  ImVec2 AreaMin{0, 0}, AreaSize{0, 0};
  bool Split = false;
  float SplitAt = 0.5f;
  bool SplitFromMiddle = true; // the line starts through the image's middle
  bool HoldBefore = false;
  bool RecordStroke = false;
  std::vector<hostkit::StrokePoint> Drawing;
  bool DraggingLight = false, Panning = false, DraggingSplit = false;
  int32_t LastPostedX = INT32_MIN, LastPostedY = INT32_MIN;
  ImVec2 Pointer{-1, -1}; // image coordinates under the pointer, -1 outside
  bool Onion = false;     // the neighbouring frames shown faintly
};

// The gradient editor's stops while it is open.
struct GradientEditing {
  bool Open = false;
  std::vector<hostkit::GradientStop> Stops;
};

struct Exporting {
  bool Open = false;
  ExportRequest Request;
};

struct Playback {
  bool Playing = false;
  int32_t Rate = 12; // frames a second
  std::chrono::steady_clock::time_point Next{};
};

// The corner that keeps a window of this size inside the area; when it is
// larger, its top left corner stays in.
ImVec2 KeptInside(ImVec2 corner, ImVec2 size, ImVec2 areaMin, ImVec2 areaMax);

class StudioWindow {
public:
  StudioWindow(HostThread &host, SDL_Window *window, const StudioOptions &options);
  ~StudioWindow();
  // One frame of the interface; true while the studio should keep running.
  bool Frame();
  // Whether something moves by itself (a render, playback) so the loop must
  // not wait for events.
  bool Animating() const;
  bool WantsQuit() const { return Quit; }
  void RequestQuit() { Quit = true; }
  // Files dropped on the window, one event each, then the drop's end: PNG
  // images open (several as a sequence in name order), a .light preset
  // loads through the panel's File menu, a .txt stroke is the stroke.
  void Dropped(const std::string &path) { DroppedPaths.push_back(path); }
  void DropFinished();
  // The user asks to quit: with lit results not saved, a question first.
  void AskQuit();
  // The interface's scale: the display's (its DPI) times the user's (the
  // store's UISCALE, --ui-scale, Ctrl+= and Ctrl+-); the loop rebuilds the
  // font and the style when WantedScale differs from Scale.
  float Scale = 1, DisplayScale = 1, UserScale = 1;
  float WantedScale() const { return DisplayScale * UserScale; }
  // The panel's scale from panel pixels to window pixels.
  float PanelScale() const { return 1.5f * Scale; }
  // A size in the interface's points at the current scale.
  float Ui(float points) const { return points * Scale; }

  // Pieces drawn from the other source files.
  void DrawPanel(const HostView &view);
  void DrawCanvas(const HostView &view);
  void DrawTimeline(const HostView &view);
  void DrawToolbar(const HostView &view);
  void DrawDialogs(const HostView &view);
  void DrawFileDialog(const HostView &view, ImVec2 centre);
  // What the file dialog chose happens: frames opened, a stroke loaded, a
  // save asked for (with its question when it would replace files).
  void FilesChosen(const HostView &view, FileDialog::Purpose purpose,
                   std::vector<std::string> paths);
  void DrawModal(ImVec2 centre);
  void DrawStatusBar(const HostView &view);
  void DrawNotices(const HostView &view);
  void DrawGradientEditor(const HostView &view);
  void OpenGradientEditor(const HostView &view);
  // The studio's own text in its language.
  const char *Text(const char *english) const { return Translate(Language, english); }
  // A line in the status bar for a few seconds ("Copied ...", "Saved ...").
  void ShowNotice(const std::string &text);
  bool NoticeShown() const { return std::chrono::steady_clock::now() < NoticeUntil; }
  void OpenFileDialog(FileDialog::Purpose purpose, const std::string &proposed);
  void StartSave(const HostView &view);
  // Writes what the save dialog chose (an image, frames or the stroke).
  void PostSave(FileDialog::Purpose purpose, const std::string &target);
  void Change(HostThread::Action action) { Host.PostChange(std::move(action)); }
  void Post(HostThread::Action action) { Host.Post(std::move(action)); }
  void ShowMessage(const std::string &text);
  ImVec2 ImageToScreen(double x, double y) const;
  const ImagePointer &ShownImage(const HostView &view, bool lit) const;

  HostThread &Host;
  SDL_Window *Window;
  StudioOptions Options;
  bool Quit = false;
  Texture PanelTexture, OriginalTexture, LitTexture, CheckerTexture;
  // The onion skin's neighbours and the frames they show (-1: none).
  Texture OnionBefore, OnionAfter;
  const void *OnionBeforeShown = nullptr, *OnionAfterShown = nullptr;
  bool RateTaken = false;
  void UpdateOnion(const HostView &view);
  bool ShortcutsOpen = false;
  struct Exporting Exporting;
  void OpenExport(const HostView &view);
  void DrawExport(const HostView &view);
  void DrawShortcuts();
  uint64_t PanelTextureVersion = 0;
  // What each image texture holds: the version of the view's frames (or lit
  // frames) and the frame it was taken from. An address would not do: a new
  // image often lands where a freed one was.
  struct TextureSource {
    uint64_t Version = UINT64_MAX;
    int32_t Frame = -1;
  };
  TextureSource OriginalShown, LitShown;
  std::map<int32_t, std::string> EditText; // a box being typed into
  ImVec2 PanelOrigin{0, 0};                // window position of panel pixel (0, 0)
  bool PanelPlaced = false;
  ImVec2 PanelWindowPos{0, 0};
  ImVec2 PanelPosted{-1, -1};
  Canvas View;
  Playback Play;
  FileDialog Files;
  GradientEditing Gradient;
  StudioLanguage Language = StudioLanguage::English;
  std::string Notice;
  std::chrono::steady_clock::time_point NoticeUntil{};
  uint64_t CommandSeen = 0, SavedSeen = 0;
  std::string TitleShown;
  std::vector<std::string> DroppedPaths;
  std::vector<Modal> Modals;
  bool QuestionOpen = false; // the host's question has its dialog
  // The toolbar's groups and how wide each was drawn, for flowing them into
  // rows; the rows of the frame before give the toolbar's height.
  struct ToolbarFlow {
    std::vector<float> Widths;
    size_t Group = 0;
    int Rows = 1;
    ImVec2 GroupStart{0, 0};
  } Flow;
  int ToolbarRows = 1;
  void ToolbarGap(bool last = false);
  // What is being typed into boxes goes to the plug-in now, as when the box
  // loses the keyboard.
  void CommitEdits(const HostView &view);
  float ToolbarBottom() const; // the window's y below the toolbar's rows
  // The probe or the benchmark, told where things are drawn; null without.
  WindowWatcher *Watcher = nullptr;
  // The last ImGui item's place, for the watcher, as a panel item or under a name.
  void NoteItem(int32_t item) const;
  void NoteControl(const char *name) const;
};

} // namespace studio
