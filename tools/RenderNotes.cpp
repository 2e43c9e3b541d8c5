// Notes on settings that change nothing (see the header). The rules follow
// the render pass: the edge probes of Low quality read an empty window when
// Sampling is 0 or less, and the edge light, the edge shade and the haze act
// only where alpha differs from 255. No state.
#include "tools/RenderNotes.h"

#include "settings/PanelItems.h"
#include "tools/TerminalText.h"

#include <cstdio>

namespace solvanetool {
namespace {

int32_t ItemValue(ToolSession &session, int32_t item) {
  TBUItemInfo info{};
  return FindPanelItem(session, item, info) && info.IntValue != nullptr ? *info.IntValue : 0;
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

LightingInUse ReadLighting(ToolSession &session) {
  LightingInUse lighting;
  lighting.Lighten = ItemValue(session, ItemLighted) != 0;
  lighting.Darken = ItemValue(session, ItemShaded) != 0;
  lighting.Glow = ItemValue(session, ItemHaze) != 0;
  lighting.Fade = ItemValue(session, ItemFade) != 0;
  lighting.SampleSize = ItemValue(session, ItemSampling);
  lighting.RenderMode = ItemValue(session, ItemQuality);
  return lighting;
}

bool FullyOpaque(const hostkit::RgbaImage &image) {
  for (size_t i = 3; i < image.Pixels.size(); i += 4)
    if (image.Pixels[i] != 255) return false;
  return true;
}

bool FullyOpaque(const hostkit::HostImage &image, const hostkit::ChannelOrder &order) {
  for (size_t i = size_t(order.Alpha); i < image.Pixels.size(); i += 4)
    if (image.Pixels[i] != 255) return false;
  return true;
}

std::vector<std::string> IneffectiveOptionNotes(const LightingInUse &lighting, bool opaque,
                                                const std::string &imageName) {
  std::vector<std::string> notes;
  std::vector<const char *> edges;
  if (lighting.Lighten) edges.push_back("Lighted");
  if (lighting.Darken) edges.push_back("Shaded");
  if (!edges.empty() && lighting.RenderMode == 0 && lighting.SampleSize <= 0)
    notes.push_back(Listed(edges) + " " + Verb(edges.size()) + " nothing with Sampling " +
                    std::to_string(lighting.SampleSize) +
                    " in Low quality: set SAMPLESIZE=1 or more (1 to 10), or RENDERMODE=1 for "
                    "High quality");
  std::vector<const char *> needTransparency = edges;
  if (lighting.Glow) needTransparency.push_back("Volumic Haze");
  if (opaque && !needTransparency.empty())
    notes.push_back(
        imageName + " has no transparency: " + Listed(needTransparency) + " " +
        (needTransparency.size() == 1 ? "acts" : "act") +
        " only where an image meets transparency" +
        (lighting.Fade ? "" : " (DISTANCEFADE=1 darkens what the light does not reach)"));
  return notes;
}

std::string UnchangedNote(int32_t unchanged, int32_t total, const std::string &imageName,
                          bool explained) {
  if (unchanged <= 0) return "";
  const std::string why =
      explained ? " (see above)"
                : ": move the light nearer the shapes (--light X,Y), widen its reach "
                  "(FALLOFF=...) or strengthen it (FORCE=..., SHADEFORCE=..., MULTIPLIER=...)";
  if (total == 1) return "the render changed no pixel of " + imageName + why;
  if (unchanged == total)
    return "the render changed no pixel of any of the " + std::to_string(total) + " frames" + why;
  return std::to_string(unchanged) + " of the " + std::to_string(total) +
         " frames came out unchanged";
}

void PrintNotes(const std::vector<std::string> &lines) {
  for (const std::string &line : lines)
    if (!line.empty()) std::fprintf(stderr, "solvane: note: %s\n", Utf8ForTerminal(line).c_str());
}

} // namespace solvanetool
