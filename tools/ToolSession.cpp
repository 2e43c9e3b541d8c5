// Driving the plug-in through its panel for the tool: starting the host
// session, applying the options item by item as a user would, and closing
// everything in the host's order. State: only what the ToolSession holds.
#include "tools/ToolSession.h"
#include "tools/HeldValues.h"
#include "tools/Interrupt.h"
#include "tools/TerminalText.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sched.h>
#include <unistd.h>
#endif

namespace solvanetool {
namespace {

// Runs the plug-in from the command line by acting on its panel as a person would. StartSession
// loads the library, prepares the host and its preference store, and opens the panel;
// ApplyOptionsThroughPanel then loads the preset, sets the items and the light, and EndSession
// closes and restores. The steps share one ToolSession, which holds the host, the queued messages
// and what must be put back. Steps that can end the run answer -1 to go on, or an exit status from
// 0 up.
constexpr const char *LanguageSection = "multilanguage";
constexpr const char *LanguageKey = "prefered";

// An item that a setting disables, and the user action that enables it for a
// moment: tick a check box, or choose a popup value.
struct Enabler {
  int32_t Item;
  int32_t Governor;
  int32_t EnablingValue;
  bool Popup;
};

// Each row reads item, governor, enabling value, popup or not. Item 5 needs check box 10 ticked,
// while both light boxes need popup 7 at value 0.
const Enabler Enablers[] = {
    {17, 10, 1, false}, {5, 10, 1, false},        {16, 12, 1, false},
    {15, 13, 1, false}, {ItemLightX, 7, 0, true}, {ItemLightY, 7, 0, true},
};

std::string ItemLabel(const TBUItemInfo &info) {
  const char *text = info.Label != nullptr && *info.Label != '\0' ? info.Label : info.Text;
  return hostkit::Latin1ToUtf8(text != nullptr ? text : "");
}

// Runs action on item; when the item is disabled, first enables it through
// its governing item, then puts the governor back as it was.
bool ThroughEnabledItem(ToolSession &session, int32_t item, const std::function<bool()> &action) {
  // An item missing from the panel does not count as disabled, so its action runs directly and
  // reports its own failure.
  if (!ItemDisabled(session, item)) return action();
  hostkit::HostSession &host = *session.Host;
  for (const Enabler &enabler : Enablers) {
    if (enabler.Item != item) continue;
    TBUItemInfo governor{};
    if (!FindPanelItem(session, enabler.Governor, governor) || governor.IntValue == nullptr)
      return false;
    // Copied before the governor changes, since it is the value put back below. With box 10 at 0,
    // item 5 is typed while 10 is briefly 1, then 10 returns to 0.
    const int32_t before = *governor.IntValue;
    if (enabler.Popup)
      host.UserChoosePopupValue(enabler.Governor, enabler.EnablingValue);
    else
      host.UserCheck(enabler.Governor, enabler.EnablingValue);
    // The item is tested again because the governor may not have enabled it. The governor is put
    // back below whether or not the action succeeded.
    const bool done = !ItemDisabled(session, item) && action();
    if (enabler.Popup)
      host.UserChoosePopupValue(enabler.Governor, before);
    else
      host.UserCheck(enabler.Governor, before);
    return done;
  }
  // A disabled item without a row in the table cannot be reached, and the caller turns this into a
  // refusal.
  return false;
}

// A Ctrl-C or a termination while a store or a preset was read: the
// reading was abandoned, and the run ends as stopped, having written nothing.
int StoppedWhileReading(const std::string &what) {
  std::fprintf(stderr, "solvane: stopped while reading %s\n", what.c_str());
  return ExitStopped;
}

// Builds the list for a refusal, leaving separators out: entries 0 "A", a separator and 2 "B" give
// "0 (A), 2 (B)".
std::string PopupChoices(const TBUItemInfo &info) {
  std::string list;
  for (int32_t i = 0; i < info.PopupEntryCount; ++i) {
    const TBUPopupEntry &entry = info.PopupEntries[i];
    if (entry.Separator != 0) continue;
    list += std::string(list.empty() ? "" : ", ") + std::to_string(entry.Value) + " (" +
            hostkit::Latin1ToUtf8(entry.Text != nullptr ? entry.Text : "") + ")";
  }
  return list;
}

// The boxes clamp to their range, as the panel does for a person: one note
// when the value typed is not the value held.
void NoteIfClamped(ToolSession &session, int32_t item, const std::string &shown,
                   const std::string &typed, bool quiet) {
  TBUItemInfo info{};
  if (quiet || !FindPanelItem(session, item, info)) return;
  int32_t integer = 0;
  double real = 0;
  // The typed text is parsed again and compared with what the box now holds, so this must run
  // after the typing. Typing 300 into a box that stops at 255 gives a note ending in "it holds
  // 255". Text that does not parse gives no note.
  if (info.Kind == TBUKindIntBox && hostkit::IntegerText(typed, integer) &&
      info.IntValue != nullptr && *info.IntValue != integer)
    std::fprintf(stderr, "solvane: note: %s is outside the %s box's range; it holds %d\n",
                 shown.c_str(), ItemLabel(info).c_str(), *info.IntValue);
  if (info.Kind == TBUKindDoubleBox && hostkit::RealText(typed, real) &&
      info.DoubleValue != nullptr && *info.DoubleValue != real)
    std::fprintf(stderr, "solvane: note: %s is outside the %s box's range; it holds %g\n",
                 shown.c_str(), ItemLabel(info).c_str(), *info.DoubleValue);
}

// Types, ticks or chooses one setting's value in its item.
int ApplySetting(const SettingValue &value, bool quiet, ToolSession &session) {
  hostkit::HostSession &host = *session.Host;
  const SettingItem &setting = *value.Setting;
  const std::string shown = std::string(setting.Key) + "=" + value.Text;
  TBUItemInfo info{};
  // Looked up before anything is changed, both to refuse a missing item by number and to have its
  // label and popup entries for the messages below.
  if (!FindPanelItem(session, setting.Item, info))
    return Refuse("--set " + shown + ": the panel has no item " + std::to_string(setting.Item));
  int32_t integer = 0;
  bool done = false;
  switch (setting.Kind) {
  case ItemKind::CheckBox:
    hostkit::IntegerText(value.Text, integer);
    done = ThroughEnabledItem(session, setting.Item, [&] {
      // Any nonzero number ticks the box, so 2 counts as 1.
      return host.UserCheck(setting.Item, integer != 0 ? 1 : 0) != 0;
    });
    break;
  case ItemKind::Popup:
    hostkit::IntegerText(value.Text, integer);
    done = ThroughEnabledItem(session, setting.Item, [&] {
      return host.UserChoosePopupValue(setting.Item, integer) != 0;
    });
    // Popups refuse here rather than at the common test below, because their message can list the
    // values on offer.
    if (!done)
      return Refuse("--set " + shown + ": the " + ItemLabel(info) + " popup offers only " +
                    PopupChoices(info));
    break;
  case ItemKind::IntegerBox:
  case ItemKind::RealBox:
    done = ThroughEnabledItem(session, setting.Item,
                              [&] { return host.UserType(setting.Item, value.Text) != 0; });
    break;
  }
  if (!done)
    return Refuse("--set " + shown + ": the panel refused it in its " + ItemLabel(info) + " item");
  NoteIfClamped(session, setting.Item, shown, value.Text, quiet);
  // -1 means the value went in and the run goes on; callers stop at any status from 0 up.
  return -1;
}

// The plug-in asks the system how many processors it may use when it opens;
// for --threads N the host's thread is held to N of them for that moment
// (and given back right after), so the plug-in counts N as on such a
// machine: with 1 it renders on the host's thread.
struct ProcessorLimit {
  // Set only once the affinity has really been changed, so RestoreProcessors does nothing after a
  // limit that was not needed or failed.
  bool Active = false;
#if defined(_WIN32)
  DWORD_PTR Saved = 0;
#else
  cpu_set_t Saved;
#endif
};

void LimitProcessors(int32_t count, ProcessorLimit &limit) {
  if (count <= 0) return;
#if defined(_WIN32)
  DWORD_PTR process = 0, system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return;
  DWORD_PTR reduced = 0;
  int32_t kept = 0;
  // Keeps the lowest processors the process already has: with mask 0xF0 and a count of 2, reduced
  // becomes 0x30. The test for zero ends the loop once the bit is shifted out at the top.
  for (DWORD_PTR bit = 1; bit != 0 && kept < count; bit <<= 1)
    if ((process & bit) != 0) {
      reduced |= bit;
      ++kept;
    }
  // An equal mask means no more than count processors were available, so there is nothing to
  // change or restore.
  if (reduced == process || !SetProcessAffinityMask(GetCurrentProcess(), reduced)) return;
  limit.Saved = process;
  limit.Active = true;
#else
  // Process id 0 means the calling thread here, so the limit and its restoring must happen on the
  // same thread, the one that opens the plug-in.
  if (sched_getaffinity(0, sizeof limit.Saved, &limit.Saved) != 0) return;
  cpu_set_t reduced;
  CPU_ZERO(&reduced);
  int32_t kept = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && kept < count; ++cpu)
    if (CPU_ISSET(cpu, &limit.Saved)) {
      CPU_SET(cpu, &reduced);
      ++kept;
    }
  if (CPU_EQUAL(&reduced, &limit.Saved) || sched_setaffinity(0, sizeof reduced, &reduced) != 0)
    return;
  limit.Active = true;
#endif
}

void RestoreProcessors(const ProcessorLimit &limit) {
  if (!limit.Active) return;
#if defined(_WIN32)
  SetProcessAffinityMask(GetCurrentProcess(), limit.Saved);
#else
  sched_setaffinity(0, sizeof limit.Saved, &limit.Saved);
#endif
}

} // namespace

