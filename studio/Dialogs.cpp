// The studio's modal dialogs: its own file dialog (the host's requester for
// the plug-in's presets, and opening images, saving, loading strokes), the
// plug-in's messages and About box, its confirmations, and the question
// before a save replaces a file. State: the StudioWindow's Files and Modals.
#include "studio/HostSide.h"
#include "studio/StudioFiles.h"
#include "studio/StudioWindow.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace studio {
namespace {

// Only the file's own extension is lowered, so the wanted one must be given in lower case with its
// dot: "Frame.PNG" passes for ".png". An empty one accepts every file.
bool HasExtension(const fs::path &path, const std::string &extension) {
  if (extension.empty()) return true;
  std::string ext = path.extension().string();
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
  // plain char can hold for bytes above 127.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return ext == extension;
}

} // namespace

void StudioWindow::OpenFileDialog(FileDialog::Purpose purpose, const std::string &proposed) {
  Files.For = purpose;
  Files.Saving = purpose == FileDialog::SaveImage || purpose == FileDialog::SaveSequence;
  Files.Folder = purpose == FileDialog::SaveSequence;
  Files.Selected.clear();
  Files.Anchor.clear();
  Files.JustOpened = true;
  switch (purpose) {
  case FileDialog::Requester:
    Files.Title = Text("Preset");
    Files.Extension = ".light";
    break;
  case FileDialog::OpenImages:
    Files.Title = Text("Open images");
    Files.Extension = ".png";
    break;
  case FileDialog::SaveImage:
    Files.Title = Text("Save the lit image");
    Files.Extension = ".png";
    break;
  case FileDialog::SaveSequence:
    Files.Title = Text("Save the lit frames into a folder");
    Files.Extension = ".png";
    break;
  case FileDialog::LoadStroke:
    Files.Title = Text("Load a stroke");
    Files.Extension = "";
    break;
  case FileDialog::SaveStroke:
    Files.Title = Text("Save the stroke");
    Files.Extension = ".txt";
    break;
  default: break;
  }
  // A proposed path names its folder and its file.
  fs::path path(proposed);
  std::error_code code;
  if (path.has_parent_path() && fs::is_directory(path.parent_path(), code)) {
    Files.Directory = path.parent_path().string();
    Files.Name = path.filename().string();
  } else {
    Files.Name = proposed;
  }
}

// Reached directly when no target exists, or after the user agrees to replace. The target is
// captured by copy because the caller's string may belong to a Modal that is erased right
// afterwards.
void StudioWindow::PostSave(FileDialog::Purpose purpose, const std::string &target) {
  if (purpose == FileDialog::SaveSequence)
    Post([target](HostSide &side) { side.SaveSequence(target); });
  else if (purpose == FileDialog::SaveStroke)
    Post([target](HostSide &side) { side.SaveStroke(target); });
  else
    Post([target](HostSide &side) { side.SaveFrame(target); });
}

namespace {

// The folder's entries, folders first, hidden ones and other extensions left
// out.
std::vector<fs::directory_entry> ListedEntries(const FileDialog &files) {
  std::error_code code;
  std::vector<fs::directory_entry> entries;
  for (fs::directory_iterator it(files.Directory, code), end; !code && it != end;
       it.increment(code)) {
    std::error_code c;
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    if (!it->is_directory(c) && !HasExtension(it->path(), files.Extension)) continue;
    entries.push_back(*it);
  }
  std::sort(entries.begin(), entries.end(),
            [](const fs::directory_entry &x, const fs::directory_entry &y) {
              std::error_code c;
              const bool dx = x.is_directory(c), dy = y.is_directory(c);
              return dx != dy ? dx : x.path().filename() < y.path().filename();
            });
  return entries;
}

// The images from the anchor (the last plain or Ctrl click) to name, both
// included, in the list's order.
std::vector<std::string> Range(const std::vector<fs::directory_entry> &entries,
                               const std::string &anchor, const std::string &name) {
  size_t from = entries.size(), to = entries.size();
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string each = entries[i].path().filename().string();
    if (each == anchor) from = i;
    if (each == name) to = i;
  }
  if (from == entries.size() || to == entries.size()) return {name};
  std::vector<std::string> range;
  for (size_t i = std::min(from, to); i <= std::max(from, to); ++i) {
    std::error_code c;
    if (!entries[i].is_directory(c)) range.push_back(entries[i].path().filename().string());
  }
  return range;
}

