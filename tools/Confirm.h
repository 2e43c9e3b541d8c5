// Questions put to the user before a file is replaced: asked on stderr, the
// answer read as one line from standard input. No state.
#pragma once

#include <string>

namespace solvanetool {

bool StdinIsTerminal();
bool StderrIsTerminal();

// Prints the question and "[first/second] ", reads a line; true for "y",
// "yes" or the first button's own text, in any letter case.
bool AskYesNo(const std::string &question, const std::string &first, const std::string &second);

} // namespace solvanetool
