// The timeline of a sequence: the frame slider, play and pause over the lit
// frames, rendering the whole sequence with its progress bar and the
// plug-in's status line. State: the StudioWindow's Playback record.
#include "studio/HostSide.h"
#include "studio/StudioWindow.h"

namespace studio {

void StudioWindow::DrawTimeline(const HostView &view) {
  const int32_t frames = int32_t(view.Frames.size());
  ImDrawList *draw = ImGui::GetWindowDrawList();
  const ImVec2 at = ImGui::GetWindowPos();
  draw->AddLine(at, ImVec2(at.x + ImGui::GetWindowWidth(), at.y),
                ImGui::GetColorU32(ImGuiCol_Border));
  ImGui::SetCursorPos(ImVec2(10, 8));
  if (ImGui::Button(Play.Playing ? "Pause" : "Play", ImVec2(64, 0))) Play.Playing = !Play.Playing;
  NoteControl("play");
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Play the lit frames (Space)");
  ImGui::SameLine();
  int32_t frame = view.CurrentFrame;
  ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - 190);
  if (ImGui::SliderInt("##frame", &frame, 0, frames - 1, "Frame %d")) {
    Play.Playing = false;
    Change([frame](HostSide &side) { side.SetFrame(frame); });
  }
  NoteControl("frameslider");
  ImGui::SameLine();
  ImGui::BeginDisabled(view.Rendering);
  if (ImGui::Button("Render sequence", ImVec2(170, 0)))
    Post([](HostSide &side) { side.RenderSequence(); });
  NoteControl("rendersequence");
  ImGui::EndDisabled();
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
    ImGui::SetTooltip("Apply to every frame; the light follows the stroke with Path = Stroke");

  // Which frames are lit, as ticks under the slider: lit with the current
  // settings, lit with older ones (stale: saving renders them again), not lit.
  ImGui::SetCursorPos(ImVec2(82, 38));
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x - 190;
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
  ImGui::Dummy(ImVec2(width, 6));
  NoteControl("ticks");
  if (ImGui::IsItemHovered())
    ImGui::SetTooltip("Lit frames (filled); outlined: lit before the last change, rendered "
                      "again when saved");
  if (view.Rendering && view.WholeSequence) {
    ImGui::SetCursorPos(ImVec2(82 + width + 8, 36));
    ImGui::ProgressBar(float(view.FramesDone) / float(std::max(1, view.FramesTotal)),
                       ImVec2(170, 14), "");
  }

  // Playback steps through the frames at 12 a second.
  const auto now = std::chrono::steady_clock::now();
  if (Play.Playing && now >= Play.Next) {
    Play.Next = now + std::chrono::milliseconds(83);
    const int32_t next = (view.CurrentFrame + 1) % frames;
    Post([next](HostSide &side) { side.SetFrame(next); });
  }
}

} // namespace studio