// The list of the folder: a double click opens a folder or takes a file;
// Ctrl adds images to the selection, Shift selects the images from the last
// one clicked. True when a file was double-clicked.
bool DrawFolderList(FileDialog &files, const StudioWindow &window) {
  bool finished = false;
  ImGui::BeginChild("##list", ImVec2(0, -70), true);
  if (ImGui::Selectable("../", false, ImGuiSelectableFlags_AllowDoubleClick) &&
      ImGui::IsMouseDoubleClicked(0))
    files.Directory = fs::path(files.Directory).parent_path().string();
  const std::vector<fs::directory_entry> entries = ListedEntries(files);
  for (const fs::directory_entry &entry : entries) {
    std::error_code c;
    const bool folder = entry.is_directory(c);
    const std::string name = entry.path().filename().string();
    std::vector<std::string> &selection = files.Selected;
    const bool selected = std::find(selection.begin(), selection.end(), name) != selection.end();
    const bool clicked =
        ImGui::Selectable((folder ? name + "/" : name).c_str(), selected || files.Name == name,
                          ImGuiSelectableFlags_AllowDoubleClick);
    window.NoteControl(("file:" + name).c_str());
    if (!clicked) continue;
    if (folder && ImGui::IsMouseDoubleClicked(0)) {
      files.Directory = entry.path().string();
      selection.clear();
    } else if (!folder || files.Folder) {
      const ImGuiIO &io = ImGui::GetIO();
      const bool several = files.For == FileDialog::OpenImages && !folder;
      if (several && io.KeyShift && !files.Anchor.empty()) {
        selection = Range(entries, files.Anchor, name);
      } else if (several && io.KeyCtrl) {
        if (selected)
          selection.erase(std::find(selection.begin(), selection.end(), name));
        else
          selection.push_back(name);
        files.Anchor = name;
      } else {
        selection = {name};
        files.Anchor = name;
      }
      files.Name = name;
      if (!folder && ImGui::IsMouseDoubleClicked(0)) finished = true;
    }
  }
  ImGui::EndChild();
  return finished;
}

// The paths chosen: the selection, or the name typed (a whole path or a name
// in the folder). A folder typed is entered instead; empty while nothing is
// chosen.
std::vector<std::string> ChosenPaths(FileDialog &files) {
  std::vector<std::string> paths;
  const std::vector<std::string> names =
      files.Selected.size() > 1 ? files.Selected : std::vector<std::string>{files.Name};
  for (const std::string &name : names) {
    if (name.empty()) continue;
    const fs::path p(name);
    paths.push_back(p.is_absolute() ? p.string() : (fs::path(files.Directory) / p).string());
  }
  std::error_code code;
  if (paths.size() == 1 && !files.Folder && fs::is_directory(paths[0], code)) {
    files.Directory = paths[0];
    files.Name.clear();
    paths.clear();
  }
  return paths;
}

} // namespace