bool EndsWithLight(const std::string &path) {
  // The length test comes first because size() - 6 would wrap around for a shorter path.
  return path.size() >= 6 && hostkit::SameIgnoringCase(path.substr(path.size() - 6), ".light");
}

bool FindPanelItem(ToolSession &session, int32_t item, TBUItemInfo &info) {
  // Answers false alike for no host, no open panel and no such item, so callers may ask at any
  // stage of the session.
  TBDialog *panel = session.Host ? session.Host->Panel() : nullptr;
  return panel != nullptr && TBUFindItem(panel, item, &info) != 0;
}

bool ItemDisabled(ToolSession &session, int32_t item) {
  TBUItemInfo info{};
  return FindPanelItem(session, item, info) && (info.Flags & DisabledFlag) != 0;
}

// Counts code points by skipping UTF-8 continuation bytes (10xxxxxx): "français" is nine bytes and
// gives 8.
size_t DisplayWidth(const std::string &utf8) {
  size_t width = 0;
  for (unsigned char c : utf8)
    width += (c & 0xC0) != 0x80 ? 1 : 0;
  return width;
}

int StartSession(const ToolOptions &options, hostkit::HostImage image, PreferenceUse use,
                 ToolSession &session) {
  const std::string pluginPath =
      options.PluginPath.empty() ? hostkit::DefaultPluginPath() : options.PluginPath;
  std::string error;
  if (!session.Library.Load(pluginPath, error)) return Refuse("--plugin: " + error);
  // The library has to be loaded first, as the host is built on its entry point.
  session.Host = std::make_unique<hostkit::HostSession>(session.Library.Entry());
  hostkit::HostSession &host = *session.Host;
  host.SetHostVersion(options.HostMajor, options.HostMinor);
  host.SetProcessorCount(options.Threads > 0 ? options.Threads : 1);
  host.SetChannelOrder(options.Channels);
  if (!options.Range.empty()) host.SetColourRange(options.Range);
  if (options.HaveStroke) host.SetStroke(options.Stroke);
  // The callback holds a reference to the session, so the session must stay in place for as long
  // as its host can send messages.
  host.SetMessageCallback(
      [&session](const std::string &text) { session.Messages.push_back(text); });
  host.SetLoadStop([] { return Interrupted(); });

  const std::string &prefs = options.PreferencesPath;
  if (!prefs.empty() && use != PreferenceUse::None) {
    if (!hostkit::OptionFileTakeable("--prefs", prefs, "the preference store",
                                     hostkit::LargestKeyedFile, true, error))
      return Refuse(error);
    std::error_code code;
    // Missing only when the file system says so without an error. A path that could not be
    // examined still goes on to the loading below, which then reports the failure.
    const bool missing = !std::filesystem::exists(prefs, code) && !code;
    if (std::filesystem::is_directory(prefs, code))
      return Refuse("--prefs " + prefs + ": cannot read the preference store (it is a directory)");
    if (use == PreferenceUse::Kept) {
      if (!host.UsePreferenceFile(prefs)) {
        // An interrupted reading also comes back as a failure, so the interrupt is asked about
        // first; otherwise a Ctrl-C would be reported as an unreadable file.
        if (Interrupted()) return StoppedWhileReading("--prefs " + prefs);
        return Refuse("--prefs " + prefs + ": cannot read the preference store (" +
                      std::strerror(errno) + ")");
      }
      // Set only after the store was taken up, so EndSession does not write to a file that was
      // refused.
      session.UsingPreferenceFile = true;
      session.PreferencePath = prefs;
    } else if (!missing && !host.Preferences().LoadFile(prefs, [] { return Interrupted(); })) {
      if (Interrupted()) return StoppedWhileReading("--prefs " + prefs);
      return Refuse("--prefs " + prefs + ": cannot read the preference store (" +
                    std::strerror(errno) + ")");
    }
  }
  // Taken after the store is loaded but before the language is changed, so restoring from it
  // brings back the user's own language too.
  session.PreferencesAtStart = host.Preferences().FormatText();
  if (!options.Language.empty()) {
    hostkit::IniStore &store = host.Preferences();
    session.LanguageTouched = true;
    // Whether the key existed is kept apart from its value, so that EndSession can remove a key
    // that was absent instead of leaving it empty.
    session.LanguageWasSet = store.Has(LanguageSection, LanguageKey);
    session.LanguageBefore = store.Get(LanguageSection, LanguageKey);
    // The plug-in's own language names; "fran\xe7ais" is Latin-1, as it compares bytes.
    store.Set(LanguageSection, LanguageKey,
              options.Language == "fr" ? "fran\xe7"
                                         "ais"
                                       : "english");
  }

  host.SetImage(std::move(image));
  ProcessorLimit limit;
  if (options.ThreadsGiven) LimitProcessors(options.Threads, limit);
  const int32_t opened = host.Open();
  // Restored before the result is looked at, so a failed opening gives the processors back as
  // well.
  RestoreProcessors(limit);
  if (opened == 0) return Refuse(pluginPath + ": PI_Open failed " + TakeMessagesAsLine(session));
  // From here on ClosePlugIn owes the plug-in a Close, even when the panel test below refuses the
  // run.
  session.Opened = true;
  if (host.Parameters() == 0 || host.Panel() == nullptr)
    return Refuse(pluginPath + ": the panel did not open " + TakeMessagesAsLine(session));
  if (!prefs.empty() && use != PreferenceUse::None)
    NoteHeldValues(session, host.Preferences(), "--prefs " + prefs, options.Quiet);
  host.PumpMessages();
  return -1;
}

