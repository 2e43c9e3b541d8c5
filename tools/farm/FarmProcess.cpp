// Runs a program by argv with its stdout and stderr read through pipes (see
// the header). POSIX only: the Windows build has no farm.
#include "tools/farm/FarmProcess.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts a child with posix_spawnp, collects its two output streams through pipes until both
// close, and only then waits for its exit status. RunProgram creates the pipes and closes their
// write ends; ReadBoth takes over the read ends and closes them. A failure to start leaves Started
// false and the reason in Why.
extern char **environ;

namespace solvanetool {

namespace {

// Reads both pipes until both are closed, so that neither child stream can
// fill up and stall the other.
void ReadBoth(int outFd, int errFd, std::string &out, std::string &err) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string *texts[2] = {&out, &err};
  int open = 2;
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // poll skips a negative descriptor, so a closed stream can stay in the array. A hang-up also
      // leads to a read, whose 0 marks the end.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        texts[i]->append(buffer, size_t(got));
      } else if (got == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (const pollfd &fd : fds)
    if (fd.fd >= 0) close(fd.fd);
}

} // namespace

ProgramRun RunProgram(const std::vector<std::string> &argv) {
  ProgramRun run;
  if (argv.empty()) {
    run.Why = "nothing to run";
    return run;
  }
  int outPipe[2], errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0) {
    run.Why = std::strerror(errno);
    return run;
  }
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    run.Why = std::strerror(errno);
    close(outPipe[0]);
    close(outPipe[1]);
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // O_CLOEXEC closes the pipes' own descriptors at exec; the copies on 1 and 2 stay open in the
  // child.
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  std::vector<char *> args;
  for (const std::string &arg : argv)
    args.push_back(const_cast<char *>(arg.c_str()));
  args.push_back(nullptr);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent holds a write end, read never reports the end and ReadBoth would not return.
  close(outPipe[1]);
  close(errPipe[1]);
  // posix_spawnp returns the error number instead of setting errno.
  if (spawned != 0) {
    run.Why = std::strerror(spawned);
    close(outPipe[0]);
    close(errPipe[0]);
    return run;
  }
  ReadBoth(outPipe[0], errPipe[0], run.Out, run.Err);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  run.Started = true;
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

} // namespace solvanetool
