// What a render shows while it runs and after: the plug-in's status line
// (frame time and time left, as it draws them in its panel), the progress
// bar of a sequence's frames or of one image's rows, and the --stats line.
#pragma once

#include "hostkit/HostSession.h"
#include "tools/FramePipeline.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace solvanetool {

// What the plug-in wrote last in its status line: frame time and time left.
std::string StatusLine(hostkit::HostSession &host);

// A bar on the terminal (redrawn in place), else one line. unit: what is
// counted ("" for frames, " rows" for the rows of one image).
void ShowProgress(int32_t done, int32_t total, const std::string &status, bool terminal,
                  const char *unit = "");

// While one image renders, the rows the plug-in has redrawn (it redraws each
// row as it is lit), shown as a bar on the terminal from a thread of its own
// that only reads the session's redraw log, which the session locks.
class RowProgress {
public:
  RowProgress(hostkit::HostSession &host, int32_t rows);
  ~RowProgress();

private:
  void Run();
  hostkit::HostSession &Host;
  int32_t Rows;
  std::atomic<int32_t> RowsDone{0}; // counted by the host's redraw hook
  std::mutex Lock;
  std::condition_variable Changed;
  bool Stopping = false, Shown = false;
  std::thread Worker;
};

// The --stats line. On the host's thread: setup (checks, first frame,
// plug-in and panel), the sequence or the one image's Apply (rendering,
// waiting on the reader and writer, the host's own bookkeeping), draining the
// writer (or converting and encoding the one image), closing. Beside it, on
// the reader's and writer's threads: decoding, converting, encoding.
struct RunTimes {
  int32_t Frames = 0;
  double Entered = 0, Started = 0, Applied = 0, Finished = 0, Render = 0;
  PipelineTimes In, Out;
};
void PrintStats(const RunTimes &times);

} // namespace solvanetool
