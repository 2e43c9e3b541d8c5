// The tool's side of the notes on settings that change nothing (the rules
// are the host kit's, hostkit/RenderNotes.h): the panel's options read from
// the tool's session, and the notes printed. No state.
#pragma once

#include "hostkit/RenderNotes.h"
#include "tools/ToolSession.h"

#include <string>
#include <vector>

namespace solvanetool {

using hostkit::FullyOpaque;
using hostkit::LightingInUse;

LightingInUse ReadLighting(ToolSession &session);

// The notes in the tool's words (its --set keys and options).
std::vector<std::string> IneffectiveOptionNotes(const LightingInUse &lighting, bool opaque,
                                                const std::string &imageName);
std::string UnchangedNote(int32_t unchanged, int32_t total, const std::string &imageName,
                          bool explained);

// "solvane: note: LINE" for each non-empty line, on stderr.
void PrintNotes(const std::vector<std::string> &lines);

} // namespace solvanetool
