// Fuzz target: PI_Parameters over a hostile preference store, then the
// panel's close callback. The store is either a fuzzed INI text or, key by
// key, raw reply bytes written into the plug-in's buffers (up to filling them
// with no terminating zero, or leaving them untouched). Owns no state.
#include "base/TextFormat.h"
#include "fuzz/FuzzSession.h"
#include "settings/SettingsTable.h"

#include <cstring>
#include <string>
#include <vector>

using fuzzing::Check;

namespace {

constexpr int32_t FileLoad = 0, FileSave = 1;

// The keys the close callback writes with "%d" (integer) and "%lf" (real):
// the settings' and the panel's position and light.
std::vector<const char *> KeysWritten(bool real) {
  std::vector<const char *> keys;
  for (const SettingEntry &setting : SettingEntries)
    if ((setting.RealField != nullptr) == real) keys.push_back(setting.Key);
  keys.push_back(real ? "X" : "WIN_X");
  keys.push_back(real ? "Y" : "WIN_Y");
  return keys;
}

bool IsDecimalText(const std::string &text) {
  size_t k = text.size() > 0 && text[0] == '-' ? 1 : 0;
  if (k == text.size()) return false;
  for (; k < text.size(); ++k)
    if (text[k] < '0' || text[k] > '9') return false;
  return true;
}

void CheckWrittenStore(hostkit::HostSession &host) {
  const hostkit::IniStore &store = host.Preferences();
  for (const char *key : KeysWritten(false))
    Check(IsDecimalText(store.Get("Solvane", key)), "an integer preference is not \"%d\" text");
  const std::string ramp = store.Get("Solvane", "COLORS");
  Check(ramp.size() == 3072, "the ramp was not written as 3072 digits");
  for (char c : ramp)
    Check(c >= '0' && c <= '9', "the ramp text holds a non-digit");
  for (const char *key : KeysWritten(true)) {
    const std::string text = store.Get("Solvane", key);
    double value = 0;
    Check(ScanRealField(text.c_str(), &value, nullptr), "a real preference does not read back");
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzing::FuzzInput in(data, size);
  fuzzing::FuzzSession session(in);
  hostkit::HostSession &host = session.Host;
  const uint8_t mode = session.Flags;
  session.UseFuzzedImage(in, 64);
  const int32_t closeFlag = in.Byte() & 1;

  if (mode & 1) {
    // Key by key: each read of the store takes the next chunk as its reply.
    host.SetReplyCallback(
        [&in](int32_t service, const std::string &) -> std::optional<hostkit::ReplyOverride> {
          if (service != ServiceReadPreference || in.Empty()) return std::nullopt;
          std::vector<uint8_t> bytes;
          if (!in.Chunk(bytes)) return fuzzing::UntouchedReply();
          return fuzzing::Reply(bytes);
        });
  } else {
    // A whole store: both of the plug-in's sections, as the host keeps them.
    const std::vector<uint8_t> rest = in.Rest();
    std::string text = (mode & 2) ? "[multilanguage]\n" : "[Solvane]\n";
    text += fuzzing::Text(rest);
    host.Preferences().ParseText(text);
  }

  session.Open(true);
  // The stored folder and file name make the requester's proposed path.
  for (int32_t choice : {FileLoad, FileSave}) {
    host.QueueRequesterCancel();
    host.UserChoosePopupValue(ItemFileMenu, choice);
  }
  host.About();
  host.UserClosePanel(closeFlag);
  host.ClearReplyOverrides();
  CheckWrittenStore(host);

  // The store the plug-in wrote opens the panel again, and closing it writes
  // the same integers and ramp back: nothing drifts from one use to the next.
  const hostkit::IniStore first = host.Preferences();
  host.Parameters();
  Check(host.Panel() != nullptr, "PI_Parameters over its own store opened no panel");
  host.UserClosePanel(closeFlag);
  for (const char *key : KeysWritten(false))
    Check(host.Preferences().Get("Solvane", key) == first.Get("Solvane", key),
          "an integer preference changed across a reopening");
  Check(host.Preferences().Get("Solvane", "COLORS") == first.Get("Solvane", "COLORS"),
        "the ramp changed across a reopening");

  fuzzing::CloseAndCheck(host);
  return 0;
}