int LoadPresetThroughPanel(const std::string &path, const char *optionName, bool quiet,
                           ToolSession &session) {
  const std::string named = std::string(optionName) + path;
  if (!EndsWithLight(path)) return Refuse(named + ": a preset file's name ends in .light");
  std::string error;
  if (!hostkit::OptionFileTakeable(optionName, path, "the preset", hostkit::LargestKeyedFile, false,
                                   error))
    return Refuse(error);
  // Opened once only to get the system's reason for a failure, before the plug-in is asked to load
  // it.
  FILE *probe = std::fopen(path.c_str(), "rb");
  if (probe == nullptr) return Refuse(named + ": cannot read (" + std::strerror(errno) + ")");
  std::fclose(probe);
  std::error_code code;
  const std::string absolute = std::filesystem::absolute(path, code).string();
  hostkit::HostSession &host = *session.Host;
  // The count before the menu choice is compared afterwards: if it has not changed, no file
  // requester ran and nothing was loaded.
  const size_t runs = host.RequesterRuns().size();
  // Emptied so that whatever is found here after the loading comes from the loading, and can be
  // taken as its failure.
  session.Messages.clear();
  // The path must be queued before File > Load is chosen, as the requester is answered during that
  // call. The path as given serves when no absolute one could be formed.
  host.QueueRequesterPath(code ? path : absolute);
  const bool ran =
      host.UserChoosePopupValue(ItemFileMenu, 0) != 0 && host.RequesterRuns().size() != runs;
  if (Interrupted()) {
    session.Messages.clear(); // the "cannot open" of the abandoned reading
    return StoppedWhileReading(named);
  }
  if (!ran) return Refuse(named + ": File > Load did not run");
  if (!session.Messages.empty()) return Refuse(named + ": " + TakeMessagesAsLine(session));
  // The file is read a second time, into a store of its own, to compare its values with what the
  // panel now holds. If this reading fails, only the notes are lost.
  hostkit::IniStore loaded;
  if (!quiet && loaded.LoadFile(path, [] { return Interrupted(); }))
    NoteHeldValues(session, loaded, named, quiet);
  return -1;
}

