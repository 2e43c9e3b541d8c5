// The gradient editor: the host's colour range as stops (an entry, a colour
// with its alpha from a picker or typed as hex), a preview over a
// checkerboard, and Take, which gives the range to the plug-in's Colors
// button through the host thread. State: the StudioWindow's Gradient record.
#include "studio/HostSide.h"
#include "studio/StudioWindow.h"

#include <algorithm>

namespace studio {
namespace {

// Empty or unreadable text gives opaque white from 0 to 255, so the editor has stops to show.
std::vector<hostkit::GradientStop> StopsOf(const std::string &text) {
  std::vector<hostkit::GradientStop> stops;
  std::string error;
  if (text.empty() || !hostkit::ParseGradientStops(text, stops, error))
    return {hostkit::GradientStop{{255, 255, 255, 255}, 0},
            hostkit::GradientStop{{255, 255, 255, 255}, 255}};
  // Evenly spaced stops get the entries they stand nearest.
  const size_t gaps = std::max<size_t>(1, stops.size() - 1);
  // A negative entry marks a stop without a place of its own. Five stops make four gaps and land
  // on 0, 64, 128, 191 and 255; the added gaps / 2 does the rounding. A lone stop lands on 0,
  // since gaps is at least 1.
  for (size_t k = 0; k < stops.size(); ++k)
    if (stops[k].Entry < 0) stops[k].Entry = int32_t((k * 255 + gaps / 2) / gaps);
  return stops;
}

} // namespace

// Each opening loads the stops afresh from the view, replacing edits that were not taken.
void StudioWindow::OpenGradientEditor(const HostView &view) {
  Gradient.Open = true;
  Gradient.Stops = StopsOf(view.Gradient);
}

// Each draw sorts the stops, formats them as text and parses that text into a range. Preview, Add
// stop and Take all use this one result, so an edit made in the rows below shows up in them at the
// next draw.
void StudioWindow::DrawGradientEditor(const HostView &) {
  if (!Gradient.Open) return;
  ImGui::SetNextWindowSize(ImVec2(430, 0), ImGuiCond_Always);
  ImGui::SetNextWindowPos(ImVec2(60, 80), ImGuiCond_Appearing);
  bool open = true;
  const std::string title = std::string(Text("Light colours")) + "###gradient";
  if (!ImGui::Begin(title.c_str(), &open,
                    ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse)) {
    // End is due here too, and the close box must still count when the contents are skipped.
    ImGui::End();
    Gradient.Open = open;
    return;
  }
  std::vector<hostkit::GradientStop> &stops = Gradient.Stops;
  // Stops stay in entry order; two at one entry make a hard edge.
  std::stable_sort(stops.begin(), stops.end(),
                   [](const auto &a, const auto &b) { return a.Entry < b.Entry; });
  const std::string text = hostkit::FormatGradientStops(stops);
  hostkit::ColourRange range;
  std::string error;
  const bool valid = hostkit::ParseGradient(text, range, error);

  // The preview: the range from the light's centre (left) to its edge.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x, height = 28;
  ImDrawList *draw = ImGui::GetWindowDrawList();
  // The texture coordinates run past 1, one copy per 12 pixels, so the checkerboard relies on the
  // texture repeating.
  draw->AddImage(CheckerTexture.Handle(), at, ImVec2(at.x + width, at.y + height), ImVec2(0, 0),
                 ImVec2(width / 12, height / 12));
  if (valid)
    for (int32_t i = 0; i < 256; ++i) {
      const auto &c = range[size_t(i)];
      // The extra half pixel overlaps the next strip and hides seams where strip edges fall
      // between pixels.
      draw->AddRectFilled(ImVec2(at.x + width * float(i) / 256, at.y),
                          ImVec2(at.x + width * float(i + 1) / 256 + 0.5f, at.y + height),
                          IM_COL32(c[0], c[1], c[2], c[3]));
    }
  for (const hostkit::GradientStop &stop : stops) {
    // The half centres the marker on its entry's strip: entry 0 points at 0.5/256 of the width,
    // not at the edge.
    const float x = at.x + width * (float(stop.Entry) + 0.5f) / 256;
    draw->AddTriangleFilled(ImVec2(x, at.y + height - 7), ImVec2(x - 5, at.y + height + 2),
                            ImVec2(x + 5, at.y + height + 2), IM_COL32(255, 255, 255, 230));
  }
  // Draw list shapes take no layout space. The dummy reserves it, with room for the markers that
  // reach below the strip.
  ImGui::Dummy(ImVec2(width, height + 6));
  NoteControl("gradient.preview");

  // Removal waits until the loop is over, since erasing inside it would shift the stops and
  // invalidate the reference the row is using.
  int32_t remove = -1;
  for (size_t k = 0; k < stops.size(); ++k) {
    // The rows share labels such as ##entry; the pushed index keeps their ImGui identities apart.
    ImGui::PushID(int(k));
    hostkit::GradientStop &stop = stops[k];
    int entry = stop.Entry;
    ImGui::SetNextItemWidth(110);
    if (ImGui::InputInt("##entry", &entry, 1, 16)) stop.Entry = std::clamp(entry, 0, 255);
    if (ImGui::IsItemHovered())
      ImGui::SetTooltip("%s", Text("Where the stop sits: 0 at the light, 255 at its falloff"));
    NoteControl(("gradient.entry" + std::to_string(k)).c_str());
    ImGui::SameLine();
    float colour[4] = {stop.Colour[0] / 255.0f, stop.Colour[1] / 255.0f, stop.Colour[2] / 255.0f,
                       stop.Colour[3] / 255.0f};
    ImGui::SetNextItemWidth(190);
    // The bytes are rewritten only on an edit, rounded to the nearest: 0.5 becomes 128.
    if (ImGui::ColorEdit4("##colour", colour,
                          ImGuiColorEditFlags_DisplayHex | ImGuiColorEditFlags_AlphaBar |
                              ImGuiColorEditFlags_AlphaPreviewHalf | ImGuiColorEditFlags_Uint8))
      for (size_t c = 0; c < 4; ++c)
        stop.Colour[c] = uint8_t(std::clamp(colour[c], 0.0f, 1.0f) * 255.0f + 0.5f);
    NoteControl(("gradient.colour" + std::to_string(k)).c_str());
    ImGui::SameLine();
    // The last stop can't be removed, so the list never runs empty here.
    ImGui::BeginDisabled(stops.size() <= 1);
    if (ImGui::Button("x")) remove = int32_t(k);
    ImGui::EndDisabled();
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
      ImGui::SetTooltip("%s", Text("Remove this stop"));
    NoteControl(("gradient.remove" + std::to_string(k)).c_str());
    ImGui::PopID();
  }
  if (remove >= 0) stops.erase(stops.begin() + remove);

  if (ImGui::Button(Text("Add stop"))) {
    // Halfway along the widest gap, in the colour the range has there.
    size_t widest = 0;
    // Starting below zero lets even a gap of 0 be chosen, and the strict comparison keeps the
    // leftmost of equal gaps.
    int32_t gap = -1;
    for (size_t k = 1; k < stops.size(); ++k)
      if (stops[k].Entry - stops[k - 1].Entry > gap) {
        gap = stops[k].Entry - stops[k - 1].Entry;
        widest = k - 1;
      }
    hostkit::GradientStop added;
    // Stops at 0, 100 and 255 have their widest gap after 100, so the new one sits at 177. A lone
    // stop has no gap, and the new one goes to 128.
    added.Entry = stops.size() > 1 ? (stops[widest].Entry + stops[widest + 1].Entry) / 2 : 128;
    if (valid) added.Colour = range[size_t(added.Entry)];
    // Appended out of order; the sort at the next draw puts it in place.
    stops.push_back(added);
  }
  NoteControl("gradient.add");
  ImGui::SameLine();
  // The text is captured by value because the change outlives this draw. A press does nothing
  // while the text doesn't parse.
  if (ImGui::Button(Text("Take")) && valid) {
    Change([text](HostSide &side) { side.SetGradient(text); });
  }
  NoteControl("gradient.take");
  if (ImGui::IsItemHovered())
    ImGui::SetTooltip("%s", Text("Give this range to the Colors button: the light takes it"));
  ImGui::SameLine();
  ImGui::TextDisabled("%s", text.c_str());
  ImGui::End();
  Gradient.Open = open;
}

} // namespace studio
