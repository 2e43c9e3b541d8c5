// Progress and timing lines of a render (see the header). State: a
// RowProgress's thread and its flag, and the length of the last bar shown.
#include "tools/RenderProgress.h"

#include "tools/TerminalText.h"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace solvanetool {
namespace {

// Turns the state of a running render into text on stderr. ShowProgress draws one bar or line, and
// RowProgress calls it from a worker thread about every 150 ms, taking its count from the host's
// redraw log. The destructor stops and joins that thread before it draws the last bar, so the two
// do not draw at once. PrintStats writes the timings at the end.
std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n'))
    text.pop_back();
  return text;
}

} // namespace

// What the plug-in wrote last in its status line: frame time and time left.
std::string StatusLine(hostkit::HostSession &host) {
  std::string line;
  if (auto frameTime = host.PanelTextAt(5, 260)) line = Trimmed(LatinForTerminal(frameTime->Text));
  if (auto left = host.PanelTextAt(150, 260))
    line += (line.empty() ? "" : "  ") + Trimmed(LatinForTerminal(left->Text));
  return line;
}

void ShowProgress(int32_t done, int32_t total, const std::string &status, bool terminal,
                  const char *unit) {
  if (terminal) {
    constexpr int Width = 24;
    // The product is taken in 64 bits so that a large done cannot overflow. With 8 of 10 done, 8 *
    // 24 / 10 gives 19 marks. A total of 0 draws a full bar instead of dividing by zero.
    const int filled = total > 0 ? int(int64_t(done) * Width / total) : Width;
    std::string bar(size_t(filled), '#');
    bar.resize(Width, '.');
    // Blanks rather than an erase sequence, which not every console knows.
    static size_t previous = 0;
    std::string line = "[" + bar + "] " + std::to_string(done) + "/" + std::to_string(total) +
                       unit + "  " + status;
    const size_t length = line.size();
    if (length < previous) line.append(previous - length, ' ');
    // Keeps the length before padding: after a line of 50 characters, one of 45 gets five blanks,
    // and the next is measured against 45.
    previous = length;
    std::fprintf(stderr, "\r%s", line.c_str());
    if (done == total) std::fputc('\n', stderr);
  } else {
    std::fprintf(stderr, "frame %d/%d  %s\n", done, total, status.c_str());
  }
  std::fflush(stderr);
}

RowProgress::RowProgress(hostkit::HostSession &host, int32_t rows) : Host(host), Rows(rows) {
  // Counted as the rows are redrawn, without the host's journal, which the
  // render runs without.
  Host.SetRedrawHook([this](int32_t, int32_t, int32_t, int32_t) {
    RowsDone.fetch_add(1, std::memory_order_relaxed);
  });
  // Without a thread to spare the render runs without its bar.
  try {
    Worker = std::thread([this] { Run(); });
  } catch (const std::exception &) {
  }
}

RowProgress::~RowProgress() {
  {
    std::lock_guard<std::mutex> guard(Lock);
    Stopping = true;
  }
  Changed.notify_all();
  if (Worker.joinable()) Worker.join();
  Host.SetRedrawHook(nullptr);
  if (Shown) ShowProgress(Rows, Rows, "", true, " rows");
}

void RowProgress::Run() {
  std::unique_lock<std::mutex> guard(Lock);
  while (!Changed.wait_for(guard, std::chrono::milliseconds(150), [this] { return Stopping; })) {
    const int32_t done = std::min<int32_t>(Rows, RowsDone.load(std::memory_order_relaxed));
    if (done < Rows) ShowProgress(done, Rows, "", true, " rows");
    Shown = true;
  }
}

void PrintStats(const RunTimes &t) {
  // Read on entry, so the call belongs after the session is closed. Setup, sequence, drain and
  // close then add up to wall.
  const double closed = NowSeconds();
  std::fprintf(stderr,
               "solvane: stats frames=%d wall=%.3f setup=%.3f sequence=%.3f render=%.3f "
               "wait_reader=%.3f wait_writer=%.3f drain=%.3f close=%.3f decode=%.3f "
               "convert_in=%.3f convert_out=%.3f encode=%.3f encode_cpu=%.3f\n",
               t.Frames, closed - t.Entered, t.Started - t.Entered, t.Applied - t.Started, t.Render,
               t.In.WaitForReader, t.Out.WaitForWriter, t.Finished - t.Applied, closed - t.Finished,
               t.In.Decode, t.In.ConvertIn, t.Out.ConvertOut, t.Out.Encode, t.Out.EncodeProcessor);
}

} // namespace solvanetool
