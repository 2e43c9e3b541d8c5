// Yes-or-no questions on the terminal (see the header). No state.
#include "tools/Confirm.h"

#include "hostkit/HostSession.h"
#include "tools/TerminalText.h"

#include <cstdio>
#include <iostream>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#define SOLVANE_ISATTY _isatty
#define SOLVANE_FILENO _fileno
#else
#include <unistd.h>
#define SOLVANE_ISATTY isatty
#define SOLVANE_FILENO fileno
#endif

namespace solvanetool {

bool StdinIsTerminal() {
#if defined(_WIN32)
  // _isatty answers yes for any character device (NUL included); only a
  // console has a console mode.
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
#else
  return SOLVANE_ISATTY(SOLVANE_FILENO(stdin)) != 0;
#endif
}
bool StderrIsTerminal() { return SOLVANE_ISATTY(SOLVANE_FILENO(stderr)) != 0; }

bool AskYesNo(const std::string &question, const std::string &first, const std::string &second) {
  std::string text = question;
  while (!text.empty() && text.back() == '\n')
    text.pop_back();
  std::fprintf(stderr, "%s\n[%s/%s] ", Utf8ForTerminal(text).c_str(),
               Utf8ForTerminal(first).c_str(), Utf8ForTerminal(second).c_str());
  std::fflush(stderr);
  std::string answer;
  if (!std::getline(std::cin, answer)) answer.clear();
  while (!answer.empty() && (answer.back() == '\r' || answer.back() == ' '))
    answer.pop_back();
  return hostkit::SameIgnoringCase(answer, "y") || hostkit::SameIgnoringCase(answer, "yes") ||
         (!answer.empty() && hostkit::SameIgnoringCase(answer, first));
}

} // namespace solvanetool
