// The host's dialogs on a terminal: messages, confirmations and the file
// requester answered by the person at the keyboard. No state of its own.
#include "hostkit/Terminal.h"

namespace hostkit {

namespace {

// One line of input without its line end; false at the end of input.
bool ReadLine(FILE *in, std::string &line) {
  line.clear();
  int c;
  bool any = false;
  while ((c = std::fgetc(in)) != EOF) {
    any = true;
    if (c == '\n') break;
    line += static_cast<char>(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

} // namespace

void UseTerminal(HostSession &session, FILE *in, FILE *out) {
  session.SetMessageCallback([out](const std::string &text) {
    std::fputs(text.c_str(), out);
    if (text.empty() || text.back() != '\n') std::fputc('\n', out);
    std::fflush(out);
  });
  session.SetConfirmCallback([in, out](const std::string &question, const std::string &first,
                                       const std::string &second) -> int32_t {
    std::fputs(question.c_str(), out);
    if (question.empty() || question.back() != '\n') std::fputc('\n', out);
    std::string line;
    for (;;) {
      std::fprintf(out, "[1] %s  [2] %s ? ", first.c_str(), second.c_str());
      std::fflush(out);
      if (!ReadLine(in, line)) return 0; // no one to answer: the second button
      if (line == "1") return 1;
      if (line == "2") return 0;
    }
  });
  session.SetRequesterCallback(
      [in, out](const RequesterShown &shown) -> std::optional<std::string> {
        std::fprintf(out, "%s (%s) [%s]: ", shown.Title.value_or("File").c_str(),
                     shown.Filter.c_str(), shown.ProposedPath.c_str());
        std::fflush(out);
        std::string line;
        if (!ReadLine(in, line) || line.empty()) return std::nullopt;
        return line;
      });
}

} // namespace hostkit
