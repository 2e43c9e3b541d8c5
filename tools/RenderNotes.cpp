// The tool's notes: its session's panel, its words, its error stream. No
// state.
#include "tools/RenderNotes.h"

#include "tools/TerminalText.h"

#include <cstdio>

namespace solvanetool {

// Gives the hostkit note functions the tool's side of things: the session's panel, the tool's note
// words and stderr. The rules stay in hostkit, and a session without a host passes a null panel.
LightingInUse ReadLighting(ToolSession &session) {
  return hostkit::ReadLighting(session.Host ? session.Host->Panel() : nullptr);
}

std::vector<std::string> IneffectiveOptionNotes(const LightingInUse &lighting, bool opaque,
                                                const std::string &imageName) {
  return hostkit::IneffectiveOptionNotes(lighting, opaque, imageName, hostkit::ToolNoteWords());
}

std::string UnchangedNote(int32_t unchanged, int32_t total, const std::string &imageName,
                          bool explained) {
  return hostkit::UnchangedNote(unchanged, total, imageName, explained, hostkit::ToolNoteWords());
}

// Lines are taken as UTF-8 and converted for the terminal just before printing.
void PrintNotes(const std::vector<std::string> &lines) {
  for (const std::string &line : lines)
    if (!line.empty()) std::fprintf(stderr, "solvane: note: %s\n", Utf8ForTerminal(line).c_str());
}

} // namespace solvanetool