// The file dialog, while one is open; when it closes, what it was for happens
// with the paths chosen (none: cancelled).
void StudioWindow::DrawFileDialog(const HostView &view, ImVec2 centre) {
  if (!ImGui::IsPopupOpen("##files")) ImGui::OpenPopup("##files");
  Files.OnScreen = true;
  ImGui::SetNextWindowPos(centre, ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(Ui(560), Ui(420)), ImGuiCond_Appearing);
  bool closed = false;
  std::vector<std::string> chosen;
  if (ImGui::BeginPopupModal("##files", nullptr, ImGuiWindowFlags_NoSavedSettings)) {
    ImGui::TextUnformatted(Files.Title.c_str());
    ImGui::TextDisabled("%s", Files.Directory.c_str());
    ImGui::Separator();
    bool finished = DrawFolderList(Files, *this);
    char buffer[4096];
    std::snprintf(buffer, sizeof buffer, "%s", Files.Name.c_str());
    if (Files.JustOpened) ImGui::SetKeyboardFocusHere();
    ImGui::SetNextItemWidth(-190);
    if (ImGui::InputText("##name", buffer, sizeof buffer, ImGuiInputTextFlags_EnterReturnsTrue))
      finished = true;
    if (Files.Name != buffer) {
      Files.Name = buffer;
      Files.Selected.clear();
    }
    ImGui::SameLine();
    if (ImGui::Button(Files.Saving ? Text("Save") : Text("Open"), ImVec2(Ui(86), 0)))
      finished = true;
    NoteControl("fileok");
    ImGui::SameLine();
    const bool cancelled = ImGui::Button(Text("Cancel"), ImVec2(Ui(86), 0)) ||
                           ImGui::IsKeyPressed(SDL_SCANCODE_ESCAPE);
    if (finished) chosen = ChosenPaths(Files);
    closed = cancelled || !chosen.empty();
    if (closed) ImGui::CloseCurrentPopup();
    Files.JustOpened = false;
    ImGui::EndPopup();
  }
  if (!closed) return;
  const FileDialog::Purpose purpose = Files.For;
  Files.For = FileDialog::None;
  Files.OnScreen = false;
  if (purpose == FileDialog::Requester) {
    QuestionOpen = false;
    Host.AnswerFile(!chosen.empty() ? std::optional<std::string>(chosen[0]) : std::nullopt);
  } else if (!chosen.empty()) {
    FilesChosen(view, purpose, std::move(chosen));
  }
}

void StudioWindow::FilesChosen(const HostView &view, FileDialog::Purpose purpose,
                               std::vector<std::string> paths) {
  if (purpose == FileDialog::OpenImages) {
    std::sort(paths.begin(), paths.end());
    Change([paths](HostSide &side) { side.OpenFrames(paths); });
    View.Fit = true;
    return;
  }
  if (purpose == FileDialog::LoadStroke) {
    const std::string path = paths[0];
    Change([path](HostSide &side) { side.LoadStroke(path); });
    return;
  }
  // An image is saved as PNG under a name that says so: .png is added to a
  // name without an extension, another extension is refused (the bytes would
  // not be what the name says).
  if (purpose == FileDialog::SaveImage) {
    const fs::path target(paths[0]);
    if (!target.has_extension()) {
      paths[0] += ".png";
    } else if (!HasExtension(target, ".png")) {
      ShowMessage(target.filename().string() +
                  ": the studio saves PNG images only. Give a name ending in .png, or no "
                  "extension (.png is added).");
      return;
    }
  }
  // Saving asks before it replaces anything.
  std::vector<std::string> targets;
  if (purpose == FileDialog::SaveSequence)
    targets = SequenceFramePaths(paths[0], view.FramePaths);
  else
    targets.push_back(paths[0]);
  const std::vector<std::string> existing = ExistingTargets(targets);
  if (existing.empty()) {
    PostSave(purpose, paths[0]);
    return;
  }
  Modal ask;
  ask.Which = Modal::Overwrite;
  ask.SaveFor = purpose;
  ask.Target = paths[0];
  ask.Text = existing.size() == 1 ? existing[0] + " exists already. Replace it?"
                                  : std::to_string(existing.size()) + " frames exist already in " +
                                        paths[0] + ". Replace them?";
  ask.First = Text("Replace");
  ask.Second = Text("Cancel");
  Modals.push_back(ask);
}

