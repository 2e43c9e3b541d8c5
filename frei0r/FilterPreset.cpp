// Reading a .light preset for the filter: the whole file into the stand-in
// host's keyed-file store, as the host's keyed-file service reads it for the
// plug-in, with what a video host must not be made to wait for refused.
// No state.
#include "frei0r/FilterPreset.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "settings/RenderSettings.h"

namespace solvanefrei0r {

namespace {

// A preset is a few kilobytes; anything far larger is not one.
constexpr long PresetSizeLimit = 1 << 20;

} // namespace

bool ReadPresetFile(const std::string &path, hostkit::IniStore &store, std::string &reason) {
  store.Clear();
  struct stat status;
  if (stat(path.c_str(), &status) != 0) {
    reason = std::strerror(errno);
    return false;
  }
  // A pipe or a device would block or never end.
  if (!S_ISREG(status.st_mode)) {
    reason = "not a regular file";
    return false;
  }
  if (status.st_size > PresetSizeLimit) {
    reason = "too large for a preset";
    return false;
  }
  FILE *file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    reason = std::strerror(errno);
    return false;
  }
  std::string text(size_t(PresetSizeLimit) + 1, '\0');
  const size_t got = std::fread(text.data(), 1, text.size(), file);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    reason = "read error";
    return false;
  }
  if (got > size_t(PresetSizeLimit)) {
    reason = "too large for a preset";
    return false;
  }
  text.resize(got);
  // Lines that are not KEY=value are passed over, as the host's keyed-file
  // service does for the tool; a file with nothing in the section is not a
  // preset at all (a clip or an image given by mistake).
  store.ParseText(text);
  if (store.Entries(SettingsSection).empty()) {
    reason = std::string("not a preset: no KEY=value line in a [") + SettingsSection + "] section";
    store.Clear();
    return false;
  }
  return true;
}

} // namespace solvanefrei0r
