// Splitting the frames of a farm job into tasks (see the header).
#include "tools/farm/FarmPlan.h"

#include <algorithm>

namespace solvanetool {

// Turns a list of frames into the tasks of a job. TaskCount settles how many tasks there are,
// SplitIntoTasks cuts the list into that many slices, and RunsOf folds each slice into inclusive
// runs. RunsText prints such runs for people to read.
int32_t TaskCount(int32_t frameCount, int32_t chunks, int32_t framesPerTask) {
  if (frameCount <= 0) return 0;
  // Rounds up: 10 frames at 4 a task give (10 + 4 - 1) / 4 = 3. A framesPerTask below 1 counts as
  // 1.
  const int64_t tasks = chunks > 0 ? chunks
                                   : (int64_t(frameCount) + std::max(framesPerTask, 1) - 1) /
                                         std::max(framesPerTask, 1);
  return int32_t(std::min<int64_t>(tasks, frameCount));
}

std::vector<FarmTask> SplitIntoTasks(const std::vector<int32_t> &frames, int32_t taskCount) {
  std::vector<FarmTask> tasks;
  const int64_t m = int64_t(frames.size());
  for (int64_t i = 0; i < taskCount; ++i) {
    // 10 frames in 3 tasks are cut at 0, 3, 6 and 10.
    const auto begin = frames.begin() + i * m / taskCount;
    const auto end = frames.begin() + (i + 1) * m / taskCount;
    tasks.push_back(FarmTask{RunsOf(std::vector<int32_t>(begin, end))});
  }
  return tasks;
}

std::vector<FrameRun> RunsOf(const std::vector<int32_t> &frames) {
  std::vector<FrameRun> runs;
  for (int32_t frame : frames) {
    if (!runs.empty() && runs.back().Last + 1 == frame)
      runs.back().Last = frame;
    else
      runs.push_back(FrameRun{frame, frame});
  }
  return runs;
}

std::string RunsText(const std::vector<FrameRun> &runs) {
  std::string text;
  for (const FrameRun &run : runs) {
    if (!text.empty()) text += ", ";
    text += std::to_string(run.First);
    if (run.Last != run.First) text += "-" + std::to_string(run.Last);
  }
  return text;
}

} // namespace solvanetool
