// The process's pool of render threads and the split of a frame into bands.
// State: the worker threads, the one job they share at a time (its band
// function, context, next band and count of helpers still running), all
// behind one mutex, and the band counter each worker takes bands from
// without it.
#include "frei0r/BandPool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

namespace solvanefrei0r {

namespace {

struct Job {
  BandFunction Band = nullptr;
  void *Context = nullptr;
  int32_t Rows = 0;
  int32_t BandSize = 1;
  int32_t Helpers = 0; // pool threads taking part, the caller aside
  std::atomic<int32_t> NextRow{0};
};

struct Pool {
  // The library may be unloaded, or the process end, with the threads still
  // waiting for work: they are ended here, never left running its code.
  ~Pool() { Shut(); }

  // Waits for the job in hand to end, so that no caller is left waiting for
  // helpers that are gone, then ends and joins every thread. A run that
  // comes meanwhile renders on its caller's thread alone.
  void Shut() {
    std::vector<std::thread> ending;
    {
      std::unique_lock<std::mutex> guard(M);
      Idle.wait(guard, [this] { return Current == nullptr; });
      Stop = true;
      ending.swap(Threads);
    }
    Wake.notify_all();
    for (std::thread &t : ending)
      if (t.joinable()) t.join();
    std::lock_guard<std::mutex> guard(M);
    Stop = false;
  }

  std::vector<std::thread> Threads;
  std::mutex M;
  std::condition_variable Wake, Finished, Idle;
  Job *Current = nullptr;
  uint64_t Generation = 0;
  int32_t Running = 0;
  bool Stop = false;
};

Pool ThePool;

void TakeBands(Job &job) {
  for (;;) {
    const int32_t first = job.NextRow.fetch_add(job.BandSize, std::memory_order_relaxed);
    if (first >= job.Rows) return;
    const int32_t last = std::min(first + job.BandSize, job.Rows) - 1;
    job.Band(job.Context, first, last);
  }
}

void WorkerLoop(int32_t index) {
  uint64_t seen = 0;
  std::unique_lock<std::mutex> guard(ThePool.M);
  for (;;) {
    ThePool.Wake.wait(guard, [&] { return ThePool.Stop || ThePool.Generation != seen; });
    // A job handed out before the stop is still counted on this thread.
    if (ThePool.Generation != seen) {
      seen = ThePool.Generation;
      Job *job = ThePool.Current;
      if (job != nullptr && index < job->Helpers) {
        guard.unlock();
        TakeBands(*job);
        guard.lock();
        if (--ThePool.Running == 0) ThePool.Finished.notify_all();
      }
      continue;
    }
    return;
  }
}

// Grows the pool to count threads; fewer when the system gives no more.
void EnsureThreads(int32_t count) {
  while (int32_t(ThePool.Threads.size()) < count) {
    const int32_t index = int32_t(ThePool.Threads.size());
    try {
      ThePool.Threads.emplace_back(WorkerLoop, index);
    } catch (...) {
      return;
    }
  }
}

} // namespace

int32_t AvailableProcessors() {
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
  return std::max(1, int32_t(std::thread::hardware_concurrency()));
}

int32_t BandRows(int32_t rows, int32_t threads) {
  const int64_t bands = int64_t(std::max(threads, 1)) * 16;
  return int32_t(std::max<int64_t>(1, (int64_t(rows) + bands - 1) / bands));
}

void RunBands(int32_t rows, int32_t threads, BandFunction band, void *context) {
  if (rows <= 0 || band == nullptr) return;
  const int32_t processors = AvailableProcessors();
  if (threads <= 0 || threads > processors) threads = processors;
  Job job;
  job.Band = band;
  job.Context = context;
  job.Rows = rows;
  job.BandSize = BandRows(rows, threads);
  if (threads > 1) {
    std::lock_guard<std::mutex> guard(ThePool.M);
    // The pool serves one run at a time: a run that finds it busy with
    // another instance's frame, or stopping, renders on its caller's thread
    // rather than wait. The bytes do not depend on the split.
    if (ThePool.Current == nullptr && !ThePool.Stop) {
      EnsureThreads(threads - 1);
      job.Helpers = std::min(threads - 1, int32_t(ThePool.Threads.size()));
      if (job.Helpers > 0) {
        ThePool.Current = &job;
        ThePool.Running = job.Helpers;
        ++ThePool.Generation;
      }
    }
  }
  if (job.Helpers > 0) ThePool.Wake.notify_all();
  TakeBands(job);
  if (job.Helpers > 0) {
    std::unique_lock<std::mutex> guard(ThePool.M);
    ThePool.Finished.wait(guard, [] { return ThePool.Running == 0; });
    ThePool.Current = nullptr;
    ThePool.Idle.notify_all();
  }
}

void StopBandPool() { ThePool.Shut(); }

} // namespace solvanefrei0r
