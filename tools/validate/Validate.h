// "solvane validate": the plug-in treated as a hostile host would treat it.
// The parent runs every scenario in a child process of the tool with a time
// limit and prints one line per scenario; the child runs one scenario
// against the library loaded by path. Owns no state.
#pragma once

#include "hostkit/HostSession.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace solvanetool {
// The validate command, from the whole command line (argv[1] is "validate").
int RunValidate(int argc, char **argv);
} // namespace solvanetool

namespace solvanetool::validate {

// What one scenario found: passed, or the first reason it failed, or why it
// could not be run on this machine (then Passed is false and NotRun true).
struct Outcome {
  bool Passed = true;
  std::string Reason;
  // A line of measurements shown with a pass (e.g. memory figures).
  std::string Note;
  bool NotRun = false;
};

// A scenario runs in a fresh child process with the library loaded and a
// session made for it.
struct Scenario {
  const char *Name;
  const char *Summary;
  std::function<Outcome(hostkit::PluginLibrary &library)> Run;
};

const std::vector<Scenario> &Scenarios();

// --- Child processes --------------------------------------------------------------

struct ChildResult {
  bool Started = false;
  bool TimedOut = false;
  int ExitCode = -1;  // when it exited
  std::string Crash;  // how it died otherwise ("killed by SIGFPE"), empty when it exited
  std::string Output; // its standard output and error, together
};

// This program's own path.
std::string SelfPath();
// Runs program with arguments, killing it after seconds.
ChildResult RunChild(const std::string &program, const std::vector<std::string> &arguments,
                     double seconds);

// --- The hostile host's settings ----------------------------------------------------

// The thread's floating-point control state (masks and rounding; not the
// sticky exception flags), comparable and printable.
struct FloatingPointControl {
  uint32_t X87 = 0;
  uint32_t Sse = 0;
  bool operator==(const FloatingPointControl &) const = default;
  std::string Text() const;
};
FloatingPointControl CurrentFloatingPointControl();
// Unmasks the invalid-operation, division-by-zero and overflow traps on this
// thread, as some hosts' runtimes do.
void UnmaskFloatingPointTraps();
// Masks every trap again.
void MaskFloatingPointTraps();

// Sets the process's locale to one whose decimal separator is a comma; the
// name used, or empty when the system has none.
std::string UseCommaDecimalLocale();
// Natively, when no such locale is installed, builds fr_FR.UTF-8 with the
// system's localedef into a new folder under the temporary directory and
// points LOCPATH at it for this process and its children. The folder (to be
// removed with RemoveLocaleFolder), or empty with why in problem.
std::string BuildCommaDecimalLocale(std::string &problem);
void RemoveLocaleFolder(const std::string &folder);

// The environment variable that names a run's scratch folder to its
// children: their files go there, and the folder goes at the run's end.
inline constexpr const char ScratchVariable[] = "SOLVANE_VALIDATE_SCRATCH";
// The process's locale as text, and its decimal separator.
std::string CurrentLocaleText();

// The process's private memory in bytes (resident set natively), 0 when the
// system does not tell.
uint64_t ProcessMemoryBytes();

} // namespace solvanetool::validate
