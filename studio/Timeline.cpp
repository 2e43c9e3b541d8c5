// The timeline of a sequence: the frame slider, play and pause over the lit
// frames at the rate set, the onion skin's switch, rendering the whole
// sequence with its progress bar. State: the StudioWindow's Playback record.
#include "studio/HostSide.h"
#include "studio/StudioWindow.h"

#include <algorithm>

namespace studio {

void StudioWindow::DrawTimeline(const HostView &view) {
  const int32_t frames = int32_t(view.Frames.size());
  ImDrawList *draw = ImGui::GetWindowDrawList();
  const ImVec2 at = ImGui::GetWindowPos();
  draw->AddLine(at, ImVec2(at.x + ImGui::GetWindowWidth(), at.y),
                ImGui::GetColorU32(ImGuiCol_Border));
  ImGui::SetCursorPos(ImVec2(Ui(10), Ui(8)));
  if (ImGui::Button(Play.Playing ? Text("Pause") : Text("Play"), ImVec2(Ui(64), 0)))
    Play.Playing = !Play.Playing;
  NoteControl("play");
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", Text("Play the lit frames (Space)"));
  ImGui::SameLine();
  // The rate is the store's; a change goes there.
  int rate = Play.Rate;
  ImGui::SetNextItemWidth(Ui(92));
  if (ImGui::InputInt("##fps", &rate, 1, 5)) {
    Play.Rate = std::clamp(rate, 1, 60);
    const int32_t kept = Play.Rate;
    Post([kept](HostSide &side) { side.SetPlaybackRate(kept); });
  }
  NoteControl("fps");
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", Text("Playback rate, frames a second"));
  ImGui::SameLine(0, 4);
  ImGui::TextDisabled("%s", Text("fps"));
  ImGui::SameLine();
  ImGui::Checkbox(Text("Onion"), &View.Onion);
  NoteControl("onion");
  if (ImGui::IsItemHovered())
    ImGui::SetTooltip("%s", Text("Show the frames before and after faintly (O)"));
  ImGui::SameLine();
  int32_t frame = view.CurrentFrame;
  ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - Ui(278));
  if (ImGui::SliderInt("##frame", &frame, 0, frames - 1, Text("Frame %d"))) {
    Play.Playing = false;
    Change([frame](HostSide &side) { side.SetFrame(frame); });
  }
  NoteControl("frameslider");
  const ImVec2 sliderMin = ImGui::GetItemRectMin();
  const float width = ImGui::GetItemRectSize().x;
  ImGui::SameLine();
  ImGui::BeginDisabled(view.Rendering);
  if (ImGui::Button(Text("Export..."), ImVec2(Ui(80), 0))) OpenExport(view);
  NoteControl("export");
  if (ImGui::IsItemHovered())
    ImGui::SetTooltip("%s", Text("Frames by a name pattern, a sprite sheet, an animated PNG"));
  ImGui::SameLine();
  if (ImGui::Button(Text("Render sequence"), ImVec2(Ui(170), 0)))
    Post([](HostSide &side) { side.RenderSequence(); });
  NoteControl("rendersequence");
  ImGui::EndDisabled();
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
    ImGui::SetTooltip(
        "%s", Text("Apply to every frame; the light follows the stroke with Path = Stroke"));

  // Which frames are lit, as ticks under the slider: lit with the current
  // settings, lit with older ones (stale: saving renders them again), not lit.
  const ImVec2 start(sliderMin.x, ImGui::GetWindowPos().y + Ui(38));
  for (int32_t i = 0; i < frames; ++i) {
    const float x = start.x + width * (float(i) + 0.5f) / float(frames);
    const bool lit = view.Lit[size_t(i)] != nullptr;
    const bool fresh = size_t(i) < view.Fresh.size() && view.Fresh[size_t(i)];
    const ImVec2 a(x - 2, start.y), b(x + 2, start.y + 6);
    if (fresh)
      draw->AddRectFilled(a, b, IM_COL32(250, 168, 66, 255), 1);
    else if (lit)
      draw->AddRect(a, b, IM_COL32(250, 168, 66, 255), 1);
    else
      draw->AddRectFilled(a, b, IM_COL32(80, 80, 86, 255), 1);
  }
  ImGui::SetCursorScreenPos(start);
  ImGui::Dummy(ImVec2(width, 6));
  NoteControl("ticks");
  if (ImGui::IsItemHovered())
    ImGui::SetTooltip("%s", Text("Lit frames (filled); outlined: lit before the last change, "
                                 "rendered again when saved"));
  if (view.Rendering && view.WholeSequence) {
    ImGui::SetCursorScreenPos(ImVec2(start.x + width + 8, start.y - 2));
    ImGui::ProgressBar(float(view.FramesDone) / float(std::max(1, view.FramesTotal)),
                       ImVec2(170, 14), "");
  }

  // Playback steps through the frames at the rate set.
  const auto now = std::chrono::steady_clock::now();
  if (Play.Playing && now >= Play.Next) {
    Play.Next = now + std::chrono::microseconds(1000000 / std::max(1, Play.Rate));
    const int32_t next = (view.CurrentFrame + 1) % frames;
    Post([next](HostSide &side) { side.SetFrame(next); });
  }
}

} // namespace studio
