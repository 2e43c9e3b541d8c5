// How long a cache line takes to go from one processor to another: two
// threads, each held on a processor of its own, hand a counter back and
// forth, for every pair of processors. Prints the one-way time in ns, the
// best of three runs of 20000 hand-overs a pair. What the threads of one
// frame share (the planes made by some and read by all, the rows' bands)
// pays this, where independent renders in processes of their own do not.
// Self-timed; Linux only.
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

alignas(64) std::atomic<int32_t> Counter{0};

bool KeepOn(int processor) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(processor, &set);
  return pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0;
}

double OneWayNanoseconds(int from, int to) {
  constexpr int32_t HandOvers = 20000;
  double best = 1e30;
  for (int run = 0; run < 3; ++run) {
    Counter.store(0);
    std::thread other([to] {
      KeepOn(to);
      for (int32_t i = 0; i < HandOvers; ++i) {
        while (Counter.load(std::memory_order_acquire) != 2 * i + 1) {
        }
        Counter.store(2 * i + 2, std::memory_order_release);
      }
    });
    KeepOn(from);
    const auto start = std::chrono::steady_clock::now();
    for (int32_t i = 0; i < HandOvers; ++i) {
      Counter.store(2 * i + 1, std::memory_order_release);
      while (Counter.load(std::memory_order_acquire) != 2 * i + 2) {
      }
    }
    const auto end = std::chrono::steady_clock::now();
    other.join();
    best = std::min(best, std::chrono::duration<double>(end - start).count() / HandOvers / 2);
  }
  return best * 1e9;
}

} // namespace

int main() {
  const int processors = int(std::thread::hardware_concurrency());
  std::printf(
      "# one-way hand-over of a cache line, ns, from the row's processor to the column's\n");
  std::printf("    ");
  for (int to = 0; to < processors; ++to)
    std::printf("%5d", to);
  std::printf("\n");
  for (int from = 0; from < processors; ++from) {
    std::printf("%3d ", from);
    for (int to = 0; to < processors; ++to)
      std::printf("%5.0f", from == to ? 0.0 : OneWayNanoseconds(from, to));
    std::printf("\n");
    std::fflush(stdout);
  }
  return 0;
}