int ApplyOptionsThroughPanel(const ToolOptions &options, ToolSession &session) {
  hostkit::HostSession &host = *session.Host;
  // The preset goes first, so that --set and --light given beside it have the last word.
  if (!options.PresetPath.empty()) {
    int status = LoadPresetThroughPanel(options.PresetPath, "--preset ", options.Quiet, session);
    if (status >= 0) return status;
  }
  // Ticks and popups first: they decide which boxes are enabled.
  for (int pass = 0; pass < 2; ++pass) {
    for (const SettingValue &value : options.Settings) {
      const bool toggle =
          value.Setting->Kind == ItemKind::CheckBox || value.Setting->Kind == ItemKind::Popup;
      // Pass 0 takes check boxes and popups, pass 1 the number boxes; within a pass the given
      // order holds, so a repeated key ends with its last value.
      if (toggle != (pass == 0)) continue;
      int status = ApplySetting(value, options.Quiet, session);
      if (status >= 0) return status;
    }
  }
  // The light comes after the settings, since popup 7 decides whether its boxes are enabled.
  if (options.Light) {
    const int32_t items[2] = {ItemLightX, ItemLightY};
    for (int k = 0; k < 2; ++k) {
      const std::string &text = (*options.Light)[size_t(k)];
      const std::string box = k == 0 ? "X" : "Y";
      if (!ThroughEnabledItem(session, items[k],
                              [&] { return host.UserType(items[k], text) != 0; }))
        return Refuse("--light: the panel refused " + text + " in its " + box + " box");
      NoteIfClamped(session, items[k], "--light " + box + "=" + text, text, options.Quiet);
    }
  }
  // The ramp is the given range, else the preset's, else the host's white range.
  if (!options.Range.empty() || options.PresetPath.empty()) {
    // Skipped for a preset without a range, as the click would replace the preset's ramp.
    if (host.UserClick(ItemColors) == 0) return Refuse("the panel's Colors button did not respond");
  }
  host.PumpMessages();
  // Messages at this point are shown but do not stop the run, unlike those of a preset's loading.
  if (!session.Messages.empty()) PrintMessages(session);
  return -1;
}

