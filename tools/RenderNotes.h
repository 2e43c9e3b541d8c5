// What the tool tells a user whose settings cannot change the image, or whose
// render changed no pixel: one note a line, naming the setting to change, so
// that a run that writes its input back unchanged never passes in silence.
// No state.
#pragma once

#include "tools/ToolSession.h"
#include "hostkit/png/PngImage.h"

#include <string>
#include <vector>

namespace solvanetool {

// The options of the panel as they stand before Apply.
struct LightingInUse {
  bool Lighten = false, Darken = false, Glow = false, Fade = false;
  int32_t SampleSize = 0, RenderMode = 0;
};
LightingInUse ReadLighting(ToolSession &session);

// Whether every pixel's alpha is 255, in a PNG image or in the host's pixels.
bool FullyOpaque(const hostkit::RgbaImage &image);
bool FullyOpaque(const hostkit::HostImage &image, const hostkit::ChannelOrder &order);

// The options that these settings make do nothing on an image like this one
// (named by imageName), one line each.
std::vector<std::string> IneffectiveOptionNotes(const LightingInUse &lighting, bool opaque,
                                                const std::string &imageName);

// After the render: unchanged of total frames came out exactly as they went
// in. "" when some pixel changed in every frame. explained: an earlier note
// already said why.
std::string UnchangedNote(int32_t unchanged, int32_t total, const std::string &imageName,
                          bool explained);

// "solvane: note: LINE" for each non-empty line, on stderr.
void PrintNotes(const std::vector<std::string> &lines);

} // namespace solvanetool
