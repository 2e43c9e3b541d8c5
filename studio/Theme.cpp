// A calm dark theme with one warm accent, the colour of the light.
#include "studio/Theme.h"

#include <imgui.h>

#include <cstdio>

namespace studio {

void ApplyTheme(float scale, float density) {
  ImGui::GetStyle() = ImGuiStyle(); // the sizes are scaled from ImGui's own
  ImGuiStyle &style = ImGui::GetStyle();
  ImGui::StyleColorsDark(&style);
  style.WindowRounding = 6;
  style.FrameRounding = 3;
  style.PopupRounding = 4;
  style.GrabRounding = 3;
  style.ScrollbarRounding = 3;
  style.WindowBorderSize = 1;
  style.FrameBorderSize = 1;
  style.WindowPadding = ImVec2(10, 8);
  style.FramePadding = ImVec2(6, 3);
  style.ItemSpacing = ImVec2(8, 6);
  ImVec4 *c = style.Colors;
  const ImVec4 accent(0.98f, 0.66f, 0.26f, 1.0f);
  c[ImGuiCol_WindowBg] = ImVec4(0.13f, 0.13f, 0.15f, 0.98f);
  c[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0); // the cleared frame shows through
  c[ImGuiCol_PopupBg] = ImVec4(0.15f, 0.15f, 0.17f, 0.98f);
  c[ImGuiCol_Border] = ImVec4(0.30f, 0.30f, 0.34f, 1.0f);
  c[ImGuiCol_FrameBg] = ImVec4(0.19f, 0.19f, 0.22f, 1.0f);
  c[ImGuiCol_FrameBgHovered] = ImVec4(0.25f, 0.25f, 0.29f, 1.0f);
  c[ImGuiCol_FrameBgActive] = ImVec4(0.30f, 0.28f, 0.26f, 1.0f);
  c[ImGuiCol_TitleBg] = ImVec4(0.16f, 0.16f, 0.18f, 1.0f);
  c[ImGuiCol_TitleBgActive] = ImVec4(0.22f, 0.19f, 0.16f, 1.0f);
  c[ImGuiCol_Button] = ImVec4(0.24f, 0.24f, 0.28f, 1.0f);
  c[ImGuiCol_ButtonHovered] = ImVec4(0.34f, 0.30f, 0.26f, 1.0f);
  c[ImGuiCol_ButtonActive] = ImVec4(0.55f, 0.40f, 0.20f, 1.0f);
  c[ImGuiCol_Header] = ImVec4(0.30f, 0.26f, 0.22f, 1.0f);
  c[ImGuiCol_HeaderHovered] = ImVec4(0.42f, 0.33f, 0.22f, 1.0f);
  c[ImGuiCol_HeaderActive] = ImVec4(0.55f, 0.40f, 0.20f, 1.0f);
  c[ImGuiCol_CheckMark] = accent;
  c[ImGuiCol_SliderGrab] = accent;
  c[ImGuiCol_SliderGrabActive] = ImVec4(1.0f, 0.78f, 0.42f, 1.0f);
  c[ImGuiCol_PlotHistogram] = accent;
  c[ImGuiCol_NavHighlight] = accent;
  c[ImGuiCol_Separator] = ImVec4(0.30f, 0.30f, 0.34f, 1.0f);
  c[ImGuiCol_Text] = ImVec4(0.90f, 0.90f, 0.92f, 1.0f);
  c[ImGuiCol_TextDisabled] = ImVec4(0.45f, 0.45f, 0.48f, 1.0f);
  style.ScaleAllSizes(scale);

  // DejaVu Sans when the system has it (Debian's fonts-dejavu-core); ImGui's
  // own font otherwise. Both hold the accented letters of the French panel;
  // DejaVu also the Latin, Greek and Cyrillic letters of file names.
  ImGuiIO &io = ImGui::GetIO();
  io.FontGlobalScale = 1.0f / density;
  const char *font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (FILE *probe = std::fopen(font, "rb")) {
    std::fclose(probe);
    static const ImWchar ranges[] = {0x0020, 0x024F, 0x0370, 0x03FF, 0x0400, 0x052F, 0x1E00,
                                     0x1EFF, 0x2000, 0x206F, 0x20A0, 0x20BF, 0};
    io.Fonts->Clear();
    io.Fonts->AddFontFromFileTTF(font, 15.0f * scale * density, nullptr, ranges);
  } else {
    ImFontConfig config;
    config.SizePixels = 13.0f * scale * density;
    io.Fonts->Clear();
    io.Fonts->AddFontDefault(&config);
  }
}

} // namespace studio
