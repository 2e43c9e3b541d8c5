// One run of the plug-in as the host drives it for the tool: the library
// loaded by path, a host kit session around it, the panel opened, and
// the options applied through the panel's items with the user actions a
// person would make. A ToolSession is owned by the command being run, on the
// host's (main) thread only.
#pragma once

#include "platform/toolbox/ToolboxUser.h"
#include "settings/PanelItems.h"
#include "tools/ToolOptions.h"

#include <memory>
#include <string>
#include <vector>

namespace solvanetool {

// The item flag of the panel that the tool reads (the item numbers are
// settings/PanelItems.h's).
constexpr int32_t DisabledFlag = 0x20000;

struct ToolSession {
  hostkit::PluginLibrary Library;
  std::unique_ptr<hostkit::HostSession> Host;
  bool Opened = false;
  bool UsingPreferenceFile = false;
  std::string PreferencePath; // --prefs, when it is written back
  // The language preference as it stood before --lang, put back at the end
  // so that one run's language does not become the store's.
  bool LanguageTouched = false;
  bool LanguageWasSet = false;
  std::string LanguageBefore;
  // The preference store's text when the session started: a run refused for
  // bad input puts it back, so that it leaves no trace.
  std::string PreferencesAtStart;
  // Messages the plug-in showed (service 134), UTF-8, not yet printed.
  std::vector<std::string> Messages;
};

// What a command does with the preference store of --prefs. Without --prefs
// every command starts from the plug-in's defaults in a store of its own,
// kept nowhere, so that a command line means the same at every run.
enum class PreferenceUse {
  Kept,     // read, and written back at the end as the host does
  ReadOnly, // read only: commands that show things change no stored state
  None,     // neither: the plug-in's defaults whatever --prefs says
};

// Loads the library, sets up the host (version, processors, channel order,
// colour range, stroke, preference store, language) with image as the
// current image, and opens the plug-in and its panel. ExitBadInput with one
// line printed on failure, else -1.
int StartSession(const ToolOptions &options, hostkit::HostImage image, PreferenceUse use,
                 ToolSession &session);

// --preset, --set, --light and the colour range, in that order, through the
// panel. One line and ExitBadInput on failure, else -1.
int ApplyOptionsThroughPanel(const ToolOptions &options, ToolSession &session);

// Whether a path ends in a preset file's extension ".light", in any letter case.
bool EndsWithLight(const std::string &path);

// Loads a preset through File > Load, the requester answered by path; unless
// quiet, notes the values the plug-in held to its boxes' ranges.
int LoadPresetThroughPanel(const std::string &path, const char *optionName, bool quiet,
                           ToolSession &session);

// Closes the panel (its settings go to the preference store) and the
// plug-in; EndSession then does the rest.
void ClosePlugIn(ToolSession &session);

// Closes the panel and the plug-in where ClosePlugIn has not, puts the
// language preference back and saves the store; with keepSettings false (a
// refused run) the store is saved as it was found. False, the line said,
// when the store could not be written: the run then ends ExitIncomplete.
bool EndSession(ToolSession &session, bool keepSettings = true);

// Prints and forgets the collected plug-in messages ("Solvane: ..." on stderr).
void PrintMessages(ToolSession &session);
// The collected messages joined on one line, and forgotten.
std::string TakeMessagesAsLine(ToolSession &session);

// Panel item views.
bool FindPanelItem(ToolSession &session, int32_t item, TBUItemInfo &info);
bool ItemDisabled(ToolSession &session, int32_t item);

// Counts UTF-8 code points, for aligning columns.
size_t DisplayWidth(const std::string &utf8);

} // namespace solvanetool
