// sbatch's command line and scontrol's answers (see the header).
#include "tools/farm/SlurmJobs.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace solvanetool {

// Builds the command that submits a job array and turns Slurm's text answers into values.
// ParsableJobId reads the answer to the submission. ParseJobRecords takes scontrol's answer line
// by line, with Field cutting out a value, Number checking its digits and TaskList expanding array
// ids; IsFinalState and TaskStatus then interpret what a record holds. Array ids run from 0 to
// taskCount - 1, so taskCount must be at least 1.
std::vector<std::string> SbatchCommand(const std::string &script, int32_t taskCount,
                                       const std::string &partition,
                                       const std::vector<std::string> &extra) {
  std::vector<std::string> command = {"sbatch", "--parsable", "--job-name=solvane-farm",
                                      "--array=0-" + std::to_string(taskCount - 1),
                                      "--output=/dev/null"};
  if (!partition.empty()) command.push_back("--partition=" + partition);
  command.insert(command.end(), extra.begin(), extra.end());
  // The script comes last because sbatch passes whatever follows it to the script as arguments.
  command.push_back(script);
  return command;
}

std::string ParsableJobId(const std::string &answer) {
  std::string line = answer.substr(0, answer.find('\n'));
  line = line.substr(0, line.find(';'));
  if (line.empty() ||
      !std::all_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return "";
  return line;
}

namespace {

// The value of " KEY=" in a oneliner record, up to the next blank.
std::string Field(const std::string &record, const std::string &key) {
  const std::string wanted = key + "=";
  size_t at = 0;
  while ((at = record.find(wanted, at)) != std::string::npos) {
    // The key must start a word, so that ExitCode= is not found inside DerivedExitCode=.
    if (at == 0 || record[at - 1] == ' ') {
      const size_t begin = at + wanted.size();
      // For the last field find gives npos, and the oversized count simply runs to the end of the
      // record.
      return record.substr(begin, record.find(' ', begin) - begin);
    }
    at += wanted.size();
  }
  return "";
}

bool Number(const std::string &text, int32_t &value) {
  // Nine digits at most, 999999999, always fit an int32_t. On failure value keeps what it had.
  if (text.empty() || text.size() > 9 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  value = int32_t(std::atol(text.c_str()));
  return true;
}

// "4-7", "1,3-5", "2-9%2" (the part after % is a throttle).
std::vector<int32_t> TaskList(const std::string &text) {
  std::vector<int32_t> tasks;
  std::stringstream items(text.substr(0, text.find('%')));
  std::string item;
  while (std::getline(items, item, ',')) {
    const size_t dash = item.find('-');
    int32_t first = 0, last = 0;
    // An item that is not a number is dropped and the rest still read; an empty field gives an
    // empty list.
    if (!Number(item.substr(0, dash), first)) continue;
    last = first;
    if (dash != std::string::npos && !Number(item.substr(dash + 1), last)) continue;
    // Caps one item at 100000 tasks, however wide its range.
    for (int32_t task = first; task <= last && task - first < 100000; ++task)
      tasks.push_back(task);
  }
  return tasks;
}

} // namespace

std::vector<SlurmTaskState> ParseJobRecords(const std::string &scontrolAnswer) {
  std::vector<SlurmTaskState> records;
  std::stringstream lines(scontrolAnswer);
  std::string line;
  while (std::getline(lines, line)) {
    const std::string state = Field(line, "JobState");
    if (state.empty()) continue;
    SlurmTaskState record;
    record.State = state;
    record.Tasks = TaskList(Field(line, "ArrayTaskId"));
    const std::string exit = Field(line, "ExitCode");
    const size_t colon = exit.find(':');
    // "0:15" gives ExitCode 0 and Signal 15; a part that is missing or not a number stays 0.
    Number(exit.substr(0, colon), record.ExitCode);
    if (colon != std::string::npos) Number(exit.substr(colon + 1), record.Signal);
    records.push_back(record);
  }
  return records;
}

bool IsFinalState(const std::string &state) {
  static const char *const finals[] = {"COMPLETED", "FAILED",    "CANCELLED",
                                       "TIMEOUT",   "NODE_FAIL", "PREEMPTED",
                                       "BOOT_FAIL", "DEADLINE",  "OUT_OF_MEMORY"};
  return std::any_of(std::begin(finals), std::end(finals),
                     [&](const char *final) { return state == final; });
}

int TaskStatus(const SlurmTaskState &task) {
  // The signal is looked at first: "0:15" gives 143 although its exit code is 0.
  if (task.Signal != 0) return 128 + task.Signal;
  if (task.ExitCode != 0) return task.ExitCode;
  return task.State == "COMPLETED" ? 0 : 1;
}

} // namespace solvanetool
