// The frei0r filter's side of the host interface: a record in RGBA order
// whose service dispatch answers the colour range, the render lock, and the
// messages. State: the lock, the record and its image block, the current
// range pointer (all used under the lock), and the message sink.
#include "frei0r/FilterHost.h"

#include <cstdio>
#include <cstring>

#include "base/TextFormat.h"
#include "platform/interface/PlugInToolbox.h"

namespace solvanefrei0r {

namespace {

std::mutex Lock;
const ColourRange *CurrentRange = nullptr;

void WriteToStandardError(const std::string &line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

// "tv_rangegrab N": the range's entry N as "r g b a"; every other service
// (row redraws among them) has nothing to do here and answers 0.
int32_t SOLVANE_CDECL AnswerService(FilterRecord *, int32_t service, HostWord *block) {
  if (service != ServiceHostCommand || block == nullptr) return 0;
  const char *command = reinterpret_cast<const char *>(block[0]);
  char *reply = reinterpret_cast<char *>(block[1]);
  constexpr char Word[] = "tv_rangegrab ";
  if (command == nullptr || reply == nullptr || std::strncmp(command, Word, sizeof Word - 1) != 0)
    return 0;
  int32_t index = ParseDecimalInteger(command + sizeof Word - 1);
  index = index < 0 ? 0 : index > 255 ? 255 : index;
  static constexpr std::array<uint8_t, 4> White = {255, 255, 255, 255};
  const std::array<uint8_t, 4> &c =
      CurrentRange != nullptr ? (*CurrentRange)[size_t(index)] : White;
  std::snprintf(reply, HostReplySize, "%d %d %d %d", c[0], c[1], c[2], c[3]);
  return 1;
}

FilterRecord MakeRecord() {
  FilterRecord record;
  std::memset(&record, 0, sizeof record);
  record.HostVersionMajor = 6;
  record.ServiceCall = AnswerService;
  record.RedIndex = 0;
  record.GreenIndex = 1;
  record.BlueIndex = 2;
  record.AlphaIndex = 3;
  return record;
}

FilterRecord Record = MakeRecord();

} // namespace

void (*FilterMessageSink)(const std::string &line) = WriteToStandardError;

std::mutex &RenderLock() { return Lock; }
FilterRecord *FilterHostRecord() { return &Record; }
void SetColourRange(const ColourRange *range) { CurrentRange = range; }

void ShowFilterMessage(const std::string &text) { FilterMessageSink("solvane (frei0r): " + text); }

} // namespace solvanefrei0r

// The render code polls the toolbox's escape test, but only while its panel
// is open. No panel ever opens inside a video host, which has no escape key
// for it either: the answer is always no.
extern "C" int32_t SOLVANE_CDECL TBTestEscape(TBDialog *) { return 0; }
