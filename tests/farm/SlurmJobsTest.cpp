// Reading Slurm's answers: sbatch --parsable's job id, and the task states
// of "scontrol show job --oneliner" (records as Slurm 22.05 prints them).
#include "tools/farm/SlurmJobs.h"

#include <gtest/gtest.h>

namespace {

using namespace solvanetool;

TEST(SlurmJobs, ReadsTheJobIdOfSbatch) {
  EXPECT_EQ(ParsableJobId("123\n"), "123");
  // With a cluster name, --parsable prints "id;cluster", so the id ends at the semicolon.
  EXPECT_EQ(ParsableJobId("77;cluster-a\n"), "77");
  EXPECT_EQ(ParsableJobId(""), "");
  // Prose yields an empty id, not the 5 inside it.
  EXPECT_EQ(ParsableJobId("Submitted batch job 5\n"), "");
}

TEST(SlurmJobs, SbatchGetsTheArrayTheFarmOptionsAndTheUsersArguments) {
  const std::vector<std::string> command =
      SbatchCommand("/o/.solvane-farm/a b.sh", 4, "gpu", {"--time=5", "--cpus-per-task=4"});
  // Array bounds are inclusive, so 4 tasks become 0-3. The user's arguments must stand before the
  // script, since sbatch passes whatever follows it to the script itself. The path with a space
  // stays one argument.
  const std::vector<std::string> expected = {
      "sbatch",      "--parsable",         "--job-name=solvane-farm",
      "--array=0-3", "--output=/dev/null", "--partition=gpu",
      "--time=5",    "--cpus-per-task=4",  "/o/.solvane-farm/a b.sh"};
  EXPECT_EQ(command, expected);
  // An empty partition adds no option: five fixed words and the script make 6.
  EXPECT_EQ(SbatchCommand("s.sh", 1, "", {}).size(), 6u);
}

TEST(SlurmJobs, ReadsTheStatesOfEveryTask) {
  // The first job name holds a space, so a bare word without "=" turns up between fields. The
  // blank last line must add no record.
  const std::string answer =
      "JobId=2 ArrayJobId=1 ArrayTaskId=0 JobName=solvane farm UserId=root(0) "
      "JobState=COMPLETED Reason=None ExitCode=0:0 RunTime=00:00:01\n"
      "JobId=4 ArrayJobId=1 ArrayTaskId=2 JobName=x JobState=FAILED Reason=NonZeroExitCode "
      "Dependency=(null) ExitCode=2:0\n"
      "JobId=5 ArrayJobId=1 ArrayTaskId=3 JobState=CANCELLED ExitCode=0:15\n"
      "JobId=1 ArrayJobId=1 ArrayTaskId=4-6,9%2 JobState=PENDING Reason=JobArrayTaskLimit "
      "ExitCode=0:0\n"
      "\n";
  const std::vector<SlurmTaskState> records = ParseJobRecords(answer);
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].Tasks, std::vector<int32_t>{0});
  EXPECT_EQ(records[0].State, "COMPLETED");
  EXPECT_EQ(TaskStatus(records[0]), 0);
  EXPECT_EQ(records[1].Tasks, std::vector<int32_t>{2});
  EXPECT_EQ(TaskStatus(records[1]), 2);
  // ExitCode reads "code:signal"; 0:15 means killed by signal 15, reported the shell's way as 143.
  EXPECT_EQ(TaskStatus(records[2]), 128 + 15);
  // The range 4-6 expands to each index; %2 only limits how many tasks run at once and is no
  // index.
  EXPECT_EQ(records[3].Tasks, (std::vector<int32_t>{4, 5, 6, 9}));
  EXPECT_FALSE(IsFinalState(records[3].State));
  // A job state named inside another field is not the job's state.
  EXPECT_TRUE(ParseJobRecords("JobId=3 Comment=JobState=FAILED\n").empty());
}

TEST(SlurmJobs, FinalStatesAndTheStatusOfTasksThatEndedOtherwise) {
  for (const char *state : {"COMPLETED", "FAILED", "CANCELLED", "TIMEOUT", "NODE_FAIL",
                            "OUT_OF_MEMORY", "PREEMPTED", "BOOT_FAIL", "DEADLINE"})
    EXPECT_TRUE(IsFinalState(state)) << state;
  // COMPLETING is not yet COMPLETED, and an empty state counts as unfinished too.
  for (const char *state :
       {"PENDING", "RUNNING", "COMPLETING", "CONFIGURING", "SUSPENDED", "REQUEUED", ""})
    EXPECT_FALSE(IsFinalState(state)) << state;
  SlurmTaskState cancelled;
  cancelled.State = "CANCELLED"; // before it ran: exit code 0:0, still a failure
  EXPECT_EQ(TaskStatus(cancelled), 1);
  SlurmTaskState timedOut;
  timedOut.State = "TIMEOUT";
  EXPECT_EQ(TaskStatus(timedOut), 1);
}

} // namespace
