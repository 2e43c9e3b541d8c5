// Notes on settings that change nothing (see the header). The rules follow
// the render pass: the edge probes of Low quality read an empty window when
// Sampling is 0 or less, and the edge light, the edge shade and the haze act
// only where alpha differs from 255. No state.
#include "hostkit/RenderNotes.h"

#include "settings/PanelItems.h"

namespace hostkit {
namespace {

// Turns panel settings and an image's alpha into sentences for the user. ReadLighting gathers the
// settings through ItemValue, where a missing panel, item or value reads as 0 and so as an option
// switched off. FullyOpaque gives the answer that IneffectiveOptionNotes takes as opaque, and
// UnchangedNote words the outcome after the render. Callers carry the values between these steps
// and choose the NoteWords.
int32_t ItemValue(TBDialog *panel, int32_t item) {
  TBUItemInfo info{};
  return panel != nullptr && TBUFindItem(panel, item, &info) != 0 && info.IntValue != nullptr
             ? *info.IntValue
             : 0;
}

// "Lighted", "Lighted and Shaded", "Lighted, Shaded and Volumic Haze".
std::string Listed(const std::vector<const char *> &names) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i)
    text += std::string(i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  return text;
}

const char *Verb(size_t count) { return count == 1 ? "changes" : "change"; }

} // namespace

LightingInUse ReadLighting(TBDialog *panel) {
  LightingInUse lighting;
  lighting.Lighten = ItemValue(panel, ItemLighted) != 0;
  lighting.Darken = ItemValue(panel, ItemShaded) != 0;
  lighting.Glow = ItemValue(panel, ItemHaze) != 0;
  lighting.Fade = ItemValue(panel, ItemFade) != 0;
  lighting.SampleSize = ItemValue(panel, ItemSampling);
  lighting.RenderMode = ItemValue(panel, ItemQuality);
  return lighting;
}

bool FullyOpaque(const RgbaImage &image) {
  // Alpha is the fourth byte of each RGBA pixel, hence the start at 3. An image without pixels
  // counts as opaque.
  for (size_t i = 3; i < image.Pixels.size(); i += 4)
    if (image.Pixels[i] != 255) return false;
  return true;
}

bool FullyOpaque(const HostImage &image, const ChannelOrder &order) {
  // The host's alpha may sit elsewhere in the four bytes, so the scan starts at the offset the
  // order states.
  for (size_t i = size_t(order.Alpha); i < image.Pixels.size(); i += 4)
    if (image.Pixels[i] != 255) return false;
  return true;
}

NoteWords ToolNoteWords() {
  return {"set SAMPLESIZE=1 or more (1 to 10), or RENDERMODE=1 for High quality", "DISTANCEFADE=1",
          "move the light nearer the shapes (--light X,Y), widen its reach (FALLOFF=...) or "
          "strengthen it (FORCE=..., SHADEFORCE=..., MULTIPLIER=...)"};
}

NoteWords PanelNoteWords() {
  return {"set Sampling to 1 or more (1 to 10), or Quality to High", "Fade",
          "move the light nearer the shapes (Set, or X and Y), widen its reach (Falloff) or "
          "strengthen it (Strength, Power, Density)"};
}

std::vector<std::string> IneffectiveOptionNotes(const LightingInUse &lighting, bool opaque,
                                                const std::string &imageName,
                                                const NoteWords &words) {
  std::vector<std::string> notes;
  std::vector<const char *> edges;
  if (lighting.Lighten) edges.push_back("Lighted");
  if (lighting.Darken) edges.push_back("Shaded");
  // With both edge options on, RenderMode 0 and SampleSize 0, this gives "Lighted and Shaded
  // change nothing with Sampling 0 in Low quality: " and the host's advice.
  if (!edges.empty() && lighting.RenderMode == 0 && lighting.SampleSize <= 0)
    notes.push_back(Listed(edges) + " " + Verb(edges.size()) + " nothing with Sampling " +
                    std::to_string(lighting.SampleSize) +
                    " in Low quality: " + words.RaiseSampling);
  // A copy, because the haze belongs only in the transparency note, not in the sampling one. Both
  // notes can come out of one call.
  std::vector<const char *> needTransparency = edges;
  if (lighting.Glow) needTransparency.push_back("Volumic Haze");
  if (opaque && !needTransparency.empty())
    notes.push_back(
        imageName + " has no transparency: " + Listed(needTransparency) + " " +
        (needTransparency.size() == 1 ? "acts" : "act") +
        " only where an image meets transparency" +
        (lighting.Fade ? "" : " (" + words.TurnFadeOn + " darkens what the light does not reach)"));
  return notes;
}

// With 5 frames, 5 unchanged gives the "any of the 5 frames" line with a reason, while 2 gives "2
// of the 5 frames came out unchanged" with none.
std::string UnchangedNote(int32_t unchanged, int32_t total, const std::string &imageName,
                          bool explained, const NoteWords &words) {
  if (unchanged <= 0) return "";
  const std::string why = explained ? " (see above)" : ": " + words.MoreReach;
  // Tested before the comparison below, which a single unchanged image would also satisfy and be
  // reported as "the 1 frames".
  if (total == 1) return "the render changed no pixel of " + imageName + why;
  if (unchanged == total)
    return "the render changed no pixel of any of the " + std::to_string(total) + " frames" + why;
  return std::to_string(unchanged) + " of the " + std::to_string(total) +
         " frames came out unchanged";
}

} // namespace hostkit
