// The interface's frame: the main window's toolbar, status bar and keys, the
// textures of the panel drawing and the frames, and saving with its
// overwrite question. State: the StudioWindow.
#include "studio/StudioWindow.h"

#include "studio/HostSide.h"
#include "studio/RecentFiles.h"
#include "studio/StudioFiles.h"

#include <SDL_opengl.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace studio {

namespace {
// Draws one frame of the interface from an immutable HostView and turns the user's input into
// requests to the host side. Frame takes the current view, moves messages, notices and questions
// into its own state, brings the textures up to date, lays out the main window, then draws the
// panel and dialogs and reads the keys. The view is not changed here: requests such as undo go as
// lambdas through Change or Post, and their effect shows in a later view. Version numbers
// remembered between frames save repeated uploads and notices. The textures need the OpenGL
// context current, from construction to destruction.
constexpr float ToolbarPoints = 42, StatusPoints = 26, TimelinePoints = 64;
constexpr float ScaleStep = 0.25f, SmallestScale = 0.5f, LargestScale = 4;
constexpr float ToolbarRowPoints = 34;
} // namespace

// Creates the GL texture on first use and afterwards reuses its storage while the size stays the
// same. rgba must hold width × height × 4 bytes, rows packed without padding.
void Texture::Upload(const uint8_t *rgba, int32_t width, int32_t height) {
  if (Id == 0) {
    GLuint id = 0;
    glGenTextures(1, &id);
    Id = id;
    glBindTexture(GL_TEXTURE_2D, Id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  glBindTexture(GL_TEXTURE_2D, Id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Set on every upload: smooth when shrunk, hard pixels when enlarged. This replaces the
  // GL_NEAREST that Repeat sets, so Repeat has to follow Upload.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  if (width != Width || height != Height)
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  else
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  Width = width;
  Height = height;
}

// Needs a texture made by Upload: with Id 0 the calls would bind and alter the default texture.
void Texture::Repeat() {
  glBindTexture(GL_TEXTURE_2D, Id);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
}

void Texture::Release() {
  if (Id != 0) {
    GLuint id = Id;
    glDeleteTextures(1, &id);
  }
  Id = 0;
  // Forgetting the size forces the next Upload to allocate, even for an image of the same size.
  Width = Height = 0;
}

namespace {

// The first file dialog opens where the image given is, else at home: a
// studio started from a desktop has / as its working folder.
std::string FirstFolder(const StudioOptions &options) {
  std::error_code code;
  if (!options.Images.empty()) {
    const std::filesystem::path folder =
        std::filesystem::absolute(options.Images[0], code).parent_path();
    if (!code && std::filesystem::is_directory(folder, code)) return folder.string();
  }
  if (const char *home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  // With the error_code overload a failure gives an empty path instead of an exception.
  return std::filesystem::current_path(code).string();
}

} // namespace

StudioWindow::StudioWindow(HostThread &host, SDL_Window *window, const StudioOptions &options)
    : Host(host), Window(window), Options(options) {
  if (options.Language == "fr") Language = StudioLanguage::French;
  Files.Directory = FirstFolder(options);
  const uint8_t dark = 58, light = 84;
  // Two by two opaque texels, dark and light on the diagonals; repeating them makes a whole
  // checkerboard from 16 bytes.
  const uint8_t checker[16] = {dark,  dark,  dark,  255, light, light, light, 255,
                               light, light, light, 255, dark,  dark,  dark,  255};
  CheckerTexture.Upload(checker, 2, 2);
  CheckerTexture.Repeat();
}

StudioWindow::~StudioWindow() {
  PanelTexture.Release();
  OriginalTexture.Release();
  OnionBefore.Release();
  OnionAfter.Release();
  LitTexture.Release();
  CheckerTexture.Release();
}

// True while the picture may change without input: a render under way, playback, or work the host
// has not finished.
bool StudioWindow::Animating() const {
  const auto view = Host.View();
  return view->Rendering || Play.Playing || !Host.Idle();
}

// The minimum pulls the box back from the far edge, then the maximum lets the near edge win. In an
// area from 0 to 100, a box of 30 at 90 moves to 70; a box of 120 gets 0, not -20, so its top left
// corner stays visible.
ImVec2 KeptInside(ImVec2 corner, ImVec2 size, ImVec2 areaMin, ImVec2 areaMax) {
  return ImVec2(std::max(areaMin.x, std::min(corner.x, areaMax.x - size.x)),
                std::max(areaMin.y, std::min(corner.y, areaMax.y - size.y)));
}

// One row gives Ui(42), three give Ui(42) + 2 × Ui(34). ToolbarRows was counted when the toolbar
// was last drawn, so after a change of width the layout follows one frame later.
float StudioWindow::ToolbarBottom() const {
  return Ui(ToolbarPoints) + float(ToolbarRows - 1) * Ui(ToolbarRowPoints);
}

// With nothing unsaved, Quit is set at once and makes Frame return false; otherwise a question is
// queued and Quit stays as it was.
void StudioWindow::AskQuit() {
  if (!Host.View()->Unsaved) {
    Quit = true;
    return;
  }
  // Asking again must not stack the same question.
  for (const Modal &open : Modals)
    if (open.Which == Modal::QuitUnsaved) return;
  Modal ask;
  ask.Which = Modal::QuitUnsaved;
  ask.Text = Text("The lit results are not saved. Quit without saving them?");
  ask.First = Text("Quit");
  ask.Second = Text("Cancel");
  Modals.push_back(ask);
}

void StudioWindow::UpdateOnion(const HostView &view) {
  // Each neighbour as lit when it is, else as opened.
  auto neighbour = [&](int32_t frame) -> const Image * {
    // The first frame has nothing before it and the last nothing after it; null makes follow
    // release the texture, as does switching the onion skin off.
    if (!View.Onion || frame < 0 || frame >= int32_t(view.Frames.size())) return nullptr;
    const ImagePointer &lit = view.Lit[size_t(frame)];
    return lit ? lit.get() : view.Frames[size_t(frame)].get();
  };
  // Compares pointers, not pixels, so an unchanged neighbour costs no upload.
  auto follow = [](Texture &texture, const void *&shown, const Image *image) {
    if (image == shown) return;
    shown = image;
    if (image == nullptr)
      texture.Release();
    else
      texture.Upload(image->Pixels.data(), image->Width, image->Height);
  };
  follow(OnionBefore, OnionBeforeShown, neighbour(view.CurrentFrame - 1));
  follow(OnionAfter, OnionAfterShown, neighbour(view.CurrentFrame + 1));
}

// A new notice replaces the one showing and starts its six seconds afresh; steady_clock is not
// disturbed by changes of the system time.
void StudioWindow::ShowNotice(const std::string &text) {
  Notice = text;
  NoticeUntil = std::chrono::steady_clock::now() + std::chrono::seconds(6);
}

void StudioWindow::ShowMessage(const std::string &text) {
  Modal modal;
  modal.Which = Modal::Message;
  modal.Text = text;
  while (!modal.Text.empty() && (modal.Text.back() == '\n' || modal.Text.back() == ' '))
    modal.Text.pop_back();
  Modals.push_back(modal);
}

// The reference points into the view or to a static null pointer, so it is good only while the
// caller holds the view. A null result means no frame, or with lit set a frame not lit yet.
const ImagePointer &StudioWindow::ShownImage(const HostView &view, bool lit) const {
  static const ImagePointer none;
  // A negative CurrentFrame becomes a huge unsigned number and fails the same bounds test.
  const size_t i = size_t(view.CurrentFrame);
  if (i >= view.Frames.size()) return none;
  if (lit) return view.Lit[i];
  return view.Frames[i];
}

// With AreaMin.x 100, Offset.x 20 and Zoom 2, image x 30 lands at 100 + 20 + 60 = 180.
ImVec2 StudioWindow::ImageToScreen(double x, double y) const {
  return ImVec2(View.AreaMin.x + View.Offset.x + float(x) * View.Zoom,
                View.AreaMin.y + View.Offset.y + float(y) * View.Zoom);
}

void StudioWindow::StartSave(const HostView &view) {
  // What is not lit with the current settings is rendered before it is saved.
  if (view.Frames.empty()) {
    ShowMessage(Text("Nothing to save yet: open an image first."));
    return;
  }
  if (view.Frames.size() > 1) {
    OpenFileDialog(FileDialog::SaveSequence, "lit");
  } else {
    // The stem keeps the original's name recognisable: "hero.png" proposes "hero-lit.png".
    std::filesystem::path in(view.FramePaths.empty() ? "lit.png" : view.FramePaths[0]);
    OpenFileDialog(FileDialog::SaveImage, in.stem().string() + "-lit.png");
  }
}

bool StudioWindow::Frame() {
  // Holding the shared pointer keeps this view, and the references taken from it below, alive for
  // the whole frame even if the host publishes a newer one meanwhile.
  const std::shared_ptr<const HostView> shared = Host.View();
  const HostView &view = *shared;

  // The host's question is read before its messages: what it said before
  // asking is then among the messages taken, and is shown before the
  // requester, as it came.
  const std::optional<UserQuestion> hostQuestion = Host.Question();
  for (const std::string &message : Host.TakeMessages())
    ShowMessage(message);
  // The count, not the path, tells a new save: saving twice to the same file gives a notice each
  // time.
  if (view.SavedCount != SavedSeen) {
    SavedSeen = view.SavedCount;
    char saved[4200];
    std::snprintf(saved, sizeof saved, Text("Saved %s"), view.SavedTo.c_str());
    ShowNotice(saved);
  }
  // The title names the image, marked while its lit results are unsaved.
  {
    std::string title = "Solvane Studio";
    if (!view.FramePaths.empty()) {
      title = std::filesystem::path(view.FramePaths[0]).filename().string();
      // Three unsaved frames starting with walk1.png read "*walk1.png +2 - Solvane Studio".
      if (view.FramePaths.size() > 1) title += " +" + std::to_string(view.FramePaths.size() - 1);
      title = (view.Unsaved ? "*" : "") + title + " - Solvane Studio";
    }
    if (title != TitleShown) {
      SDL_SetWindowTitle(Window, title.c_str());
      TitleShown = title;
    }
  }
  // The host side makes the text, but the clipboard is set here, on the thread that runs ImGui.
  // The version lets the same command be copied twice.
  if (view.CommandVersion != CommandSeen) {
    CommandSeen = view.CommandVersion;
    if (!view.Command.empty()) {
      ImGui::SetClipboardText(view.Command.c_str());
      ShowNotice(Text("Copied the command line that gives this render"));
    }
  }
  // The host's requester waits while the user has a file dialog of the
  // studio's own open; its confirmations queue with the messages.
  if (hostQuestion && !QuestionOpen &&
      (hostQuestion->Which == UserQuestion::Confirm || Files.For == FileDialog::None)) {
    // Marks the question as being shown, so that the next frames do not open it again while it
    // awaits its answer.
    QuestionOpen = true;
    if (hostQuestion->Which == UserQuestion::Confirm) {
      Modal modal;
      modal.Which = Modal::Confirm;
      modal.Text = hostQuestion->Text;
      modal.First = hostQuestion->First;
      modal.Second = hostQuestion->Second;
      Modals.push_back(modal);
    } else {
      OpenFileDialog(FileDialog::Requester, hostQuestion->Proposed);
      // Set separately because OpenFileDialog is given the same Requester purpose for opening and
      // for saving.
      Files.Saving = hostQuestion->Which == UserQuestion::SaveFile;
    }
  }

  // Taken once, from the first view: later the user's own changes of rate and size must not be
  // overwritten by the store's. A --ui-scale on the command line goes before the stored size.
  if (!RateTaken) {
    Play.Rate = view.PlaybackRate;
    if (Options.UiScale > 0)
      UserScale = Options.UiScale;
    else if (view.UserScale > 0)
      UserScale = view.UserScale;
    RateTaken = true;
  }
  UpdateOnion(view);
  // Textures follow the view: the frame shown and the panel's drawing.
  const ImagePointer &original = ShownImage(view, false);
  // Version and frame number together identify the pixels; either one changing means another
  // picture.
  if (original &&
      (view.FramesVersion != OriginalShown.Version || view.CurrentFrame != OriginalShown.Frame)) {
    OriginalTexture.Upload(original->Pixels.data(), original->Width, original->Height);
    OriginalShown = {view.FramesVersion, view.CurrentFrame};
  }
  const ImagePointer &lit = ShownImage(view, true);
  if (lit && (view.LitVersion != LitShown.Version || view.CurrentFrame != LitShown.Frame)) {
    LitTexture.Upload(lit->Pixels.data(), lit->Width, lit->Height);
    LitShown = {view.LitVersion, view.CurrentFrame};
    if (Watcher) Watcher->LitUploaded();
  }
  // Forgets the key when the frame has no lit image, so that it does not name a picture no longer
  // shown.
  if (!lit) LitShown = {};
  if (view.Version != PanelTextureVersion && !view.Panel.Pixels.empty()) {
    // The panel's own face colour (palette 0) stays the studio's background.
    std::vector<uint8_t> pixels = view.Panel.Pixels;
    // Works on a copy because the view is shared and constant. Exactly 192, 192, 192 turns
    // transparent wherever it occurs; 192, 192, 191 stays as it is.
    for (size_t p = 0; p < pixels.size(); p += 4)
      if (pixels[p] == 192 && pixels[p + 1] == 192 && pixels[p + 2] == 192) pixels[p + 3] = 0;
    PanelTexture.Upload(pixels.data(), hostkit::PanelPixelWidth, hostkit::PanelPixelHeight);
    PanelTextureVersion = view.Version;
  }

  ImGuiIO &io = ImGui::GetIO();
  const ImGuiViewport *viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->Pos);
  ImGui::SetNextWindowSize(viewport->Size);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 0));
  ImGui::Begin("##studio", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBackground);
  // Begin has read these values; popping them here gives the child windows the normal style back.
  // The count has to match the three pushes.
  ImGui::PopStyleVar(3);
  const float StatusHeight = Ui(StatusPoints);
  const float timeline = view.Frames.size() > 1 ? Ui(TimelinePoints) : 0;
  const float toolbar = ToolbarBottom();
  ImGui::BeginChild("##toolbar", ImVec2(0, toolbar), false, ImGuiWindowFlags_NoScrollbar);
  DrawToolbar(view);
  ImGui::EndChild();
  // The canvas takes what the bars leave: if Ui kept points as they are, a height of 800 with one
  // toolbar row and a timeline would give 800 - 42 - 26 - 64 = 668.
  const float canvasHeight = viewport->Size.y - toolbar - StatusHeight - timeline;
  ImGui::SetCursorPos(ImVec2(0, toolbar));
  ImGui::BeginChild("##canvas", ImVec2(0, canvasHeight), false,
                    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                        ImGuiWindowFlags_NoNav);
  DrawCanvas(view);
  ImGui::EndChild();
  if (timeline > 0) {
    ImGui::SetCursorPos(ImVec2(0, viewport->Size.y - StatusHeight - timeline));
    ImGui::BeginChild("##timeline", ImVec2(0, timeline), false, ImGuiWindowFlags_NoScrollbar);
    DrawTimeline(view);
    ImGui::EndChild();
  }
  ImGui::SetCursorPos(ImVec2(0, viewport->Size.y - StatusHeight));
  ImGui::BeginChild("##status", ImVec2(0, StatusHeight), false, ImGuiWindowFlags_NoScrollbar);
  DrawStatusBar(view);
  ImGui::EndChild();
  ImGui::End();

  DrawPanel(view);
  DrawGradientEditor(view);
  DrawShortcuts();
  DrawExport(view);
  DrawDialogs(view);

  // Ctrl+O, Ctrl+S and Ctrl+Q act while a box has the keyboard too: the box
  // gives up its text first (posted before the save or the quit), then the
  // key acts.
  const bool noDialog = Modals.empty() && Files.For == FileDialog::None;
  if (noDialog && io.WantTextInput && io.KeyCtrl)
    for (int key : {SDL_SCANCODE_O, SDL_SCANCODE_S, SDL_SCANCODE_Q})
      if (ImGui::IsKeyPressed(key)) {
        CommitEdits(view);
        if (key == SDL_SCANCODE_O) OpenFileDialog(FileDialog::OpenImages, "");
        if (key == SDL_SCANCODE_S) StartSave(view);
        if (key == SDL_SCANCODE_Q) AskQuit();
      }
  // Keys of the studio itself, when no text box or dialog has the keyboard.
  const bool free = !io.WantTextInput && noDialog;
  // This block and the one above exclude each other through WantTextInput, so one press of Ctrl+S
  // acts once.
  if (free) {
    const bool ctrl = io.KeyCtrl;
    if (ctrl && !io.KeyShift && ImGui::IsKeyPressed(SDL_SCANCODE_Z))
      Change([](HostSide &side) { side.Undo(); });
    if (ctrl && ((io.KeyShift && ImGui::IsKeyPressed(SDL_SCANCODE_Z)) ||
                 ImGui::IsKeyPressed(SDL_SCANCODE_Y)))
      Change([](HostSide &side) { side.Redo(); });
    if (ctrl && io.KeyShift && ImGui::IsKeyPressed(SDL_SCANCODE_C))
      Post([](HostSide &side) { side.CopyCommand(); });
    // The interface's size, as a browser's: Ctrl+= larger, Ctrl+- smaller,
    // Ctrl+0 the display's own; kept in the store.
    float user = UserScale;
    if (ctrl &&
        (ImGui::IsKeyPressed(SDL_SCANCODE_EQUALS) || ImGui::IsKeyPressed(SDL_SCANCODE_KP_PLUS)))
      user += ScaleStep;
    if (ctrl &&
        (ImGui::IsKeyPressed(SDL_SCANCODE_MINUS) || ImGui::IsKeyPressed(SDL_SCANCODE_KP_MINUS)))
      user -= ScaleStep;
    if (ctrl && ImGui::IsKeyPressed(SDL_SCANCODE_0)) user = 1;
    // The clamp makes a further step at either end change nothing, so nothing is posted: 4 + 0.25
    // comes back as 4.
    user = std::clamp(user, SmallestScale, LargestScale);
    if (user != UserScale) {
      UserScale = user;
      Post([user](HostSide &side) { side.SetUserScale(user); });
    }
    if (ctrl && ImGui::IsKeyPressed(SDL_SCANCODE_O)) OpenFileDialog(FileDialog::OpenImages, "");
    if (ctrl && ImGui::IsKeyPressed(SDL_SCANCODE_S)) StartSave(view);
    if (ctrl && ImGui::IsKeyPressed(SDL_SCANCODE_Q)) AskQuit();
    if ((ctrl && ImGui::IsKeyPressed(SDL_SCANCODE_RETURN)) || ImGui::IsKeyPressed(SDL_SCANCODE_F5))
      Change([](HostSide &side) { side.Click(ItemApply); });
    if (ImGui::IsKeyPressed(SDL_SCANCODE_ESCAPE)) Host.StopRender();
    if (!ctrl && ImGui::IsKeyPressed(SDL_SCANCODE_F)) View.Fit = true;
    if (!ctrl && ImGui::IsKeyPressed(SDL_SCANCODE_1)) {
      View.Fit = false;
      View.ZoomTo = 1;
    }
    if (!ctrl && ImGui::IsKeyPressed(SDL_SCANCODE_L)) {
      // Sends the wanted value rather than a toggle, so that a repeated request leaves the same
      // result.
      const bool live = !view.Live;
      Post([live](HostSide &side) { side.SetLive(live); });
    }
    if (!ctrl && ImGui::IsKeyPressed(SDL_SCANCODE_P))
      Change([](HostSide &side) { side.Click(ItemSet); });
    if (!ctrl && ImGui::IsKeyPressed(SDL_SCANCODE_S)) {
      View.Split = !View.Split;
      View.SplitFromMiddle = View.Split;
    }
    if (!ctrl && ImGui::IsKeyPressed(SDL_SCANCODE_D)) {
      View.RecordStroke = !View.RecordStroke;
      // Switching either way drops the points of a half drawn stroke; the host's own stroke is
      // untouched.
      View.Drawing.clear();
    }
    if (!ctrl && ImGui::IsKeyPressed(SDL_SCANCODE_SPACE) && view.Frames.size() > 1)
      Play.Playing = !Play.Playing;
    View.HoldBefore = !ctrl && ImGui::IsKeyDown(SDL_SCANCODE_B);
    if (!ctrl && ImGui::IsKeyPressed(SDL_SCANCODE_O) && view.Frames.size() > 1)
      View.Onion = !View.Onion;
    bool question = false;
    // The typed character is looked for, as the key that makes a question mark differs between
    // keyboard layouts.
    for (ImWchar c : io.InputQueueCharacters)
      question = question || c == '?';
    if (ImGui::IsKeyPressed(SDL_SCANCODE_F1) || question) ShortcutsOpen = !ShortcutsOpen;
  } else {
    // A dialog or text box opening while B is down would otherwise leave the before view stuck.
    View.HoldBefore = false;
  }
  if (Watcher) Watcher->FrameDrawn(*this, view);
  return !Quit;
}

void StudioWindow::DrawToolbar(const HostView &view) {
  const ImVec2 corner = ImGui::GetWindowPos();
  ImGui::GetWindowDrawList()->AddRectFilled(
      corner, ImVec2(corner.x + ImGui::GetWindowWidth(), corner.y + ImGui::GetWindowHeight()),
      IM_COL32(33, 33, 38, 255));
  ImGui::SetCursorPos(ImVec2(Ui(10), Ui(8)));
  // Restarts the flow that ToolbarGap advances. Each call closes one group, so the calls must come
  // in the same order every frame for the stored widths to fit.
  Flow.Group = 0;
  Flow.Rows = 1;
  Flow.GroupStart = ImGui::GetCursorScreenPos();
  ImGui::TextColored(ImVec4(0.98f, 0.66f, 0.26f, 1), "Solvane");
  ImGui::SameLine(0, 4);
  ImGui::TextDisabled("Studio");
  ToolbarGap();
  if (ImGui::Button(Text("Open..."))) OpenFileDialog(FileDialog::OpenImages, "");
  ImGui::SameLine(0, 0);
  ImGui::SetNextItemWidth(ImGui::GetFrameHeight());
  if (ImGui::BeginCombo("##recent", "",
                        ImGuiComboFlags_NoPreview | ImGuiComboFlags_PopupAlignLeft)) {
    if (view.Recent.empty()) ImGui::TextDisabled("%s", Text("Nothing opened yet"));
    for (size_t k = 0; k < view.Recent.size(); ++k) {
      const std::vector<std::string> &entry = view.Recent[k];
      // ImGui shows what is before ## and uses the whole for the identity, so two entries with the
      // same label stay apart.
      const std::string label = RecentLabel(entry) + "##recent" + std::to_string(k);
      if (ImGui::Selectable(label.c_str())) FilesChosen(view, FileDialog::OpenImages, entry);
      NoteControl(("recent" + std::to_string(k)).c_str());
      if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", entry[0].c_str());
    }
    ImGui::EndCombo();
  }
  NoteControl("recent");
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", Text("Open a recent image or sequence"));
  if (ImGui::IsItemHovered())
    ImGui::SetTooltip("%s", Text("Open an image, or several frames (Ctrl+O)"));
  ImGui::SameLine();
  ImGui::BeginDisabled(view.Frames.empty());
  if (ImGui::Button(view.Frames.size() > 1 ? Text("Save frames...") : Text("Save...")))
    StartSave(view);
  ImGui::EndDisabled();
  // A disabled button does not count as hovered without this flag, and its tooltip is useful just
  // then.
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
    ImGui::SetTooltip("%s",
                      view.Frames.size() > 1
                          ? Text("Save every frame lit with the current settings as PNG (Ctrl+S)")
                          : Text("Save the lit image as PNG (Ctrl+S)"));
  ToolbarGap();
  if (ImGui::Button(Text("Fit"))) View.Fit = true;
  ImGui::SameLine();
  if (ImGui::Button("1:1")) {
    View.Fit = false;
    View.ZoomTo = 1;
  }
  ImGui::SameLine();
  ImGui::AlignTextToFramePadding();
  ImGui::Text("%3.0f%%", double(View.Zoom) * 100.0);
  ToolbarGap();
  if (ImGui::Checkbox(Text("Split"), &View.Split)) View.SplitFromMiddle = View.Split;
  if (ImGui::IsItemHovered())
    ImGui::SetTooltip(
        "%s", Text("Before on the left of the line, after on its right (S); hold B for before"));
  ImGui::SameLine();
  // The checkbox flips a local copy; the box keeps the new state once the host has published it.
  bool live = view.Live;
  if (ImGui::Checkbox(Text("Live"), &live)) Post([live](HostSide &side) { side.SetLive(live); });
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", Text("Render again after every change (L)"));
  ToolbarGap();
  ImGui::BeginDisabled(!view.Rendering);
  if (ImGui::Button(Text("Stop"))) Host.StopRender();
  ImGui::EndDisabled();
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
    ImGui::SetTooltip("%s", Text("Stop the render (Escape)"));
  ToolbarGap();
  // Undo and redo as arrows, with their keys in the tooltips: the toolbar
  // keeps its room for the stroke's controls.
  ImGui::BeginDisabled(!view.CanUndo);
  if (ImGui::ArrowButton("##undo", ImGuiDir_Left)) Change([](HostSide &side) { side.Undo(); });
  ImGui::EndDisabled();
  NoteControl("undo");
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
    ImGui::SetTooltip("%s", Text("Undo the last change of a setting or of the light (Ctrl+Z)"));
  ImGui::SameLine(0, 2);
  ImGui::BeginDisabled(!view.CanRedo);
  if (ImGui::ArrowButton("##redo", ImGuiDir_Right)) Change([](HostSide &side) { side.Redo(); });
  ImGui::EndDisabled();
  NoteControl("redo");
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
    ImGui::SetTooltip("%s", Text("Redo what was undone (Ctrl+Shift+Z, Ctrl+Y)"));
  ImGui::SameLine();
  if (ImGui::Button(Text("Reset"))) Change([](HostSide &side) { side.ResetToDefaults(); });
  NoteControl("reset");
  if (ImGui::IsItemHovered())
    ImGui::SetTooltip("%s",
                      Text("Every setting back to the plug-in's defaults (undo takes it back)"));
  ImGui::SameLine();
  if (ImGui::Button(Text("Colours"))) OpenGradientEditor(view);
  NoteControl("colours");
  if (ImGui::IsItemHovered())
    ImGui::SetTooltip("%s", Text("The host's colour range, which the panel's Colors button takes"));
  ImGui::SameLine();
  ImGui::BeginDisabled(view.Frames.empty());
  if (ImGui::Button(Text("Copy"))) Post([](HostSide &side) { side.CopyCommand(); });
  ImGui::EndDisabled();
  NoteControl("copycommand");
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
    ImGui::SetTooltip(
        "%s", Text("Copy the solvane render command that gives this very render (Ctrl+Shift+C)"));
  ToolbarGap();
  ImGui::TextDisabled("%s", Text("Stroke"));
  ImGui::SameLine();
  if (ImGui::Button(Text("Load..."))) OpenFileDialog(FileDialog::LoadStroke, "");
  ImGui::SameLine();
  if (ImGui::Checkbox(Text("Draw"), &View.RecordStroke)) View.Drawing.clear();
  NoteControl("draw");
  if (ImGui::IsItemHovered())
    ImGui::SetTooltip("%s", Text("Draw the stroke the light follows with Path = Stroke (D)"));
  ImGui::SameLine();
  ImGui::BeginDisabled(view.Stroke.empty());
  if (ImGui::Button((std::string(Text("Save")) + "##stroke").c_str()))
    OpenFileDialog(FileDialog::SaveStroke, "stroke.txt");
  NoteControl("savestroke");
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
    ImGui::SetTooltip("%s", Text("Save the stroke in the format of solvane --stroke"));
  ImGui::SameLine();
  if (ImGui::Button(Text("Clear"))) Change([](HostSide &side) { side.SetStroke({}); });
  NoteControl("clearstroke");
  ImGui::EndDisabled();
  ToolbarGap();
  // This button comes and goes, so its group's width changes; the flow corrects itself a frame
  // later.
  if (!view.Panel.Open) {
    if (ImGui::Button(Text("Panel"))) Change([](HostSide &side) { side.OpenPanel(); });
    NoteControl("openpanel");
    ImGui::SameLine();
  }
  if (ImGui::Button(Text("About"))) Post([](HostSide &side) { side.About(); });
  ToolbarGap(true);
}

// The toolbar's groups flow into a new row when the next one would pass the
// window's right edge (its width as drawn in the frame before), so that a
// narrow window keeps every control.
void StudioWindow::ToolbarGap(bool last) {
  const float end = ImGui::GetItemRectMax().x;
  if (Flow.Widths.size() <= Flow.Group) Flow.Widths.resize(Flow.Group + 1, 0);
  Flow.Widths[Flow.Group] = end - Flow.GroupStart.x;
  if (last) {
    // Only now is the number of rows complete; ToolbarBottom uses it from here on.
    ToolbarRows = Flow.Rows;
    return;
  }
  ++Flow.Group;
  // The width from the frame before; it is 0 at first, so the first frame may run past the edge
  // and the second puts it right.
  const float next = Flow.Group < Flow.Widths.size() ? Flow.Widths[Flow.Group] : 0;
  const float right = ImGui::GetWindowPos().x + ImGui::GetWindowWidth() - Ui(10);
  // With the right limit at 990, a group ending at 900, a gap of 16 and a next width of 100 make
  // 1016, so the next group starts a new row.
  if (end + Ui(16) + next > right) {
    // Rows is still the old count here: going from one row to two gives Ui(8) + 1 × Ui(34).
    ImGui::SetCursorPos(ImVec2(Ui(10), Ui(8) + float(Flow.Rows) * Ui(ToolbarRowPoints)));
    ++Flow.Rows;
  } else {
    ImGui::SameLine(0, Ui(16));
  }
  // Taken after the cursor has moved, whether right or down, so the next width is measured from
  // its true start.
  Flow.GroupStart = ImGui::GetCursorScreenPos();
}

void StudioWindow::DrawStatusBar(const HostView &view) {
  ImDrawList *draw = ImGui::GetWindowDrawList();
  const ImVec2 at = ImGui::GetWindowPos();
  draw->AddRectFilled(at, ImVec2(at.x + ImGui::GetWindowWidth(), at.y + ImGui::GetWindowHeight()),
                      IM_COL32(33, 33, 38, 255));
  draw->AddLine(at, ImVec2(at.x + ImGui::GetWindowWidth(), at.y),
                ImGui::GetColorU32(ImGuiCol_Border));
  ImGui::SetCursorPos(ImVec2(Ui(10), Ui(5)));
  const ImagePointer &frame = ShownImage(view, false);
  if (frame) {
    // FramePaths has to run parallel to Frames: ShownImage has checked the index against Frames
    // alone.
    const std::filesystem::path name(view.FramePaths[size_t(view.CurrentFrame)]);
    ImGui::Text("%s  %d x %d", name.filename().string().c_str(), frame->Width, frame->Height);
  } else {
    ImGui::TextDisabled("%s", Text("No image: Open... (Ctrl+O)"));
  }
  ImGui::SameLine(0, 24);
  if (View.Pointer.x >= 0)
    ImGui::Text("%d, %d", int(View.Pointer.x), int(View.Pointer.y));
  else
    ImGui::TextDisabled("-");
  ImGui::SameLine(0, 24);
  // The translated text is the format itself, so its conversions have to take these two doubles.
  ImGui::Text(Text("Light %.2f, %.2f"), view.LightX, view.LightY);
  ImGui::SameLine(0, 24);
  // One message at a time, the first that applies: a notice hides the picking hint, that hides the
  // progress, and the time of the last render shows when none of them does.
  if (!Notice.empty() && NoticeShown())
    ImGui::TextColored(ImVec4(0.98f, 0.66f, 0.26f, 1), "%s", Notice.c_str());
  else if (view.Picking)
    ImGui::TextColored(ImVec4(0.98f, 0.66f, 0.26f, 1), "%s",
                       Text("Placing the light: click on the image"));
  else if (view.Rendering && !view.WholeSequence) {
    // A single frame's progress: the rows the plug-in has redrawn.
    const auto [done, total] = Host.RowProgress();
    ImGui::Text("%s", Text("Rendering..."));
    ImGui::SameLine();
    char rows[64];
    std::snprintf(rows, sizeof rows, Text("%d of %d rows"), done, total);
    // With a total of 0 the bar stays empty instead of dividing by it.
    ImGui::ProgressBar(total > 0 ? float(done) / float(total) : 0.0f, ImVec2(180, 0), rows);
  } else if (view.Rendering)
    ImGui::Text("%s", Text("Rendering..."));
  else if (view.Renders > 0)
    ImGui::TextDisabled(Text("Rendered in %.0f ms"), view.LastRenderMs);
  DrawNotices(view);
}

// The plug-in's word from the live render and the notes on options that
// changed nothing: one line, the rest in its tooltip.
void StudioWindow::DrawNotices(const HostView &view) {
  std::vector<std::string> lines;
  if (!view.LiveMessage.empty()) lines.push_back(view.LiveMessage);
  // The live message goes first, so it takes the line and the notes wait in the tooltip.
  lines.insert(lines.end(), view.Notes.begin(), view.Notes.end());
  if (lines.empty()) return;
  std::string first = lines[0];
  for (char &c : first)
    if (c == '\n') c = ' ';
  ImGui::SameLine(0, 24);
  // What does not fit the status line ends in "...": the tooltip has it all.
  std::string shown = first + (lines.size() > 1 ? "  (more)" : "");
  const float room = ImGui::GetContentRegionAvail().x - Ui(8);
  if (ImGui::CalcTextSize(shown.c_str()).x > room) {
    // Measures again with the dots after every letter taken off, since widths differ by letter.
    // With next to no room the text runs empty, and the loop still ends.
    while (!shown.empty() && ImGui::CalcTextSize((shown + "...").c_str()).x > room) {
      // One letter off, all of its UTF-8 bytes.
      while (!shown.empty() && (static_cast<unsigned char>(shown.back()) & 0xC0) == 0x80)
        shown.pop_back();
      // What is left is the first byte of the letter: for "é", bytes C3 A9, the loop above takes
      // A9 and this takes C3.
      if (!shown.empty()) shown.pop_back();
    }
    shown += "...";
  }
  ImGui::TextColored(ImVec4(0.98f, 0.66f, 0.26f, 1), "%s", shown.c_str());
  NoteControl("livemessage");
  if (ImGui::IsItemHovered()) {
    std::string all;
    for (const std::string &line : lines)
      all += (all.empty() ? "" : "\n") + line;
    // Passed as an argument, not as the format, since a plug-in's message may contain a percent
    // sign.
    ImGui::SetTooltip("%s", all.c_str());
  }
}

// Sends the text of each edited box to the host as if typed, then ends the editing. Frame calls it
// before a key opens files, saves or quits.
void StudioWindow::CommitEdits(const HostView &view) {
  for (const auto &[number, text] : EditText) {
    const ItemView *item = view.Panel.Find(number);
    // The item may have left the panel since, and an unchanged text would make a needless change.
    if (item == nullptr || text == item->ValueText) continue;
    // Plain copies, because a lambda cannot capture a structured binding in C++17 and the entries
    // are gone after the clear below.
    const int32_t which = number;
    const std::string value = text;
    Change([which, value](HostSide &side) { side.Type(which, value); });
  }
  EditText.clear();
  // Ends the editing in ImGui too, so the box does not stay active with its entry gone.
  ImGui::ClearActiveID();
}

// Reports the rectangle of the item ImGui submitted last, so a call belongs directly after its
// control; without a watcher it does nothing.
void StudioWindow::NoteItem(int32_t item) const {
  if (Watcher) Watcher->ItemPlaced(item, ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
}

// The name stays the same in both languages, so a watcher can find a control without knowing its
// label.
void StudioWindow::NoteControl(const char *name) const {
  if (Watcher) Watcher->ControlPlaced(name, ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
}

} // namespace studio
