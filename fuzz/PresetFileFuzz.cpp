// Fuzz target: LoadPreset over any bytes in a ".light" file, with the panel
// open or closed. What the plug-in then saves must load and save again to
// the same integers and ramp. Owns no state.
#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzSession.h"
#include "panel/Presets.h"
#include "settings/SettingsTable.h"

#include <string>
#include <vector>

using fuzzing::Check;

namespace {

// The keys that come back unchanged: the integer settings (a real one's
// "%lf" text may round) and the ramp.
std::vector<const char *> StableKeys() {
  std::vector<const char *> keys;
  for (const SettingEntry &setting : SettingEntries)
    if (setting.RealField == nullptr) keys.push_back(setting.Key);
  keys.push_back("COLORS");
  return keys;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzing::FuzzInput in(data, size);
  fuzzing::FuzzSession session(in);
  hostkit::HostSession &host = session.Host;
  const uint8_t flags = session.Flags;
  host.SetImage(hostkit::HostImage::Filled(17, 9, 0xFF336699u));
  const std::vector<uint8_t> file = in.Rest();

  const std::string loaded = fuzzing::ScratchPath("fuzzed.light");
  const std::string saved = fuzzing::ScratchPath("saved.light");
  const std::string again = fuzzing::ScratchPath("again.light");
  Check(fuzzing::WriteBytes(loaded, file.data(), file.size()), "cannot write the fuzzed file");
  fuzzing::RemoveFile(saved);
  fuzzing::RemoveFile(again);

  session.Open(flags & 1);
  FilterRecord *record = &host.Record();
  Check(LoadPreset(record, loaded.c_str()) == 1, "an existing preset file did not load");

  Check(SavePreset(record, saved.c_str()) == 1, "saving a new preset failed");
  Check(LoadPreset(record, saved.c_str()) == 1, "the saved preset did not load");
  Check(SavePreset(record, again.c_str()) == 1, "saving the reloaded preset failed");
  hostkit::IniStore first, second;
  Check(first.LoadFile(saved) && second.LoadFile(again), "a saved preset cannot be read");
  for (const char *key : StableKeys())
    Check(first.Get("Solvane", key, "<missing>") == second.Get("Solvane", key, "<missing>"),
          "a setting changed across a save and a load");

  fuzzing::CloseAndCheck(host);
  return 0;
}
