// IndependentRenders and RenderAlone: the processes of the machine's ceiling
// and the parent's side of their pipes.
#include "bench/driver/IndependentRenders.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "bench/driver/DriverRig.h"

IndependentRenders::IndependentRenders(const char *self, int32_t count, int32_t frames) {
  for (int32_t i = 0; i < count; ++i) {
    // Close-on-exec: no child holds another's pipes, so each sees its own end.
    int out[2], go[2];
    if (pipe2(out, O_CLOEXEC) != 0) continue;
    if (pipe2(go, O_CLOEXEC) != 0) {
      close(out[0]);
      close(out[1]);
      continue;
    }
    const pid_t pid = fork();
    if (pid == 0) {
      close(out[0]);
      close(go[1]);
      dup2(out[1], 1);
      dup2(go[0], 0);
      char arg[32];
      std::snprintf(arg, sizeof arg, "%d", frames);
      execl(self, self, "--alone", arg, static_cast<char *>(nullptr));
      _exit(127);
    }
    close(out[1]);
    close(go[0]);
    if (pid > 0) {
      Children.push_back({pid, out[0], go[1]});
    } else {
      close(out[0]);
      close(go[1]);
    }
  }
  Failed = Children.empty() || static_cast<int32_t>(Children.size()) != count;
  for (const Child &child : Children)
    Failed |= Line(child.Output) != "ready";
  Check();
}

IndependentRenders::~IndependentRenders() {
  for (const Child &child : Children) {
    close(child.Go); // the end of the run
    close(child.Output);
    int status = 0;
    waitpid(child.Pid, &status, 0);
  }
}

double IndependentRenders::Round() {
  for (const Child &child : Children)
    Failed |= write(child.Go, "g", 1) != 1;
  double sum = 0;
  for (const Child &child : Children) {
    const std::string best = Line(child.Output);
    Failed |= best.empty();
    sum += std::atof(best.c_str());
  }
  // All have reported: each stops after its frame and says so.
  for (const Child &child : Children)
    Failed |= write(child.Go, "w", 1) != 1;
  for (const Child &child : Children)
    Failed |= Line(child.Output) != "waiting";
  Check();
  return sum / static_cast<double>(Children.size());
}

std::string IndependentRenders::Line(int fd) {
  std::string text;
  char c;
  while (read(fd, &c, 1) == 1 && c != '\n')
    text += c;
  return text;
}

void IndependentRenders::Check() const {
  if (!Failed) return;
  std::fprintf(stderr, "an independent render failed\n");
  std::exit(1);
}

// One of the independent renders: at each word to go, reports its best of
// `frames` frames and renders on until told to wait; ends when its standard
// input closes.
int RenderAlone(int32_t frames) {
  Rig rig;
  rig.Frame(0);
  std::printf("ready\n");
  std::fflush(stdout);
  for (char word; read(0, &word, 1) == 1;) {
    if (word != 'g') return 1;
    double best = 1e30;
    for (int32_t f = 0; f < frames; ++f)
      best = std::min(best, rig.Frame(0).Frame);
    std::printf("%.3f\n", best);
    std::fflush(stdout);
    for (;;) {
      pollfd input{0, POLLIN, 0};
      if (poll(&input, 1, 0) != 0) break; // the others are done
      rig.Frame(0);
    }
    if (read(0, &word, 1) != 1) return 0;
    if (word != 'w') return 1;
    std::printf("waiting\n");
    std::fflush(stdout);
  }
  return 0;
}
