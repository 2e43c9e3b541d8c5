// The built tool run as a child process that a test can signal, stop and
// wait for, its stderr into a file. POSIX only. No state.
#pragma once

#include "tests/common/ExecArguments.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace tooltest {

// The built tool followed by args.
inline std::vector<std::string> ToolWords(const std::vector<std::string> &args) {
  std::vector<std::string> words = {SOLVANE_TOOL_PATH};
  words.insert(words.end(), args.begin(), args.end());
  return words;
}

inline pid_t Spawn(const std::vector<std::string> &args, const std::string &errPath) {
  ExecArguments argv(ToolWords(args));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  pid_t child = 0;
  const int failed = posix_spawn(&child, argv.Program(), &actions, nullptr, argv.Argv(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return failed == 0 ? child : -1;
}

// Until no signal waits for the process any more (its handler has run):
// two of one kind sent while the first still waits count once, which a
// child not yet given a processor on a busy machine can take seconds to end.
inline void WaitUntilDelivered(pid_t child) {
  const std::string path = "/proc/" + std::to_string(child) + "/status";
  for (;;) {
    std::ifstream status(path);
    std::string line;
    bool pending = false;
    while (std::getline(status, line))
      if (line.rfind("ShdPnd:", 0) == 0 || line.rfind("SigPnd:", 0) == 0)
        pending |= std::stoull(line.substr(7), nullptr, 16) != 0;
    if (!status.eof() || !pending) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Its exit status (128 + the signal for one that ended it); with
// processorSeconds, also the processor time the process used in all.
inline int WaitFor(pid_t child, double *processorSeconds = nullptr) {
  int status = 0;
  struct rusage usage {};
  wait4(child, &status, 0, &usage);
  if (processorSeconds != nullptr)
    *processorSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The processor time a running child has used so far, over all its
// threads; -1 once it has ended (or cannot be read). A point in a child's
// work measured this way is the same however busy the machine is, where a
// point on the clock is not.
inline double ProcessorSecondsSoFar(pid_t child) {
  std::ifstream in("/proc/" + std::to_string(child) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The fields after the program's name (which may hold spaces), from the
  // state on: state, then ten others, then utime and stime in clock ticks.
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 1));
  std::string state, skipped;
  fields >> state;
  for (int i = 0; i < 10; ++i)
    fields >> skipped;
  unsigned long long user = 0, system = 0;
  if (!(fields >> user >> system) || state == "Z" || state == "X") return -1;
  return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

// Waits while the child runs until the condition holds; false when the
// child ended first. No limit of its own: however slow a busy machine makes
// the child, the condition comes or the child ends (the test's own time
// limit stops a child that hangs).
template <typename Condition> bool WaitWhileRunning(pid_t child, Condition condition) {
  for (;;) {
    if (condition()) return true;
    if (ProcessorSecondsSoFar(child) < 0) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Waits until the child has used this much processor time; false when it
// ended first.
inline bool WaitForProcessorSeconds(pid_t child, double seconds) {
  return WaitWhileRunning(child, [&] { return ProcessorSecondsSoFar(child) >= seconds; });
}

// Runs the tool with stderr into errPath; a run still going after the
// given time is killed and answers -1.
inline int RunWithin(const std::vector<std::string> &args, const std::string &errPath,
                     std::chrono::seconds limit) {
  const pid_t child = Spawn(args, errPath);
  if (child <= 0) return -2;
  const auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace tooltest
