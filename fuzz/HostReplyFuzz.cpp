// Fuzz target: the host's answers to "TV_StrokeSize", "TV_StrokePoint" and
// "tv_rangegrab" replaced by arbitrary bytes: none at all (the buffer left as
// it was), short texts, and the whole 256-byte buffer without a terminating
// zero; then a sequence and a frame are rendered. Owns no state.
#include "fuzz/FuzzSession.h"
#include "settings/RenderSettings.h"

#include <string>

using fuzzing::Check;

namespace {

bool IsFuzzedCommand(const std::string &command) {
  for (const char *word : {"TV_StrokeSize", "TV_StrokePoint", "tv_rangegrab"})
    if (command.rfind(word, 0) == 0) return true;
  return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzing::FuzzInput in(data, size);
  fuzzing::FuzzSession session(in);
  hostkit::HostSession &host = session.Host;
  const uint8_t flags = session.Flags;
  session.UseFuzzedImage(in, 24);
  host.SetProcessorCount(flags & 4 ? 3 : 1);
  host.Preferences().Set("Solvane", "POSITIONSOURCE", flags & 2 ? "1" : "0");
  host.Preferences().Set("Solvane", "LIGHTEN", "1");
  host.Preferences().Set("Solvane", "DISTANCEFADE", "1");
  const int32_t frames = in.Byte() % 5;

  host.SetReplyCallback(
      [&in](int32_t service, const std::string &what) -> std::optional<hostkit::ReplyOverride> {
        if (service != ServiceHostCommand || !IsFuzzedCommand(what) || in.Empty())
          return std::nullopt;
        const uint8_t kind = in.Byte();
        if (kind == 0) return fuzzing::UntouchedReply();
        if (kind == 1) {
          // The whole buffer, and no zero anywhere in it.
          const uint8_t fill = in.Byte();
          return fuzzing::Reply(std::vector<uint8_t>(HostReplySize, fill == 0 ? '7' : fill));
        }
        std::vector<uint8_t> bytes;
        in.Chunk(bytes);
        return fuzzing::Reply(bytes);
      });

  // A sequence may also start with the panel closed; the host decides.
  session.Open(flags & 1);
  if (!(flags & 1)) {
    // Without a panel the settings stay as the last one left them.
    Settings.PositionSource = flags & 2 ? 1 : 0;
  }
  if (host.SequenceStart(frames) == 1) {
    for (int32_t f = 0; f < frames; ++f) {
      host.Start(frames > 1 ? double(f) / (frames - 1) : 0.0);
      host.Work();
      host.Finish();
    }
    host.SequenceFinish();
  }
  host.Work();
  host.ClearReplyOverrides();
  fuzzing::CloseAndCheck(host);
  return 0;
}
