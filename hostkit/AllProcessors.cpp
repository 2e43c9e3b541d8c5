// Service 968: the host's pool of worker threads, the split of rows into
// bands and the run of the plug-in's worker over them. Owns each session's
// pool (the calling thread and one more per processor it reports beyond the
// first) and its last run's bands.
#include "hostkit/HostSession.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <chrono>
#include <string>
#include <exception>

namespace hostkit {

namespace {
// The session whose pool runs on this thread; a 968 from inside a band is
// run on that band's thread instead of waiting for its own pool.
thread_local const HostSession *PoolOwner = nullptr;
} // namespace

struct HostSession::Pool {
  // The thread that calls Run is the pool's thread 0; count - 1 more wait here.
  explicit Pool(const HostSession *owner, int32_t count)
      : Owner(owner), Count(count),
        // More threads than processors: a waiting thread would spin on the
        // processor another one needs.
        Spins(unsigned(count) <= std::thread::hardware_concurrency()) {
    // A thread that cannot be made (out of memory or of threads) means a
    // smaller pool: the bands are handed out one at a time, so the threads
    // there are share them all.
    try {
      for (int32_t i = 1; i < count; ++i)
        Threads.emplace_back([this, i] {
          PoolOwner = Owner;
          Loop(i);
        });
    } catch (const std::exception &) {
    }
  }
  ~Pool() { Shut(); }
  // Runs job(thread index) on every thread and returns when all are done.
  void Run(const std::function<void(int32_t)> &job) {
    {
      std::lock_guard<std::mutex> guard(M);
      Job = &job;
      Running.store(int32_t(Threads.size()), std::memory_order_relaxed);
      Generation.fetch_add(1, std::memory_order_release);
    }
    Wake.notify_all();
    const HostSession *before = PoolOwner;
    PoolOwner = Owner; // a 968 from the caller's own bands runs there
    // What the bands leave in the floating-point settings (a hook may set a
    // worker thread's own) stays out of the host's code that follows; the
    // SSE unit's by hand, as not every C library's environment holds it.
    std::fenv_t hostSettings;
    std::fegetenv(&hostSettings);
    const unsigned int hostSseSettings = _mm_getcsr();
    job(0);
    std::fesetenv(&hostSettings);
    _mm_setcsr(hostSseSettings);
    PoolOwner = before;
    if (!SpinUntil([&] { return Running.load(std::memory_order_acquire) == 0; })) {
      std::unique_lock<std::mutex> guard(M);
      Finished.wait(guard, [&] { return Running.load(std::memory_order_acquire) == 0; });
    }
    Job = nullptr;
  }
  int32_t Size() const { return Count; }

private:
  // A frame calls the service several times in quick succession, and its
  // bands end within moments of each other: waiting a little while awake
  // spares a sleeping thread's wake-up (slow on a virtual machine) at every
  // call. Past that, threads sleep.
  template <typename Ready> bool SpinUntil(Ready ready) const {
    if (!Spins) return ready();
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(300);
    for (;;) {
      for (int32_t i = 0; i < 64; ++i) {
        if (ready()) return true;
        _mm_pause();
      }
      if (std::chrono::steady_clock::now() > until) return ready();
    }
  }
  void Shut() {
    {
      std::lock_guard<std::mutex> guard(M);
      Stop.store(true, std::memory_order_release);
    }
    Wake.notify_all();
    for (std::thread &t : Threads)
      t.join();
    Threads.clear();
  }
  void Loop(int32_t index) {
    uint64_t seen = 0;
    for (;;) {
      auto called = [&] {
        return Stop.load(std::memory_order_acquire) ||
               Generation.load(std::memory_order_acquire) != seen;
      };
      if (!SpinUntil(called)) {
        std::unique_lock<std::mutex> guard(M);
        Wake.wait(guard, called);
      }
      if (Stop.load(std::memory_order_acquire)) return;
      seen = Generation.load(std::memory_order_acquire);
      (*Job)(index);
      if (Running.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        std::lock_guard<std::mutex> guard(M);
        Finished.notify_all();
      }
    }
  }
  const HostSession *Owner;
  int32_t Count;
  bool Spins;
  std::vector<std::thread> Threads;
  std::mutex M;
  std::condition_variable Wake, Finished;
  // Written before Generation moves on, read after it has.
  const std::function<void(int32_t)> *Job = nullptr;
  std::atomic<uint64_t> Generation{0};
  std::atomic<int32_t> Running{0};
  std::atomic<bool> Stop{false};
};

void HostSession::PoolDeleter::operator()(Pool *pool) const { delete pool; }

std::vector<std::pair<int32_t, int32_t>> HostSession::PlanBands(int32_t first, int32_t last) const {
  std::vector<std::pair<int32_t, int32_t>> bands;
  if (last < first) return bands;
  const int64_t threads = std::max<int32_t>(ProcessorCount, 1);
  // Bands are handed out one at a time, in order. Rows cost unevenly (those
  // far from the light trace longer rays), so equal bands would leave threads
  // idle while the last ones finish: each band takes a quarter of an even
  // share of the rows left, so that they shrink to single rows at the end,
  // and the early, larger ones keep each thread on neighbouring rows.
  int64_t row = first;
  size_t next = 0;
  while (row <= last) {
    int64_t size = std::max<int64_t>(1, (int64_t(last) - row + 1) / (threads * 4));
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

std::vector<std::string> HostSession::AllProcessorsFaults() const {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  return AllProcessorsFaultLog;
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
    // The rows are the image's: a host may split, check or log them as such.
    const int64_t height = FilterRec.Image != nullptr ? FilterRec.Image->Height : 0;
    const std::string call =
        "service 968 with rows " + std::to_string(first) + " to " + std::to_string(last);
    if (first < 0 || last > height - 1 || int64_t{last} < int64_t{first} - 1)
      AllProcessorsFaultLog.push_back(call + ": outside the image's rows 0 to " +
                                      std::to_string(height - 1));
    if (userData == nullptr)
      AllProcessorsFaultLog.push_back(call + ": no user data");
    else if (AllProcessorsUserData == nullptr)
      AllProcessorsUserData = userData;
    else if (userData != AllProcessorsUserData)
      AllProcessorsFaultLog.push_back(call + ": user data other than the first call's");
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

} // namespace hostkit
