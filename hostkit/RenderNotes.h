// What a host tells a user whose settings cannot change the image, or whose
// render changed no pixel: one note a line, naming the setting to change, so
// that a render that gives its input back unchanged never passes in silence.
// The rules are shared by the hosts; each names the settings in its own words
// (the tool's keys, the studio's panel labels). No state.
#pragma once

#include "hostkit/HostSession.h"
#include "hostkit/png/PngImage.h"
#include "platform/toolbox/ToolboxUser.h"

#include <string>
#include <vector>

namespace hostkit {

// The options of the panel as they stand before Apply.
struct LightingInUse {
  bool Lighten = false, Darken = false, Glow = false, Fade = false;
  int32_t SampleSize = 0, RenderMode = 0;
};
LightingInUse ReadLighting(TBDialog *panel);

// Whether every pixel's alpha is 255, in a PNG image or in the host's pixels.
bool FullyOpaque(const RgbaImage &image);
bool FullyOpaque(const HostImage &image, const ChannelOrder &order);

// How a host names the changes its notes suggest.
struct NoteWords {
  std::string RaiseSampling; // makes the edge options act in Low quality
  std::string TurnFadeOn;
  std::string MoreReach; // brings the light to the shapes
};
NoteWords ToolNoteWords();
NoteWords PanelNoteWords();

// The options that these settings make do nothing on an image like this one
// (named by imageName), one line each.
std::vector<std::string> IneffectiveOptionNotes(const LightingInUse &lighting, bool opaque,
                                                const std::string &imageName,
                                                const NoteWords &words);

// After the render: unchanged of total frames came out exactly as they went
// in. "" when some pixel changed in every frame. explained: an earlier note
// already said why.
std::string UnchangedNote(int32_t unchanged, int32_t total, const std::string &imageName,
                          bool explained, const NoteWords &words);

} // namespace hostkit
