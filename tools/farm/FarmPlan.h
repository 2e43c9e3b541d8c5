// How a farm job splits the frames it renders into the tasks of one array:
// contiguous slices of the frames, balanced to within one frame, each
// rendered as runs of consecutive frames (one render command per run).
// Plain values and functions; no state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace solvanetool {

// Frames First to Last of the sequence, both included.
struct FrameRun {
  int32_t First = 0, Last = 0;
};

struct FarmTask {
  std::vector<FrameRun> Runs;
};

// The number of tasks for frameCount frames: chunks when given (> 0),
// otherwise enough tasks of at most framesPerTask frames; never more tasks
// than frames, and 0 only when there is no frame.
int32_t TaskCount(int32_t frameCount, int32_t chunks, int32_t framesPerTask);

// Splits frames (ascending, no repeats) into taskCount tasks: task i takes
// the frames at places [i * M / T, (i + 1) * M / T) of the list of M.
std::vector<FarmTask> SplitIntoTasks(const std::vector<int32_t> &frames, int32_t taskCount);

// The runs of consecutive frames in an ascending list.
std::vector<FrameRun> RunsOf(const std::vector<int32_t> &frames);

// "4-5, 9" for the runs 4-5 and 9-9.
std::string RunsText(const std::vector<FrameRun> &runs);

} // namespace solvanetool
