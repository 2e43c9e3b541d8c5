// "solvane validate [--plugin PATH] [--timeout SECONDS] [--only NAME]": runs
// every scenario in a child process of the tool and prints one line each;
// "--scenario NAME" is the child's side. Exit status 0 when all pass, 1 when
// any failed, 3 when none failed but some could not be run on this machine.
// Owns no state.
#include "tools/validate/Validate.h"

#include "tools/ToolSession.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

namespace solvanetool {

namespace {

int RunProcessId() {
#if defined(_WIN32)
  return _getpid();
#else
  return int(getpid());
#endif
}

using namespace validate;

constexpr const char PassMark[] = "VALIDATE-PASS ";
constexpr const char FailMark[] = "VALIDATE-FAIL ";
constexpr const char NotRunMark[] = "VALIDATE-NOTRUN ";
constexpr int ExitAllPassed = 0, ExitSomeFailed = 1, ExitUsage = 2, ExitSomeNotRun = 3;
constexpr const char CommaLocaleScenario[] = "comma-locale";

int Usage(const std::string &problem) {
  std::fprintf(stderr, "solvane validate: %s\n", problem.c_str());
  std::fprintf(stderr, "usage: solvane validate [--plugin PATH] [--timeout SECONDS] "
                       "[--only NAME]\nscenarios:");
  for (const Scenario &s : Scenarios())
    std::fprintf(stderr, " %s", s.Name);
  std::fprintf(stderr, "\n");
  return ExitUsage;
}

const Scenario *FindScenario(const std::string &name) {
  for (const Scenario &s : Scenarios())
    if (name == s.Name) return &s;
  return nullptr;
}

// One line without line breaks, for the table.
std::string OneLine(std::string text) {
  for (char &c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

// The child: loads the library and runs one scenario; the verdict is its
// last line.
int RunInChild(const Scenario &scenario, const std::string &plugin) {
  hostkit::PluginLibrary library;
  std::string error;
  if (!library.Load(plugin, error)) {
    std::printf("%s%s\n", FailMark, OneLine(error).c_str());
    return ExitSomeFailed;
  }
  const Outcome outcome = scenario.Run(library);
  std::fflush(stdout);
  if (outcome.NotRun) {
    std::printf("%s%s\n", NotRunMark, OneLine(outcome.Reason).c_str());
    std::fflush(stdout);
    return ExitSomeNotRun;
  }
  if (outcome.Passed) {
    std::printf("%s%s\n", PassMark, OneLine(outcome.Note).c_str());
    std::fflush(stdout);
    return ExitAllPassed;
  }
  std::printf("%s%s\n", FailMark, OneLine(outcome.Reason).c_str());
  std::fflush(stdout);
  return ExitSomeFailed;
}

// The last line of the child's output that starts with mark, without it.
bool Verdict(const std::string &output, const char *mark, std::string &text) {
  const size_t at = output.rfind(mark);
  if (at == std::string::npos) return false;
  const size_t start = at + std::string(mark).size();
  const size_t end = output.find('\n', start);
  text = output.substr(start, end == std::string::npos ? std::string::npos : end - start);
  while (!text.empty() && (text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  return true;
}

std::string LastLine(const std::string &output);

// The line of the child's output that best says why it ended: a sanitizer's
// report when there is one, otherwise the last line.
std::string TellingLine(const std::string &output) {
  for (const char *mark : {"runtime error", "ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                           "ERROR: UndefinedBehaviorSanitizer"}) {
    const size_t at = output.find(mark);
    if (at == std::string::npos) continue;
    const size_t start = output.rfind('\n', at);
    const size_t end = output.find('\n', at);
    return OneLine(output.substr(start == std::string::npos ? 0 : start + 1,
                                 end == std::string::npos
                                     ? std::string::npos
                                     : end - (start == std::string::npos ? 0 : start + 1)));
  }
  return LastLine(output);
}

std::string LastLine(const std::string &output) {
  std::string text = output;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.pop_back();
  const size_t at = text.find_last_of('\n');
  return OneLine(at == std::string::npos ? text : text.substr(at + 1));
}

} // namespace

int RunValidate(int argc, char **argv) {
  std::string plugin, only, child;
  double timeout = 300;
  for (int i = 2; i < argc; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return Usage(option + " needs a value");
    const std::string value = argv[++i];
    if (option == "--plugin")
      plugin = value;
    else if (option == "--only")
      only = value;
    else if (option == "--scenario")
      child = value;
    else if (option == "--timeout") {
      char *end = nullptr;
      timeout = std::strtod(value.c_str(), &end);
      if (end == value.c_str() || *end != '\0' || !(timeout > 0))
        return Usage("--timeout " + value + ": expected a number of seconds");
    } else {
      return Usage("unknown option " + option);
    }
  }
  if (plugin.empty()) plugin = hostkit::DefaultPluginPath();

  if (!child.empty()) {
    const Scenario *scenario = FindScenario(child);
    if (scenario == nullptr) return Usage("unknown scenario " + child);
    return RunInChild(*scenario, plugin);
  }
  if (!only.empty() && FindScenario(only) == nullptr) return Usage("unknown scenario " + only);

  // The library must at least load before any scenario is worth running.
  {
    hostkit::PluginLibrary library;
    std::string error;
    if (!library.Load(plugin, error)) {
      std::fprintf(stderr, "solvane validate: %s\n", error.c_str());
      return ExitUsage;
    }
  }

  std::printf("solvane validate: %s\n", plugin.c_str());
  // Most containers have no locale with a comma as decimal separator: one
  // is built for the run, or the scenario is reported as not run.
  std::string localeFolder, localeProblem;
  if (only.empty() || only == CommaLocaleScenario) {
    const std::string kept = std::setlocale(LC_ALL, nullptr);
    const bool installed = !UseCommaDecimalLocale().empty();
    std::setlocale(LC_ALL, kept.c_str());
    if (!installed) {
      localeFolder = BuildCommaDecimalLocale(localeProblem);
      if (!localeFolder.empty())
        std::printf("no locale with a comma as decimal separator is installed: fr_FR.UTF-8 built "
                    "for this run in %s\n",
                    localeFolder.c_str());
    }
  }
  const std::string self = SelfPath();
  // The children's scratch files, in one folder of this run's: a child that
  // fails or crashes midway leaves nothing in the temporary folder.
  std::error_code error;
  const std::filesystem::path scratch = std::filesystem::temp_directory_path(error) /
                                        ("solvane-validate-run-" + std::to_string(RunProcessId()));
  std::filesystem::remove_all(scratch, error);
  if (std::filesystem::create_directories(scratch, error)) {
#if defined(_WIN32)
    _putenv_s(ScratchVariable, scratch.string().c_str());
#else
    setenv(ScratchVariable, scratch.c_str(), 1);
#endif
  }
  int32_t passed = 0, notRun = 0, run = 0;
  for (const Scenario &scenario : Scenarios()) {
    if (!only.empty() && only != scenario.Name) continue;
    ++run;
    const ChildResult result =
        RunChild(self, {"validate", "--plugin", plugin, "--scenario", scenario.Name}, timeout);
    std::string text;
    const char *verdict = "FAILED";
    if (!result.Started) {
      text = "the child process could not be started";
    } else if (result.TimedOut) {
      text = "no verdict within " + std::to_string(int(timeout)) +
             " s (hung?); last output: " + LastLine(result.Output);
    } else if (!result.Crash.empty()) {
      text = result.Crash + "; last output: " + TellingLine(result.Output);
    } else if (result.ExitCode == ExitAllPassed && Verdict(result.Output, PassMark, text)) {
      verdict = "passed";
      ++passed;
    } else if (result.ExitCode == ExitSomeNotRun && Verdict(result.Output, NotRunMark, text)) {
      verdict = "not run";
      ++notRun;
      if (!localeProblem.empty() && std::string(scenario.Name) == CommaLocaleScenario)
        text += ", and none could be built: " + localeProblem;
    } else if (Verdict(result.Output, FailMark, text)) {
      // The reason the scenario gave.
    } else {
      text = "exited with status " + std::to_string(result.ExitCode) +
             " and no verdict: " + TellingLine(result.Output);
    }
    std::printf("%-7s %-26s %s%s%s\n", verdict, scenario.Name, scenario.Summary,
                text.empty() ? "" : ": ", text.c_str());
    std::fflush(stdout);
  }
  RemoveLocaleFolder(localeFolder);
  std::filesystem::remove_all(scratch, error);
  if (notRun > 0)
    std::printf("%d of %d scenarios passed, %d not run\n", passed, run, notRun);
  else
    std::printf("%d of %d scenarios passed\n", passed, run);
  if (passed + notRun < run) return ExitSomeFailed;
  return notRun > 0 ? ExitSomeNotRun : ExitAllPassed;
}

} // namespace solvanetool
