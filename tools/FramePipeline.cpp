// Reader and writer threads of a sequence render (see the header). Each
// thread touches its queue, its times and its error only under its lock;
// the images it works on belong to it alone between queue and queue.
#include "tools/FramePipeline.h"

#include "hostkit/png/PngFile.h"
#include "hostkit/png/Stripes.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#include <sched.h>

#include <ctime>
#endif

namespace solvanetool {

double NowSeconds() {
  using Clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

double ThreadProcessorSeconds() {
#if defined(_WIN32)
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
  auto ticks = [](const FILETIME &t) { return uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime; };
  return double(ticks(kernel) + ticks(user)) * 1e-7; // 100 ns ticks
#else
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
#endif
}

namespace {

// The reader and the writers are batch work: on Linux they keep their share
// of the processors (a lower priority starved the last frames when other work
// filled the machine), but waking one no longer preempts the host's thread or
// a render band: with the machine full, the host's thread lost several
// times less of a sequence to such wake-ups.
// The first frame read and the last ones written (every frame still being
// written once the last is handed over) are not batch work: the run waits for
// them, and other work on the machine would take their processors.
#if !defined(_WIN32)
void SetBatchWork(pthread_t thread, bool batch) {
  sched_param param{};
  param.sched_priority = 0;
  pthread_setschedparam(thread, batch ? SCHED_BATCH : SCHED_OTHER, &param);
}
#endif

void RunAsBatchWork(bool batch = true) {
#if !defined(_WIN32)
  SetBatchWork(pthread_self(), batch);
#else
  (void)batch;
#endif
}

void SetBatchWork(std::thread &thread, bool batch) {
#if !defined(_WIN32)
  SetBatchWork(thread.native_handle(), batch);
#else
  (void)thread;
  (void)batch;
#endif
}

} // namespace

FrameReader::FrameReader(std::vector<std::string> paths, int32_t first, int32_t last,
                         hostkit::ChannelOrder order, hostkit::AlphaMode mode, int32_t width,
                         int32_t height)
    : Paths(std::move(paths)), First(first), Last(last), Order(order), Mode(mode), Width(width),
      Height(height) {
  try {
    Worker = std::thread([this] { Run(); });
  } catch (const std::exception &) {
    // No thread to be had: each frame is read when it is taken.
    NextInline = First;
  }
}

FrameReader::~FrameReader() {
  {
    std::lock_guard<std::mutex> guard(Lock);
    Stopping = true;
  }
  Changed.notify_all();
  if (Worker.joinable()) Worker.join();
}

void FrameReader::Run() {
  hostkit::PngReadScratch scratch;
  for (int32_t frame = First; frame <= Last; ++frame) {
    if (frame == First + 1) RunAsBatchWork();
    {
      std::unique_lock<std::mutex> guard(Lock);
      Changed.wait(guard, [this] { return Stopping || Ready.size() < 2; });
      if (Stopping) return;
    }
    if (!ReadFrame(frame, scratch)) return;
  }
}

void FrameReader::ReadInline() {
  std::lock_guard<std::mutex> guard(InlineLock);
  bool wanted = false;
  {
    std::lock_guard<std::mutex> ready(Lock);
    wanted = NextInline >= 0 && NextInline <= Last && Ready.empty();
  }
  if (!wanted) return;
  ReadFrame(NextInline, InlineScratch);
  ++NextInline;
}

bool FrameReader::ReadFrame(int32_t frame, hostkit::PngReadScratch &scratch) {
  {
    Item item{frame, {}, {}, {}};
    const double start = NowSeconds();
    // The run waits for the first frame, and the plug-in is not rendering
    // yet: its fresh pages (the host's pixels and the decoded ones) are
    // faulted in on other threads while the file inflates, and its
    // conversion runs in stripes.
    const bool first = frame == First;
    const size_t bytes = hostkit::RgbaByteCount(Width, Height);
    std::thread hostPages, decodedPages;
    if (first) {
      // Without threads to spare, the pages are faulted in where they are used.
      try {
        // Out of memory here is met again, and told, where the pixels are used.
        hostPages = std::thread([&item, bytes] {
          try {
            item.Image.Pixels.resize(bytes);
          } catch (const std::exception &) {
          }
        });
        decodedPages = std::thread([&item, bytes] {
          try {
            item.Original.Pixels.resize(bytes);
          } catch (const std::exception &) {
          }
        });
      } catch (const std::exception &) {
      }
    }
    scratch.Stripes = first ? hostkit::FrameStripes : 1;
    scratch.BeforePixels = [&decodedPages] {
      if (decodedPages.joinable()) decodedPages.join();
    };
    const std::string &path = Paths[size_t(frame)];
    hostkit::RgbaImage &decoded = item.Original;
    bool good = false;
    try {
      good = hostkit::ReadPngFile(path, decoded, item.Error, &scratch);
    } catch (const std::exception &) {
      item.Error = path + ": cannot read (out of memory)";
    }
    scratch.BeforePixels();
    scratch.BeforePixels = nullptr;
    if (hostPages.joinable()) hostPages.join();
    const double decodedAt = NowSeconds();
    if (good && (decoded.Width != Width || decoded.Height != Height)) {
      item.Error = path + ": " + std::to_string(decoded.Width) + "x" +
                   std::to_string(decoded.Height) + ", but the sequence's frames are " +
                   std::to_string(Width) + "x" + std::to_string(Height);
      good = false;
    }
    if (good) {
      try {
        hostkit::PngToHost(decoded, Order, Mode, item.Image, first ? hostkit::FrameStripes : 1);
      } catch (const std::exception &) {
        item.Error = path + ": cannot read (out of memory)";
        good = false;
      }
    }
    const double convertedAt = NowSeconds();
    std::lock_guard<std::mutex> guard(Lock);
    Spent.Decode += decodedAt - start;
    Spent.ConvertIn += convertedAt - decodedAt;
    if (!good && item.Error.empty()) item.Error = Paths[size_t(frame)] + ": cannot read";
    Ready.push_back(std::move(item));
    Changed.notify_all();
    return good;
  }
}

bool FrameReader::Take(int32_t frame, hostkit::HostImage &image, hostkit::RgbaImage &original,
                       std::string &error) {
  const double start = NowSeconds();
  ReadInline();
  std::unique_lock<std::mutex> guard(Lock);
  Changed.wait(guard, [this] { return !Ready.empty(); });
  Spent.WaitForReader += NowSeconds() - start;
  Item item = std::move(Ready.front());
  Ready.pop_front();
  Changed.notify_all();
  if (item.Frame != frame) {
    error = "frame " + std::to_string(frame) + " asked out of order";
    return false;
  }
  if (!item.Error.empty()) {
    error = item.Error;
    return false;
  }
  image = std::move(item.Image);
  original = std::move(item.Original);
  return true;
}

bool FrameReader::TakeFirstImage(hostkit::HostImage &image, std::string &error) {
  ReadInline();
  std::unique_lock<std::mutex> guard(Lock);
  Changed.wait(guard, [this] { return !Ready.empty(); });
  Item &item = Ready.front();
  if (!item.Error.empty()) {
    error = item.Error;
    return false;
  }
  if (item.Frame != First || item.Image.Pixels.empty()) {
    error = "the first frame was already taken";
    return false;
  }
  image = std::move(item.Image);
  item.Image = hostkit::HostImage{};
  return true;
}

PipelineTimes FrameReader::Times() const {
  std::lock_guard<std::mutex> guard(Lock);
  return Spent;
}

FrameWriter::FrameWriter(hostkit::ChannelOrder order, hostkit::AlphaMode mode, int32_t threads,
                         const hostkit::PngWriteOptions &png)
    : Order(order), Mode(mode), Png(png) {
  // Fewer threads than asked when no more can be made, down to none: then
  // each frame is written when it is put.
  try {
    for (int32_t i = 0; i < std::max<int32_t>(threads, 1); ++i)
      Workers.emplace_back([this] { Run(); });
  } catch (const std::exception &) {
  }
}

FrameWriter::~FrameWriter() {
  {
    std::lock_guard<std::mutex> guard(Lock);
    Stopping = true;
  }
  Changed.notify_all();
  for (std::thread &worker : Workers)
    worker.join();
}

void FrameWriter::Put(int32_t frame, const std::string &path, bool mayReplace,
                      hostkit::HostImage &&image, hostkit::RgbaImage &&original, bool last) {
  const double start = NowSeconds();
  std::unique_lock<std::mutex> guard(Lock);
  Changed.wait(guard, [this] { return Queue.size() < std::max<size_t>(Workers.size(), 1); });
  Spent.WaitForWriter += NowSeconds() - start;
  Queue.push_back(Item{frame, path, mayReplace, std::move(image), std::move(original), last});
  if (Workers.empty()) {
    guard.unlock();
    while (WriteNext(false)) {
    }
    return;
  }
  // The run now waits for every frame still being written, not only the
  // last one: none of them is batch work any more.
  if (last)
    for (std::thread &worker : Workers)
      SetBatchWork(worker, false);
  guard.unlock();
  // Only writers wait while the host's thread is here: one of them takes it.
  Changed.notify_one();
}

void FrameWriter::Run() {
  RunAsBatchWork();
  while (WriteNext(true)) {
  }
}

bool FrameWriter::WriteNext(bool wait) {
  {
    Item item;
    std::unique_ptr<Scratch> own;
    {
      std::unique_lock<std::mutex> guard(Lock);
      if (wait) Changed.wait(guard, [this] { return Stopping || !Queue.empty(); });
      if (Queue.empty()) return false;
      item = std::move(Queue.front());
      Queue.pop_front();
      ++Busy;
      if (!SpareScratch.empty()) {
        own = std::move(SpareScratch.back());
        SpareScratch.pop_back();
      }
      Changed.notify_all();
    }
    if (own == nullptr) own = std::make_unique<Scratch>();
    hostkit::RgbaImage &straight = own->Straight;
    hostkit::PngScratch &scratch = own->Png;
    std::string error;
    bool good = true, unchanged = false, occupied = false;
    double start = NowSeconds(), convertedAt = start, encodeProcessor = 0;
    {
      std::lock_guard<std::mutex> guard(Lock);
      good = FirstError.empty(); // after a failure the rest is dropped
    }
    // The run waits for the last frame alone, with the render over: it is
    // converted in stripes, filtered and compressed on every processor.
    const int32_t stripes = item.Last ? hostkit::FrameStripes : 1;
    if (item.Last) RunAsBatchWork(false);
    try {
      if (good) {
        hostkit::HostToPng(item.Image, Order, Mode, &item.Original, straight, stripes);
        unchanged = straight.Pixels == item.Original.Pixels;
        convertedAt = NowSeconds();
        const double processorAt = ThreadProcessorSeconds();
        hostkit::PngWriteOptions png = Png;
        // The last frame on as many threads as the run may use.
        png.Stripes = item.Last ? std::max<int32_t>(Png.Stripes, 1) : 1;
        const hostkit::PlaceOutcome placed =
            hostkit::PutPngFile(item.Path, straight, item.MayReplace, error, png, &scratch);
        good = placed == hostkit::PlaceOutcome::Placed;
        occupied = placed == hostkit::PlaceOutcome::Occupied;
        encodeProcessor = ThreadProcessorSeconds() - processorAt;
      }
    } catch (const std::exception &) {
      // Out of memory for this frame: it is not written, and the run says so.
      good = false;
      error = item.Path + ": cannot write (out of memory)";
    }
    const double writtenAt = NowSeconds();
    std::lock_guard<std::mutex> guard(Lock);
    SpareScratch.push_back(std::move(own));
    Spent.ConvertOut += convertedAt - start;
    Spent.Encode += writtenAt - convertedAt;
    Spent.EncodeProcessor += encodeProcessor;
    if (good) {
      Files.push_back(item.Path);
      FileFrames.push_back(item.Frame);
      UnchangedFiles += unchanged ? 1 : 0;
    } else if (occupied) {
      OccupiedPaths.push_back(item.Path);
    } else if (FirstError.empty() && !error.empty())
      FirstError = error;
    --Busy;
    Changed.notify_all();
  }
  return true;
}

bool FrameWriter::Finish(std::string &error) {
  std::unique_lock<std::mutex> guard(Lock);
  Changed.wait(guard, [this] { return Queue.empty() && Busy == 0; });
  error = FirstError;
  return FirstError.empty();
}

bool FrameWriter::Failed() const {
  std::lock_guard<std::mutex> guard(Lock);
  return !FirstError.empty();
}

std::vector<std::string> FrameWriter::Written() const {
  std::lock_guard<std::mutex> guard(Lock);
  return Files;
}

std::vector<int32_t> FrameWriter::WrittenFrames() const {
  std::lock_guard<std::mutex> guard(Lock);
  return FileFrames;
}

std::vector<std::string> FrameWriter::Occupied() const {
  std::lock_guard<std::mutex> guard(Lock);
  return OccupiedPaths;
}

int32_t FrameWriter::Unchanged() const {
  std::lock_guard<std::mutex> guard(Lock);
  return UnchangedFiles;
}

PipelineTimes FrameWriter::Times() const {
  std::lock_guard<std::mutex> guard(Lock);
  return Spent;
}

} // namespace solvanetool