// The first of the waiting messages and questions; its answer goes where it
// came from.
void StudioWindow::DrawModal(ImVec2 centre) {
  Modal &modal = Modals.front();
  if (!ImGui::IsPopupOpen("##modal")) ImGui::OpenPopup("##modal");
  ImGui::SetNextWindowPos(centre, ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
  if (!ImGui::BeginPopupModal("##modal", nullptr,
                              ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                                  ImGuiWindowFlags_NoTitleBar))
    return;
  ImGui::Dummy(ImVec2(300, 2));
  ImGui::TextColored(ImVec4(0.98f, 0.66f, 0.26f, 1), "Solvane");
  ImGui::Separator();
  ImGui::PushTextWrapPos(460);
  ImGui::TextUnformatted(modal.Text.c_str());
  ImGui::PopTextWrapPos();
  ImGui::Spacing();
  int answer = -1;
  const bool keys = modal.FramesShown++ > 0;
  if (modal.Which == Modal::Message) {
    if (ImGui::Button(Text("OK"), ImVec2(Ui(96), 0)) ||
        (keys &&
         (ImGui::IsKeyPressed(SDL_SCANCODE_RETURN) || ImGui::IsKeyPressed(SDL_SCANCODE_ESCAPE))))
      answer = 1;
  } else {
    if (ImGui::Button(modal.First.c_str(), ImVec2(Ui(110), 0)) ||
        (keys && ImGui::IsKeyPressed(SDL_SCANCODE_RETURN)))
      answer = 1;
    ImGui::SameLine();
    if (ImGui::Button(modal.Second.c_str(), ImVec2(Ui(110), 0)) ||
        (keys && ImGui::IsKeyPressed(SDL_SCANCODE_ESCAPE)))
      answer = 0;
  }
  if (answer >= 0) {
    if (modal.Which == Modal::Confirm) {
      QuestionOpen = false;
      Host.AnswerConfirm(answer == 1);
    }
    if (modal.Which == Modal::Overwrite && answer == 1) PostSave(modal.SaveFor, modal.Target);
    if (modal.Which == Modal::QuitUnsaved && answer == 1) Quit = true;
    ImGui::CloseCurrentPopup();
    Modals.erase(Modals.begin());
  }
  ImGui::EndPopup();
}

void StudioWindow::DropFinished() {
  std::vector<std::string> paths;
  paths.swap(DroppedPaths);
  if (Files.For != FileDialog::None || !Modals.empty()) {
    ShowNotice(Text("Close the dialog first, then drop the files again"));
    return;
  }
  std::vector<std::string> images, refused;
  for (const std::string &path : paths) {
    if (HasExtension(path, ".png"))
      images.push_back(path);
    else if (HasExtension(path, ".light"))
      Change([path](HostSide &side) { side.LoadPreset(path); });
    else if (HasExtension(path, ".txt"))
      Change([path](HostSide &side) { side.LoadStroke(path); });
    else
      refused.push_back(fs::path(path).filename().string());
  }
  if (!images.empty()) FilesChosen(*Host.View(), FileDialog::OpenImages, images);
  if (!refused.empty()) {
    std::string names;
    for (const std::string &name : refused)
      names += (names.empty() ? "" : ", ") + name;
    char text[4200];
    std::snprintf(text, sizeof text,
                  Text("Not opened: %s. The studio takes PNG images, .light presets and .txt "
                       "strokes."),
                  names.c_str());
    ShowMessage(text);
  }
}

void StudioWindow::DrawDialogs(const HostView &view) {
  const ImGuiViewport *viewport = ImGui::GetMainViewport();
  const ImVec2 centre(viewport->Pos.x + viewport->Size.x / 2,
                      viewport->Pos.y + viewport->Size.y / 2);
  // One dialog at a time, so that none closes another: ImGui's modals at the
  // same level replace each other. The one on the screen stays until it is
  // answered; a file dialog not shown yet waits for the messages before it.
  if (Files.For != FileDialog::None && (Files.OnScreen || Modals.empty()))
    DrawFileDialog(view, centre);
  else if (!Modals.empty())
    DrawModal(centre);
}

} // namespace studio
