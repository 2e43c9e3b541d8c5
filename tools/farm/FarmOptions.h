// What `solvane farm slurm` was asked besides the render options: how to
// split the frames into tasks and how to hand them to Slurm. Filled by the
// command line, read by the farm command.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace solvanetool {

struct FarmOptions {
  int32_t Chunks = -1;        // --chunks N; -1: not given
  int32_t FramesPerTask = -1; // --frames-per-task K; -1: not given
  std::string Partition;
  std::vector<std::string> SbatchArguments; // passed to sbatch as they are
  bool Wait = false;
  bool DryRun = false;
  bool Force = false; // render every frame, not only the missing ones
  // A frame there counts as done once decoded whole, not only when its
  // header and end say so.
  bool VerifyFrames = false;
  // The render options as given ("--set=LIGHTEN=1", "--quiet", ...), each
  // task's render command line takes them as they are; the inputs, -o,
  // --frames and --prefs are not among them, the farm sets those per task.
  std::vector<std::string> RenderOptions;
  bool PreferencesGiven = false; // --prefs FILE: every task starts from a copy of FILE
};

// Without --chunks or --frames-per-task.
constexpr int32_t DefaultFramesPerTask = 10;

} // namespace solvanetool
