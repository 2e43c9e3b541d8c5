// Parsing the studio's command line. No state.
#include "studio/StudioOptions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace studio {
namespace {

// Turns the command line into a StudioOptions record in one pass from left to right. An option
// other than --help takes the word after it as its value; a word that is no option is collected as
// an image. The result is an exit status, or -1 when the studio should go on and start.
const char *const Usage =
    "usage: solvane-studio [IMAGE.png | FRAME.png ...] [--preset P.light] [--light X,Y]\n"
    "                      [--stroke FILE] [--lang en|fr] [--prefs FILE] [--plugin PATH]\n"
    "                      [--threads N] [--ui-scale S] [--snapshot OUT.png]\n";

int Bad(const std::string &line) {
  std::fprintf(stderr, "solvane-studio: %s\n%s", line.c_str(), Usage);
  return 2;
}

} // namespace

// A relative XDG_CONFIG_HOME is passed over, as is an empty HOME; with neither usable the file
// lands in the working folder.
std::string DefaultStudioPreferences() {
  const char *config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && *config == '/') return std::string(config) + "/solvane/studio.ini";
  const char *home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return std::string(home) + "/.config/solvane/studio.ini";
  return ".solvane-studio.ini";
}

int ParseStudioOptions(int argc, char **argv, StudioOptions &options) {
  options.PreferencesPath = DefaultStudioPreferences();
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    // Advancing i here makes the loop skip the value. The next word is taken whatever it looks
    // like, so --light -0.2,0.5 works.
    auto value = [&](std::string &out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string text;
    if (word == "--help" || word == "-h") {
      std::fputs(Usage, stdout);
      return 0;
    } else if (word == "--preset") {
      if (!value(options.PresetPath)) return Bad("--preset needs a file");
    } else if (word == "--light") {
      if (!value(text)) return Bad("--light needs X,Y");
      const size_t comma = text.find(',');
      // Both sides of the first comma need text: "0.3,0.7" passes, ",0.7" and "0.3," do not.
      if (comma == std::string::npos || comma == 0 || comma + 1 == text.size())
        return Bad("--light " + text + ": give X,Y");
      options.Light = std::make_pair(text.substr(0, comma), text.substr(comma + 1));
    } else if (word == "--lang") {
      if (!value(options.Language) || (options.Language != "en" && options.Language != "fr"))
        return Bad("--lang takes en or fr");
    } else if (word == "--prefs") {
      if (!value(options.PreferencesPath)) return Bad("--prefs needs a file");
    } else if (word == "--plugin") {
      if (!value(options.PluginPath)) return Bad("--plugin needs a path");
    } else if (word == "--stroke") {
      if (!value(options.StrokePath)) return Bad("--stroke needs a file");
    } else if (word == "--snapshot") {
      if (!value(options.SnapshotPath)) return Bad("--snapshot needs a file");
    } else if (word == "--ui-scale") {
      char *end = nullptr;
      if (!value(text)) return Bad("--ui-scale needs a number");
      const double scale = std::strtod(text.c_str(), &end);
      // Written as a negated range so that NaN, which fails both comparisons, is refused too.
      if (end == text.c_str() || *end != '\0' || !(scale >= 0.5 && scale <= 4))
        return Bad("--ui-scale " + text + ": a number from 0.5 to 4");
      options.UiScale = float(scale);
    } else if (word == "--threads") {
      char *end = nullptr;
      if (!value(text)) return Bad("--threads needs a number");
      const long n = std::strtol(text.c_str(), &end, 10);
      // strtol clamps on overflow, so a huge number fails the upper bound as well.
      if (end == text.c_str() || *end != '\0' || n < 1 || n > 1024)
        return Bad("--threads " + text + ": a number from 1 to 1024");
      options.Threads = int32_t(n);
    } else if (word.size() > 1 && word[0] == '-') {
      return Bad("unknown option " + word);
    } else {
      options.Images.push_back(word);
    }
  }
  // 0 cannot come from --threads, so here it still means unset; hardware_concurrency may itself
  // return 0, hence the floor of 1.
  if (options.Threads == 0)
    options.Threads = int32_t(std::max(1u, std::thread::hardware_concurrency()));
  return -1;
}

} // namespace studio
