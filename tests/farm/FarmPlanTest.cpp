// Splitting frames into the tasks of an array: contiguous, balanced to
// within one frame, never an empty task, and runs of consecutive frames.
#include "tools/farm/FarmPlan.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

using solvanetool::FarmTask;
using solvanetool::FrameRun;

// Checks how a list of frame numbers is cut into tasks, first against written-out plans, then by
// properties over many sizes, and last at the limits of int32_t. Plan chains the calls under test:
// TaskCount picks the number of tasks, SplitIntoTasks cuts the list, and RunsText prints each task
// in brackets.
std::vector<int32_t> Frames(int32_t first, int32_t last) {
  // Both ends are included: Frames(30, 59) holds 30 numbers.
  std::vector<int32_t> frames(size_t(last - first + 1));
  std::iota(frames.begin(), frames.end(), first);
  return frames;
}

std::string Plan(const std::vector<int32_t> &frames, int32_t chunks, int32_t perTask) {
  const int32_t tasks = solvanetool::TaskCount(int32_t(frames.size()), chunks, perTask);
  std::string text;
  for (const FarmTask &task : solvanetool::SplitIntoTasks(frames, tasks))
    text += "[" + solvanetool::RunsText(task.Runs) + "]";
  return text;
}

TEST(FarmPlan, SplitsTheFramesIntoBalancedContiguousTasks) {
  struct Case {
    std::vector<int32_t> Frames;
    int32_t Chunks, PerTask;
    const char *Expected;
  };
  // The plans fit cuts at i * frames / tasks, rounded down. Ten frames in 4 tasks cut at 0, 2, 5,
  // 7 and 10, giving sizes 2, 3, 2 and 3. With at most 4 per task, ten frames need 3 tasks, cut at
  // 0, 3, 6 and 10.
  const Case cases[] = {
      {Frames(0, 7), 4, 0, "[0-1][2-3][4-5][6-7]"},
      {Frames(0, 9), 4, 0, "[0-1][2-4][5-6][7-9]"},
      {Frames(0, 2), 5, 0, "[0][1][2]"},        // never an empty task
      {Frames(0, 9), -1, 4, "[0-2][3-5][6-9]"}, // at most 4, balanced
      {Frames(0, 9), -1, 10, "[0-9]"},
      {Frames(0, 9), -1, 1, "[0][1][2][3][4][5][6][7][8][9]"},
      {Frames(30, 59), 1, 0, "[30-59]"},
      // The missing frames of a second run: runs within a task.
      {{1, 2, 5, 9, 10, 11}, 2, 0, "[1-2, 5][9-11]"},
      {{0, 2, 4, 6}, 3, 0, "[0][2][4, 6]"},
      {{}, 4, 0, ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Plan(c.Frames, c.Chunks, c.PerTask), c.Expected)
        << c.Frames.size() << " frames, chunks " << c.Chunks << ", per task " << c.PerTask;
}

TEST(FarmPlan, EveryFrameOnceInOrderWithTaskSizesWithinOne) {
  for (int32_t m = 1; m <= 40; ++m) {
    for (int32_t t = 1; t <= m; ++t) {
      const auto tasks = solvanetool::SplitIntoTasks(Frames(0, m - 1), t);
      ASSERT_EQ(int32_t(tasks.size()), t);
      int32_t next = 0, smallest = m, largest = 0;
      for (const FarmTask &task : tasks) {
        // The input has no gaps, so each task must come out as a single run.
        ASSERT_EQ(task.Runs.size(), 1u) << m << " frames, " << t << " tasks";
        EXPECT_EQ(task.Runs[0].First, next);
        const int32_t size = task.Runs[0].Last - task.Runs[0].First + 1;
        smallest = std::min(smallest, size);
        largest = std::max(largest, size);
        next = task.Runs[0].Last + 1;
      }
      // Each run started where the previous one ended, so reaching m shows that no frame was
      // dropped or repeated.
      EXPECT_EQ(next, m);
      EXPECT_LE(largest - smallest, 1) << m << " frames, " << t << " tasks";
    }
  }
}

TEST(FarmPlan, TaskCountForLargeSequencesDoesNotOverflow) {
  // Rounding up by adding perTask - 1 in 32 bits would overflow here: 2147483647 + 2147483646 is
  // far beyond int32_t.
  EXPECT_EQ(solvanetool::TaskCount(2147483647, -1, 2147483647), 1);
  EXPECT_EQ(solvanetool::TaskCount(2147483647, -1, 1), 2147483647);
  EXPECT_EQ(solvanetool::TaskCount(0, 4, 0), 0);
}

} // namespace
