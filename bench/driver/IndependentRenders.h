// The machine's ceiling: independent one-processor renders at once, each in
// a process of its own running this program's --alone mode.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// `count` processes, each rendering a frame that warms it up and then, at
// every Round, `frames` frames on one processor; a round's time is the mean
// of their best frame times, as the frames of this process are counted,
// which leaves out each process's start (drawing the image, opening the
// plug-in). A round's frames start together, and each process goes on
// rendering until all have reported, so that every timed frame meets all the
// others; between rounds they wait, and the processors are free. Exits the
// program when a render fails.
class IndependentRenders {
public:
  IndependentRenders(const char *self, int32_t count, int32_t frames);
  ~IndependentRenders();
  IndependentRenders(const IndependentRenders &) = delete;
  IndependentRenders &operator=(const IndependentRenders &) = delete;
  double Round();

private:
  struct Child {
    pid_t Pid;
    int Output, Go;
  };
  static std::string Line(int fd);
  void Check() const;
  std::vector<Child> Children;
  bool Failed = false;
};

// One of the independent renders, in the child: the program's --alone mode.
int RenderAlone(int32_t frames);
