// The terminal's encoding for the texts the tool prints. The plug-in's texts
// are Latin-1; a terminal whose locale (or, on Windows, console code page)
// is Latin-1 gets those bytes as they are, every other one gets UTF-8, the
// common form of today's terminals and of the C locale's output by scripts.
#pragma once

#include <string>

namespace solvanetool {

// A Latin-1 text of the plug-in, for printing.
std::string LatinForTerminal(const std::string &latin1);
// A UTF-8 text (the host's shown messages, the tool's own lines), for printing.
std::string Utf8ForTerminal(const std::string &utf8);

} // namespace solvanetool
