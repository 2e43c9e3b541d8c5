// Fuzz target: the host's messages to PI_Msg with the panel open: any code
// (mostly the ones the panel knows), the panel's window or another, and any
// data words (canvas positions far off the canvas, box and slider values),
// or no data block at all; renders and the picking between them. Owns no
// state.
#include "fuzz/FuzzSession.h"

#include <vector>

using fuzzing::Check;

namespace {

const int32_t KnownCodes[] = {MessageOpen,       MessageClose,        MessageStore,
                              MessageBoxes,      MessageUpdateMarker, MessageBoxes200,
                              MessageBoxes201,   MessageBoxes202,     MessageIgnored211,
                              MessageMiniSlider, MessagePickingEnded, MessageCanvasPosition};
constexpr int32_t KnownCount = sizeof KnownCodes / sizeof KnownCodes[0];
constexpr int32_t SetButton = 1, ColorsButton = 19;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzing::FuzzInput in(data, size);
  fuzzing::FuzzSession session;
  hostkit::HostSession &host = session.Host;
  fuzzing::UseChannelOrder(host, in.Byte());
  session.UseFuzzedImage(in, 40);
  host.Preferences().Set("Solvane", "LIGHTEN", "1");
  host.Preferences().Set("Solvane", "GLOW", "1");

  session.Open(true);
  const int32_t window = host.PanelWindow();

  for (int32_t step = 0; step < 32 && !in.Empty(); ++step) {
    const uint8_t what = in.Byte();
    if (what < 16) {
      // Between messages: the user clicks Set or Colors, or the host renders.
      if (what == 0)
        host.UserClick(SetButton);
      else if (what == 1)
        host.UserClick(ColorsButton);
      else if (what == 2)
        host.Work();
      else if (what == 3 && host.Panel() == nullptr)
        host.Parameters();
      continue;
    }
    const int32_t code = (what & 0x80) ? in.Int32() : KnownCodes[what % KnownCount];
    const int32_t target = (what & 0x40) ? in.Int32() : host.PanelWindow();
    int32_t words[8];
    for (int32_t &w : words)
      w = in.Int32();
    host.Msg(code, target, (what & 0x20) && code != MessageClose ? nullptr : words);
    host.PumpMessages();
    // Only the panel's own close message may close it.
    if (host.Panel() == nullptr)
      Check(code == MessageClose && target == window, "a message closed the panel");
    if (host.Panel() == nullptr) break;
  }
  fuzzing::CloseAndCheck(host);
  return 0;
}