void ClosePlugIn(ToolSession &session) {
  if (!session.Host) return;
  hostkit::HostSession &host = *session.Host;
  // The panel is closed before the plug-in. The host itself stays, because EndSession still needs
  // its preferences and messages.
  if (host.Panel() != nullptr) host.UserClosePanel(0);
  if (session.Opened) host.Close();
  // Cleared so that a second call, such as EndSession's after an earlier ClosePlugIn, does not
  // close twice.
  session.Opened = false;
}

bool EndSession(ToolSession &session, bool keepSettings) {
  if (!session.Host) return true;
  // Closing comes before the restoring below, so anything written to the store while closing is
  // covered by it.
  ClosePlugIn(session);
  hostkit::HostSession &host = *session.Host;
  // The language of --language holds for this run alone, so it is undone even when the other
  // settings are kept.
  if (session.LanguageTouched) {
    hostkit::IniStore &store = host.Preferences();
    if (session.LanguageWasSet)
      store.Set(LanguageSection, LanguageKey, session.LanguageBefore);
    else
      store.Remove(LanguageSection, LanguageKey);
    session.LanguageTouched = false;
  }
  // Puts the whole store back as it was at the start; the saving below then writes that text.
  if (!keepSettings) host.Preferences().ParseText(session.PreferencesAtStart);
  bool saved = true;
  if (session.UsingPreferenceFile && !host.SavePreferences()) {
    saved = false;
    std::fprintf(stderr, "solvane: --prefs %s: could not write the preference store (%s)%s\n",
                 session.PreferencePath.c_str(), std::strerror(errno),
                 keepSettings ? "; this run's settings were not kept" : "");
  }
  // Last chance for messages from the closing, as the host goes next. A further call finds no host
  // and answers true.
  PrintMessages(session);
  session.Host.reset();
  return saved;
}

void PrintMessages(ToolSession &session) {
  for (const std::string &message : session.Messages) {
    std::string text = message;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
      text.pop_back();
    std::fprintf(stderr, "Solvane: %s\n", Utf8ForTerminal(text).c_str());
  }
  session.Messages.clear();
}

std::string TakeMessagesAsLine(ToolSession &session) {
  std::string line;
  for (const std::string &message : session.Messages) {
    // Line breaks become spaces so that a refusal stays on one line: "A\n" and "B" give "A B".
    for (char c : message)
      line += c == '\n' ? ' ' : c;
  }
  while (!line.empty() && line.back() == ' ')
    line.pop_back();
  // Taken messages are dropped, so EndSession does not print them again.
  session.Messages.clear();
  return line;
}

} // namespace solvanetool
