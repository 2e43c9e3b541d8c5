// The built tool run as a child process that a test can signal, stop and
// wait for, its stderr into a file. POSIX only. No state.
#pragma once

#include "tests/common/ExecArguments.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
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
  for (int wait = 0; wait < 2000; ++wait) {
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

inline int WaitFor(pid_t child) {
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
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
