// The frei0r filter's messages, and the toolbox's escape test the plug-in's
// code links against. State: the message sink.
#include "frei0r/FilterHost.h"

#include <cstdio>

#include "platform/interface/PlugInToolbox.h"

namespace solvanefrei0r {

namespace {

void WriteToStandardError(const std::string &line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

} // namespace

void (*FilterMessageSink)(const std::string &line) = WriteToStandardError;

void ShowFilterMessage(const std::string &text) { FilterMessageSink("solvane (frei0r): " + text); }

} // namespace solvanefrei0r

// The plug-in's panel code polls the toolbox's escape test; no panel ever
// opens inside a video host, which has no escape key for it either.
extern "C" int32_t SOLVANE_CDECL TBTestEscape(TBDialog *) { return 0; }
