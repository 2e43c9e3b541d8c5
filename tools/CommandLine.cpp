// The tool's command line: CLI11 for the grammar, then the checks that turn
// the texts into a ToolOptions record. Every refusal is one line on stderr
// naming the option, and exit status 2. No state.
#include "tools/CommandLine.h"
#include "hostkit/png/Stripes.h"
#include "tools/TerminalText.h"
#include "tools/farm/FarmCommandLine.h"

#include <cstdio>
#include <thread>

namespace solvanetool {

// Returns the exit status so that a caller can print and leave in one step with "return
// Refuse(...)". The line goes in as an argument of the format, so a percent sign in a user's file
// name or value is printed as it stands.
int Refuse(const std::string &line) {
  std::fprintf(stderr, "solvane: %s\n", Utf8ForTerminal(line).c_str());
  return ExitBadInput;
}

// The options that render, preset save and panel have in common. CLI11 keeps references to the
// fields of raw and writes them during the parse, so raw must outlive the App.
void AddSettingOptions(CLI::App &command, RawOptions &raw) {
  command.add_option("--plugin", raw.Plugin,
                     "The plug-in library (default: the one beside solvane)");
  command.add_option("--preset", raw.Preset, "Load this .light preset through File > Load");
  // Repeated --set options add up: "--set A=1 --set B=2" leaves two texts in raw.Sets.
  command
      .add_option("--set", raw.Sets,
                  "KEY=VALUE: type VALUE into the panel item of setting KEY (any letter case):\n" +
                      SettingKeysHelp())
      ->allow_extra_args(false) // one KEY=VALUE per --set; what follows is an input
      ->take_all();
  command.add_option("--light", raw.Light, "X,Y: the light's position, typed into X and Y");
  // The pointer is kept for the excludes() below. Both options end up in options.Range, so giving
  // the two together is an error of the grammar, and CheckOptions need not choose between them.
  auto *range = command.add_option("--range", raw.Range,
                                   "File of 256 lines \"r g b a\" (straight): the colour range");
  command
      .add_option("--gradient", raw.Gradient,
                  "'#RRGGBB[AA],#RRGGBB[AA][,...]': the colour range (#RRGGBB is opaque)")
      ->excludes(range);
  command.add_option("--stroke", raw.Stroke,
                     "File of lines \"x y\": the stroke recorded in the host");
  command.add_option("--lang", raw.Language, "en or fr: the language the plug-in is asked for");
  command.add_option("--prefs", raw.Preferences,
                     "The preference store (an INI file), kept from run to run as the host "
                     "keeps it (default: the plug-in's defaults, kept nowhere)");
  command.add_flag("--quiet", raw.Quiet, "No progress");
}

// Also handed to the farm command as a callback, so an option added here appears in both commands
// and goes through the same checks.
void AddRenderOptions(CLI::App &command, RawOptions &raw) {
  command.add_option("inputs", raw.Inputs, "Input PNG files (several: a sequence)")->required();
  command
      .add_option("-o,--output", raw.Output,
                  "Output PNG; for a sequence a directory or a pattern like out/frame%04d.png")
      ->required();
  AddSettingOptions(command, raw);
  command.add_option("--channels", raw.Channels, "The host's byte order of a pixel (default BGRA)");
  command.add_option("--alpha", raw.Alpha, "straight (default) or premultiplied");
  command.add_option("--threads", raw.Threads,
                     "Processors the plug-in is given, 1 to 1024 (1: it renders on the host's "
                     "thread; 0, the default: all)");
  command.add_option("--host-version", raw.HostVersion, "MAJOR.MINOR (default 6.0)");
  command.add_option("--frames", raw.Frames,
                     "FIRST-LAST: only these frames (from 0) of the sequence");
  command.add_flag("-y,--yes", raw.Yes, "Replace existing output files without asking");
  command.add_flag("--skip-existing", raw.SkipExisting,
                   "Leave outputs that are whole PNGs of the frames' size as they are and write "
                   "the others (a cut-off, empty or other-sized PNG is replaced)");
  command.add_flag("--stats", raw.Stats, "Print where the time went");
  command.add_option("--png-level", raw.PngLevel,
                     "Deflate level of the written PNGs, 0 (stored) to 9 (smallest; default " +
                         std::to_string(hostkit::DefaultPngLevel) + ")");
}

std::string SettingKeysHelp() {
  std::string help;
  for (const SettingItem &setting : SettingItems) {
    std::string key = setting.Key;
    // Pads short keys so that the labels line up: LIGHTEN, with 7 letters, gets 8 spaces. The
    // max() matters because resize() would otherwise cut a key longer than 15 letters.
    key.resize(std::max<size_t>(key.size(), 15), ' ');
    help += std::string(help.empty() ? "" : "\n") + "  " + key + setting.Label + ": " +
            setting.Values + " (default " + setting.Default + ")";
  }
  return help;
}

namespace {

// Cuts at the first separator only, so "A=b=c" gives "A" and "b=c", and either half may be empty.
// Without a separator it returns false and leaves both outputs untouched.
bool SplitPair(const std::string &text, char separator, std::string &first, std::string &second) {
  const size_t at = text.find(separator);
  if (at == std::string::npos) return false;
  first = text.substr(0, at);
  second = text.substr(at + 1);
  return true;
}

std::string KeyList() {
  std::string list;
  for (const SettingItem &setting : SettingItems)
    list += std::string(list.empty() ? "" : ", ") + setting.Key;
  return list;
}

} // namespace

// Returns -1 when options is ready and the command should run; any other value is the status to
// exit with, which after a request for help is 0. The subcommands share one RawOptions, which
// works because a single one of them is accepted per run.
int ParseCommandLine(int argc, char **argv, ToolOptions &options) {
  RawOptions raw;
  CLI::App app{"solvane: lights PNG images and sequences through the Solvane plug-in", "solvane"};
  // The choice of command after the parse relies on this: with one subcommand required here and
  // one under preset, its final else can only mean panel.
  app.require_subcommand(1);
  // Paths such as /tmp/a.png are file names, not Windows-style "/option"s.
  app.allow_windows_style_options(false);

  CLI::App *render = app.add_subcommand("render", "Light one PNG, or a sequence of PNGs");
  AddRenderOptions(*render, raw);

  CLI::App *preset = app.add_subcommand("preset", "Save or show .light presets");
  preset->require_subcommand(1);
  CLI::App *save = preset->add_subcommand("save", "Save the settings through File > Save");
  save->add_option("file", raw.PresetFile, "The .light file")->required();
  AddSettingOptions(*save, raw);
  save->add_flag("-y,--yes", raw.Yes, "Overwrite an existing file without asking");
  CLI::App *show =
      preset->add_subcommand("show", "Show what a preset sets, as the plug-in loads it");
  show->add_option("file", raw.PresetFile, "The .light file")->required();
  show->add_option("--plugin", raw.Plugin, "The plug-in library");

  CLI::App *about = app.add_subcommand("about", "Show the plug-in's About box");
  about->add_option("--plugin", raw.Plugin, "The plug-in library");
  about->add_option("--lang", raw.Language, "en or fr");
  about->add_option("--prefs", raw.Preferences, "The preference store, only read");
  about->add_option("--threads", raw.Threads, "Processors the host offers (default: all)");

  CLI::App *panel = app.add_subcommand(
      "panel", "List the panel's items with their values (the preference store is only read)");
  AddSettingOptions(*panel, raw);

  CLI::App *farmSlurm = AddFarmSlurmCommand(
      app, options.Farm, [&raw](CLI::App &command) { AddRenderOptions(command, raw); });

  try {
    // The two help requests derive from CLI::ParseError, so their handlers must come before the
    // general one; otherwise --help would be reported as a refusal.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp &e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp &e) {
    return app.exit(e);
  } catch (const CLI::ParseError &e) {
    // Trailing line ends and spaces go, so that the hint added below stays on the same line as the
    // message.
    std::string what = e.what();
    while (!what.empty() && (what.back() == '\n' || what.back() == ' '))
      what.pop_back();
    return Refuse(what + " (see solvane --help)");
  }

  if (render->parsed())
    options.Which = Command::Render;
  else if (save->parsed())
    options.Which = Command::PresetSave;
  else if (show->parsed())
    options.Which = Command::PresetShow;
  else if (about->parsed())
    options.Which = Command::About;
  else if (farmSlurm->parsed())
    options.Which = Command::FarmSlurm;
  else
    options.Which = Command::Panel;

  // Has to follow the parse, since it reads what the farm command was given. CheckOptions still
  // runs afterwards, so a bad value is refused now and not first in a job.
  if (farmSlurm->parsed()) CollectRenderOptions(*farmSlurm, options.Farm);
  return CheckOptions(raw, options);
}

// Runs for every command, also for those that do not offer --channels or --host-version, so the
// defaults in RawOptions must pass these checks themselves. It stops at the first refusal with
// options partly filled; the caller must not use them then.
int CheckOptions(const RawOptions &raw, ToolOptions &options) {
  options.Inputs = raw.Inputs;
  options.Output = raw.Output;
  options.PluginPath = raw.Plugin;
  options.PresetPath = raw.Preset;
  options.PresetFile = raw.PresetFile;
  options.Quiet = raw.Quiet;
  options.Yes = raw.Yes;
  options.SkipExisting = raw.SkipExisting;
  options.Stats = raw.Stats;

  for (const std::string &set : raw.Sets) {
    std::string key, value;
    if (!SplitPair(set, '=', key, value)) return Refuse("--set " + set + ": expected KEY=VALUE");
    const SettingItem *setting = FindSettingItem(key);
    if (setting == nullptr)
      return Refuse("--set " + set + ": unknown key " + key + " (keys: " + KeyList() + ")");
    // Both numbers serve only to test the text. The setting keeps the text itself, because that is
    // what gets typed into the panel. Whether the number lies in the item's range is not checked
    // here.
    int32_t integer = 0;
    double real = 0;
    if (setting->Kind == ItemKind::RealBox ? !hostkit::RealText(value, real)
                                           : !hostkit::IntegerText(value, integer))
      return Refuse("--set " + set + ": \"" + value + "\" is not " +
                    (setting->Kind == ItemKind::RealBox ? "a number" : "an integer"));
    // Appended in the order given, and a key given twice stays in the list twice.
    options.Settings.push_back(SettingValue{setting, value});
  }

  // An empty text stands for an option that was not given, here and for the other optional texts
  // below.
  if (!raw.Light.empty()) {
    std::array<std::string, 2> light;
    double x = 0, y = 0;
    if (!SplitPair(raw.Light, ',', light[0], light[1]) || !hostkit::RealText(light[0], x) ||
        !hostkit::RealText(light[1], y))
      return Refuse("--light " + raw.Light + ": expected X,Y, two numbers");
    options.Light = light;
  }

  std::string error;
  if (!raw.Range.empty() && !hostkit::ReadRangeFile(raw.Range, options.Range, error))
    return Refuse(error);
  if (!raw.Gradient.empty() && !hostkit::ParseGradient(raw.Gradient, options.Range, error))
    return Refuse(error);
  if (!raw.Stroke.empty()) {
    if (!hostkit::ReadStrokeFile(raw.Stroke, options.Stroke, error)) return Refuse(error);
    // Set only after the file was read, so that a recorded stroke can be told from no --stroke at
    // all.
    options.HaveStroke = true;
  }

  if (!hostkit::ChannelOrder::Parse(raw.Channels, options.Channels))
    return Refuse("--channels " + raw.Channels + ": expected a permutation of the letters RGBA");
  if (hostkit::SameIgnoringCase(raw.Alpha, "straight"))
    options.Alpha = hostkit::AlphaMode::Straight;
  else if (hostkit::SameIgnoringCase(raw.Alpha, "premultiplied"))
    options.Alpha = hostkit::AlphaMode::Premultiplied;
  else
    return Refuse("--alpha " + raw.Alpha + ": expected straight or premultiplied");

  if (raw.Threads < 0 || raw.Threads > 1024)
    return Refuse("--threads " + std::to_string(raw.Threads) +
                  ": expected 1 to 1024, or 0 for all processors");
  // Remembers whether the user chose the number, which Threads alone no longer shows. With 8
  // processors available, both "--threads 8" and no option give Threads 8, but only the first sets
  // ThreadsGiven. An explicit 0 counts as not given.
  options.ThreadsGiven = raw.Threads > 0;
  options.Threads = raw.Threads > 0 ? raw.Threads : hostkit::AvailableProcessors();

  if (raw.PngLevel < hostkit::MinPngLevel || raw.PngLevel > hostkit::MaxPngLevel)
    return Refuse("--png-level " + std::to_string(raw.PngLevel) + ": expected " +
                  std::to_string(hostkit::MinPngLevel) + " to " +
                  std::to_string(hostkit::MaxPngLevel));
  options.Png.Level = raw.PngLevel;

  {
    std::string major, minor;
    // Major and minor are separate integers, not a decimal fraction: "5.10" is minor 10, not 1. A
    // version without a dot, such as "6", is refused.
    if (!SplitPair(raw.HostVersion, '.', major, minor) ||
        !hostkit::IntegerText(major, options.HostMajor) ||
        !hostkit::IntegerText(minor, options.HostMinor) || options.HostMajor < 0 ||
        options.HostMinor < 0)
      return Refuse("--host-version " + raw.HostVersion + ": expected MAJOR.MINOR, e.g. 5.1");
  }

  if (!raw.Frames.empty()) {
    std::string first, last;
    int32_t a = 0, b = 0;
    // A single number is a range of one frame: "5" becomes 5 to 5, while "2-7" becomes 2 to 7. The
    // end is not compared with the number of inputs here.
    if (!SplitPair(raw.Frames, '-', first, last)) first = last = raw.Frames;
    if (!hostkit::IntegerText(first, a) || !hostkit::IntegerText(last, b) || a < 0 || b < a)
      return Refuse("--frames " + raw.Frames + ": expected FIRST-LAST with 0 <= FIRST <= LAST");
    options.Frames = std::make_pair(a, b);
  }

  options.Language.clear();
  // Stores the lower-case spelling from this list, so "FR" becomes "fr". If Language is still
  // empty after the loop although a text was given, nothing matched, and that is what the next
  // check refuses.
  for (const char *language : {"en", "fr"})
    if (hostkit::SameIgnoringCase(raw.Language, language)) options.Language = language;
  if (!raw.Language.empty() && options.Language.empty())
    return Refuse("--lang " + raw.Language + ": expected en or fr");
  options.PreferencesPath = raw.Preferences;
  // Cannot be mistaken for an exit status: it tells the caller to go on.
  return -1;
}

} // namespace solvanetool
