// What the farm says to Slurm and reads back: the sbatch command line of a
// job array, and the states of its tasks as "scontrol show job --oneliner"
// prints them (accounting need not be on). Plain values and functions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace solvanetool {

// sbatch's arguments for an array of taskCount tasks running script, the
// job id printed alone (--parsable); Slurm's own output goes nowhere, the
// script keeps a log per task. extra are the user's, after the farm's own.
std::vector<std::string> SbatchCommand(const std::string &script, int32_t taskCount,
                                       const std::string &partition,
                                       const std::vector<std::string> &extra);

// The job id in sbatch --parsable's answer ("123" or "123;cluster"); empty
// when there is none.
std::string ParsableJobId(const std::string &answer);

// One record of scontrol's answer: one task, or the tasks still pending
// together (ArrayTaskId=4-7 or 1,3-5%2).
struct SlurmTaskState {
  std::vector<int32_t> Tasks;
  std::string State; // JobState: PENDING, RUNNING, COMPLETED, FAILED, ...
  int32_t ExitCode = 0, Signal = 0;
};

std::vector<SlurmTaskState> ParseJobRecords(const std::string &scontrolAnswer);

// Whether a JobState is one a task does not leave.
bool IsFinalState(const std::string &state);

// A task's exit status as the shell gives it: its exit code, 128 + signal
// when a signal ended it, and 1 for a task that ended otherwise than
// COMPLETED with status 0 (cancelled before it ran, a failed node, ...).
int TaskStatus(const SlurmTaskState &task);

} // namespace solvanetool
