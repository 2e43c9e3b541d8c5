// Service 968: the host's pool of worker threads, the split of rows into
// bands and the run of the plug-in's worker over them. Owns each session's
// pool (one thread per processor it reports) and its last run's bands.
#include "platform/host/StandInHost.h"

#include <algorithm>

namespace standin {

namespace {
// The session whose pool runs on this thread; a 968 from inside a band is
// run on that band's thread instead of waiting for its own pool.
thread_local const HostSession *PoolOwner = nullptr;
} // namespace

struct HostSession::Pool {
  explicit Pool(const HostSession *owner, int32_t count) {
    try {
      for (int32_t i = 0; i < count; ++i)
        Threads.emplace_back([this, owner, i] {
          PoolOwner = owner;
          Loop(i);
        });
    } catch (...) {
      Shut();
      throw;
    }
  }
  ~Pool() { Shut(); }
  // Runs job(thread index) on every thread and returns when all are done.
  void Run(const std::function<void(int32_t)> &job) {
    std::unique_lock<std::mutex> guard(M);
    Job = &job;
    Running = int32_t(Threads.size());
    ++Generation;
    Wake.notify_all();
    Finished.wait(guard, [&] { return Running == 0; });
    Job = nullptr;
  }
  int32_t Size() const { return int32_t(Threads.size()); }

private:
  void Shut() {
    {
      std::lock_guard<std::mutex> guard(M);
      Stop = true;
    }
    Wake.notify_all();
    for (std::thread &t : Threads)
      t.join();
    Threads.clear();
  }
  void Loop(int32_t index) {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> guard(M);
    for (;;) {
      Wake.wait(guard, [&] { return Stop || Generation != seen; });
      if (Stop) return;
      seen = Generation;
      const std::function<void(int32_t)> *job = Job;
      guard.unlock();
      (*job)(index);
      guard.lock();
      if (--Running == 0) Finished.notify_all();
    }
  }
  std::vector<std::thread> Threads;
  std::mutex M;
  std::condition_variable Wake, Finished;
  const std::function<void(int32_t)> *Job = nullptr;
  uint64_t Generation = 0;
  int32_t Running = 0;
  bool Stop = false;
};

void HostSession::PoolDeleter::operator()(Pool *pool) const { delete pool; }

std::vector<std::pair<int32_t, int32_t>> HostSession::PlanBands(int32_t first, int32_t last) const {
  std::vector<std::pair<int32_t, int32_t>> bands;
  if (last < first) return bands;
  const int64_t rows = int64_t(last) - first + 1;
  const int64_t threads = std::max<int32_t>(ProcessorCount, 1);
  // Rows cost unevenly (those far from the light trace longer rays), so a
  // few large bands would leave threads idle at the end: sixteen bands per
  // thread, handed out one at a time, keep them all busy.
  const int64_t ownSize = std::max<int64_t>(1, (rows + threads * 16 - 1) / (threads * 16));
  int64_t row = first;
  size_t next = 0;
  while (row <= last) {
    int64_t size = ownSize;
    if (!BandSizes.empty()) {
      size = std::max<int32_t>(BandSizes[std::min(next, BandSizes.size() - 1)], 1);
      ++next;
    }
    int64_t end = std::min<int64_t>(row + size - 1, last);
    bands.emplace_back(int32_t(row), int32_t(end));
    row = end + 1;
  }
  return bands;
}

std::vector<HostSession::Band> HostSession::LastBands() const {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  return BandLog;
}

int32_t HostSession::ServeAllProcessors(HostWord *block, JournalEntry &) {
  BandWorkerFunction worker = reinterpret_cast<BandWorkerFunction>(block[0]);
  const int32_t first = int32_t(block[1]), last = int32_t(block[2]);
  void *userData = reinterpret_cast<void *>(block[3]);
  if (worker == nullptr) return 0;

  std::vector<std::pair<int32_t, int32_t>> plan;
  std::function<void(const Band &)> hook;
  {
    std::lock_guard<std::recursive_mutex> guard(Lock);
    plan = PlanBands(first, last);
    hook = BandHook;
  }
  std::vector<Band> bands(plan.size());
  std::atomic<size_t> nextBand{0};
  auto job = [&](int32_t thread) {
    for (size_t i; (i = nextBand.fetch_add(1)) < plan.size();) {
      Band band{plan[i].first, plan[i].second, 0, thread};
      if (hook) {
        try {
          hook(band);
        } catch (...) {
          // A failing hook is the test's own business; the band still runs.
        }
      }
      band.Result = worker(0, band.First, band.Last, userData);
      bands[i] = band;
    }
  };

  const int32_t threads = std::max<int32_t>(ProcessorCount, 1);
  if (PoolOwner == this || plan.empty()) {
    job(0);
  } else {
    // One run of the pool at a time, should two threads ask at once.
    std::lock_guard<std::mutex> running(AllProcessorsLock);
    if (!ThreadPool || ThreadPool->Size() != threads) {
      ThreadPool.reset();
      try {
        ThreadPool.reset(new Pool(this, threads));
      } catch (...) {
        ThreadPool.reset(); // no threads to be had: the host's thread does the work
      }
    }
    if (ThreadPool)
      ThreadPool->Run(job);
    else
      job(0);
  }

  int32_t result = 1;
  for (const Band &band : bands)
    if (band.Result == 0) result = 0;
  std::lock_guard<std::recursive_mutex> guard(Lock);
  if (Recording) BandLog = std::move(bands);
  return result;
}

} // namespace standin
