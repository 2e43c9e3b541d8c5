// The batch script of a farm job: one bash script for the whole array that
// holds everything a task needs (the tool's path, the working folder, the
// inputs, the render options, each task's frames), every outside text in it
// quoted so that it stands for itself whatever bytes it holds. Plain values
// and functions; no state.
#pragma once

#include "tools/farm/FarmPlan.h"

#include <string>
#include <vector>

namespace solvanetool {

// A bash word that stands for text exactly: printable bytes between single
// quotes, control bytes (newline, carriage return, ...) as $'\ooo', so that
// the script holds no line break of an outside text. Every byte but NUL,
// which no path or argument can hold, is quoted this way.
std::string ShellWord(const std::string &text);

struct FarmJob {
  std::string Tool;             // the absolute path of this solvane
  std::string WorkingDirectory; // where relative inputs and options are read from
  std::vector<std::string> Inputs;
  std::string OutputDirectory; // absolute
  std::string FarmDirectory;   // absolute: the farm's hidden folder inside the output folder
  std::string LogDirectory;    // absolute
  // A copy of the --prefs store taken at submission, or empty: every task
  // then starts from the plug-in's defaults.
  std::string PreferencesSnapshot;
  std::vector<std::string> RenderOptions; // as given, --name=value
  bool ThreadsGiven = false; // without --threads a task renders on the processors Slurm gave it
  bool Force = false;
  // The frames' size: a frame in the output folder counts as written only
  // as a whole PNG of this size.
  int32_t Width = 0, Height = 0;
  std::vector<FarmTask> Tasks;
};

// One word of a command line in the script: literal text, written quoted,
// or an expansion the script makes when the task runs, written as it is.
struct ShellPart {
  std::string Text;
  bool Literal = true;
};

// The render command line a task runs for each of its runs of frames: the
// tool, "render", the options as given, and the task's own output, threads,
// preference store, frames and the inputs.
std::vector<ShellPart> TaskCommandLine(const FarmJob &job);

// The whole batch script.
std::string BatchScript(const FarmJob &job);

} // namespace solvanetool
