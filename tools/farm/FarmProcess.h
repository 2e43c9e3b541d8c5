// Running a program by its argument vector (never through a shell), its
// output and errors collected: how the farm calls sbatch and scontrol.
// State: none beyond the child process during one call.
#pragma once

#include <string>
#include <vector>

namespace solvanetool {

struct ProgramRun {
  bool Started = false;
  int Status = -1; // the exit status, or 128 + the signal that ended it
  std::string Out, Err;
  std::string Why; // why it did not start
};

// Runs argv[0], found on PATH, with stdin from /dev/null; waits for it.
ProgramRun RunProgram(const std::vector<std::string> &argv);

} // namespace solvanetool
