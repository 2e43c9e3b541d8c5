// The export dialog for sprite work: which frames, the name pattern of the
// frames, a sprite sheet with its columns, an animated PNG at the playback
// rate; Export hands it all to the host thread. State: the StudioWindow's
// Exporting record.
#include "studio/HostSide.h"
#include "studio/StudioWindow.h"

#include <algorithm>
#include <filesystem>

namespace studio {
namespace {

// A text box over a std::string.
bool PathBox(const char *id, std::string &text, float width) {
  // The box edits a fixed buffer of 4095 characters plus the terminator. The string is written
  // back only when the user changes something, so merely drawing the box leaves it as it was.
  char buffer[4096];
  std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
  ImGui::SetNextItemWidth(width);
  const bool changed = ImGui::InputText(id, buffer, sizeof buffer);
  if (changed) text = buffer;
  return changed;
}

} // namespace

// Prepares the request that DrawExport then edits in place. The check for frames keeps Last from
// becoming -1; reading FramePaths[0] relies on there being a path whenever there is a frame.
void StudioWindow::OpenExport(const HostView &view) {
  if (view.Frames.empty()) return;
  Exporting.Open = true;
  ExportRequest &r = Exporting.Request;
  // The range goes back to the whole sequence at each opening: 12 frames give 0 to 11.
  r.First = 0;
  r.Last = int32_t(view.Frames.size()) - 1;
  // The defaults lie in an export folder beside the first source: /art/hero01.png gives
  // /art/export/hero01-sheet.png.
  const std::filesystem::path folder =
      std::filesystem::absolute(view.FramePaths[0]).parent_path() / "export";
  const std::string stem = std::filesystem::path(view.FramePaths[0]).stem().string();
  // Only empty paths are filled, so a typed path survives reopening, and clearing a box brings its
  // default back at the next opening.
  if (r.Pattern.empty()) r.Pattern = (folder / "frame%04d.png").string();
  if (r.SheetPath.empty()) r.SheetPath = (folder / (stem + "-sheet.png")).string();
  if (r.AnimatedPath.empty()) r.AnimatedPath = (folder / (stem + "-preview.png")).string();
}

// Runs once per interface frame while the dialog is open. The widgets write straight into
// Exporting.Request, so the choices last from one draw to the next and after closing.
void StudioWindow::DrawExport(const HostView &view) {
  if (!Exporting.Open) return;
  ExportRequest &r = Exporting.Request;
  const int32_t frames = int32_t(view.Frames.size());
  ImGui::SetNextWindowSize(ImVec2(620, 0), ImGuiCond_Always);
  ImGui::SetNextWindowPos(ImVec2(80, 90), ImGuiCond_Appearing);
  // Cleared by the window's close box or by Export, and stored only after End, so the window is
  // still drawn to its end in that frame.
  bool open = true;
  // ImGui takes the window's identity from the part after ###, so the visible title can change
  // without making it another window.
  const std::string title = std::string(Text("Export")) + "###export";
  if (ImGui::Begin(title.c_str(), &open,
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse)) {
    ImGui::TextUnformatted(Text("Frames"));
    ImGui::SameLine(120);
    ImGui::SetNextItemWidth(100);
    ImGui::InputInt("##first", &r.First);
    NoteControl("export.first");
    ImGui::SameLine();
    ImGui::TextUnformatted(Text("to"));
    ImGui::SameLine();
    ImGui::SetNextItemWidth(100);
    ImGui::InputInt("##last", &r.Last);
    NoteControl("export.last");
    // First is settled before Last because it is Last's lower bound. With 10 frames, 12 to 4
    // becomes 9 to 9. The max with 0 keeps the clamp's bounds in order when there are no frames.
    r.First = std::clamp(r.First, 0, std::max(0, frames - 1));
    r.Last = std::clamp(r.Last, r.First, std::max(0, frames - 1));
    ImGui::Separator();
    ImGui::Checkbox(Text("Each frame"), &r.Frames);
    NoteControl("export.frames");
    ImGui::SameLine(160);
    PathBox("##pattern", r.Pattern, -1);
    NoteControl("export.pattern");
    if (ImGui::IsItemHovered())
      ImGui::SetTooltip("%s", Text("The name of each frame: %04d is its number in the sequence"));
    ImGui::Checkbox(Text("Sprite sheet"), &r.Sheet);
    NoteControl("export.sheet");
    ImGui::SameLine(160);
    // A negative width stops short of the right edge by that much, leaving room for the columns
    // box on the same row.
    PathBox("##sheet", r.SheetPath, -150);
    NoteControl("export.sheetpath");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(90);
    ImGui::InputInt(Text("columns"), &r.Columns);
    r.Columns = std::clamp(r.Columns, 0, 1024);
    NoteControl("export.columns");
    if (ImGui::IsItemHovered())
      ImGui::SetTooltip("%s", Text("Frames side by side in a row; 0: a grid as square as can be"));
    ImGui::Checkbox(Text("Animated PNG"), &r.Animated);
    NoteControl("export.animated");
    ImGui::SameLine(160);
    PathBox("##animated", r.AnimatedPath, -1);
    NoteControl("export.animatedpath");
    if (ImGui::IsItemHovered())
      ImGui::SetTooltip("%s", Text("An animated preview at the playback rate, looping"));
    ImGui::Separator();
    ImGui::BeginDisabled(view.Rendering || (!r.Frames && !r.Sheet && !r.Animated));
    if (ImGui::Button(Text("Export"), ImVec2(Ui(120), 0))) {
      // The playback rate goes into a copy, and the lambda owns that copy, so later edits in the
      // dialog can't reach an export already posted.
      ExportRequest request = r;
      request.Rate = Play.Rate;
      Post([request](HostSide &side) { side.Export(request); });
      open = false;
    }
    ImGui::EndDisabled();
    NoteControl("export.go");
    ImGui::SameLine();
    ImGui::TextDisabled("%s", Text("The frames are lit with the current settings first"));
  }
  // ImGui wants End for each Begin, even when Begin returned false.
  ImGui::End();
  Exporting.Open = open;
}

} // namespace studio
