// The shortcuts overlay (F1 or ?): every key the studio knows, in its
// language, over the window until closed. State: the StudioWindow's
// ShortcutsOpen.
#include "studio/StudioWindow.h"

namespace studio {
namespace {

// Draws a centred window with a table of keys and what they do, and does nothing while
// ShortcutsOpen is false. The table is only shown: no key is bound from it, so a changed binding
// must be edited here as well. Descriptions go through Text for translation, while key names are
// drawn as they stand.
struct Shortcut {
  const char *Keys, *What;
};

constexpr Shortcut Shortcuts[] = {
    {"Ctrl+O", "Open images"},
    {"Ctrl+S", "Save the lit image or frames"},
    {"Ctrl+Q", "Quit"},
    {"Ctrl+Z", "Undo"},
    {"Ctrl+Shift+Z, Ctrl+Y", "Redo"},
    {"Ctrl+Shift+C", "Copy the command line of this render"},
    {"F5, Ctrl+Enter", "Apply"},
    {"Escape", "Stop the render"},
    {"P", "Place the light (then click on the image)"},
    {"L", "Live on or off"},
    {"F", "Fit the image"},
    {"1", "Actual pixels"},
    {"S", "Split before and after"},
    {"B", "Hold to see before"},
    {"D", "Draw the stroke"},
    {"Space", "Play or pause"},
    {"O", "Onion skin"},
    {"F1, ?", "These shortcuts"},
};

} // namespace

void StudioWindow::DrawShortcuts() {
  if (!ShortcutsOpen) return;
  const ImGuiViewport *viewport = ImGui::GetMainViewport();
  // Set every frame, with the pivot at the window's middle, so the overlay stays centred when the
  // main window is resized.
  ImGui::SetNextWindowPos(
      ImVec2(viewport->Pos.x + viewport->Size.x / 2, viewport->Pos.y + viewport->Size.y / 2),
      ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowBgAlpha(0.94f);
  // ImGui takes the window's identity from "###" onward, so a translated title still means the
  // same window.
  const std::string title = std::string(Text("Shortcuts")) + "###shortcuts";
  bool open = true;
  if (ImGui::Begin(title.c_str(), &open,
                   ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                       ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoFocusOnAppearing)) {
    if (ImGui::BeginTable("##keys", 2, ImGuiTableFlags_SizingFixedFit)) {
      for (const Shortcut &shortcut : Shortcuts) {
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        ImGui::TextColored(ImVec4(0.98f, 0.66f, 0.26f, 1), "%s", shortcut.Keys);
        ImGui::TableSetColumnIndex(1);
        ImGui::TextUnformatted(Text(shortcut.What));
      }
      ImGui::EndTable();
    }
    ImGui::Spacing();
    ImGui::TextDisabled("%s", Text("The panel's boxes: Up and Down step, the wheel too"));
    // These calls answer for the current window, so they must stay between Begin and End.
    const ImVec2 at = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    if (Watcher != nullptr)
      Watcher->ControlPlaced("shortcuts", at, ImVec2(at.x + size.x, at.y + size.y));
  }
  // End is due whatever Begin returned, whereas EndTable is called only when BeginTable returned
  // true.
  ImGui::End();
  // Begin clears the local flag when the close button is clicked; Escape closes the overlay too.
  if (!open || ImGui::IsKeyPressed(SDL_SCANCODE_ESCAPE)) ShortcutsOpen = false;
}

} // namespace studio
