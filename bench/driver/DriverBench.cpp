// Frames rendered as the host renders them: PI_Work on a 1920×1080 image of
// opaque and soft-edged shapes, all four options and Raytracing, the falloff
// circle covering the frame. On one processor (the pass on the host's
// thread) and through service 968 with 1, 2, 4, 8 and every processor, the
// thread counts interleaved round after round after frames that warm up;
// the serial part of each frame (all but the render's own call of service
// 968); and the machine's ceiling in the same run: as many independent
// one-processor renders at once, each in a process of its own. Self-timed.
// With --preparation, the frame's preparation alone at several sizes, on one
// thread and in bands, to place the size from which bands pay; with
// --threads, the ceiling beside whole frames in threads of one process.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <random>
#include <vector>

#include "bench/driver/DriverRig.h"
#include "bench/driver/IndependentRenders.h"

int main(int argc, char **argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--preparation") == 0)
    return PreparationTimes(argc >= 3 ? std::max(1, std::atoi(argv[2])) : 20);
  if (argc == 4 && std::strcmp(argv[1], "--frames") == 0) {
    // For a profiler: FRAMES frames on THREADS processors (0: the host's
    // thread), each frame's wall and processor time.
    Rig rig;
    const int32_t threads = std::max(0, std::atoi(argv[2]));
    rig.Frame(threads);
    for (int32_t f = 0, n = std::max(1, std::atoi(argv[3])); f < n; ++f) {
      const std::clock_t used = std::clock();
      const double ms = rig.Frame(threads).Frame;
      std::printf("frame %d: %.2f ms, %.1f ms of processor time\n", f, ms,
                  1000.0 * static_cast<double>(std::clock() - used) / CLOCKS_PER_SEC);
    }
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--threads") == 0)
    return WholeFramesInThreads(argv[0], argc >= 3 ? std::max(1, std::atoi(argv[2])) : 6);
  if (argc == 3 && std::strcmp(argv[1], "--alone") == 0)
    return RenderAlone(std::max(1, std::atoi(argv[2])));
  int32_t rounds = 5;
  if (argc == 3 && std::strcmp(argv[1], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[2]));
  const int32_t cores = Cores();
  std::vector<int32_t> counts = {0};
  for (int32_t n : {1, 2, 4, 8})
    if (n < cores) counts.push_back(n);
  counts.push_back(cores);

  Rig rig;
  // Warm up: pages, caches, the pool's threads and the processor's clock.
  for (int32_t n : counts)
    rig.Frame(n);
  rig.Frame(0);
  std::map<int32_t, std::vector<double>> frames, serial, calls;
  std::vector<double> bestCalls; // on all processors, the best of each call
  std::mt19937 rng(5);
  for (int32_t round = 0; round < rounds; ++round) {
    std::vector<int32_t> order = counts;
    std::shuffle(order.begin(), order.end(), rng);
    for (int32_t n : order) {
      const Rig::Times t = rig.Frame(n);
      frames[n].push_back(t.Frame);
      serial[n].push_back(t.Serial);
      calls[n].push_back(t.PreparationCalls);
      if (n != cores) continue;
      bestCalls.resize(std::max(bestCalls.size(), CallMs.size()), 1e30);
      for (size_t i = 0; i < CallMs.size(); ++i)
        bestCalls[i] = std::min(bestCalls[i], CallMs[i]);
    }
  }
  // The ceiling: one independent render on every processor at once, in
  // turns with this process's frames on all processors, so that both sides
  // of each round's ratio meet the same machine. Against the host's thread's
  // frame (the speed-ups' common baseline) it is a speed-up; against the
  // frames on all processors the baseline cancels: the ratio is the mean
  // independent frame over the processors' count times the plug-in's frame.
  constexpr int32_t CeilingFrames = 4;
  std::vector<double> together, beside, ratios;
  {
    IndependentRenders independent(argv[0], cores, CeilingFrames);
    for (int32_t round = 0; round < std::max(rounds, 3); ++round) {
      together.push_back(independent.Round());
      double own = 1e30;
      for (int32_t f = 0; f < CeilingFrames; ++f)
        own = std::min(own, rig.Frame(cores).Frame);
      beside.push_back(own);
      ratios.push_back(together.back() / (cores * own));
    }
  }
  const double alone = IndependentRenders(argv[0], 1, CeilingFrames).Round();

  auto best = [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); };
  auto worst = [](const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); };
  const double one = best(frames[0]);
  const double bestTogether = best(together);
  const double ceiling = cores * one / bestTogether;
  std::printf("# %dx%d, all four options and Raytracing; %d rounds, thread counts "
              "interleaved; ms a frame, best and worst\n",
              Width, Height, rounds);
  std::printf("%-22s %17s %17s %17s %9s\n", "processors", "frame ms", "serial ms", "in preparation",
              "speed-up");
  for (int32_t n : counts) {
    char name[32];
    if (n == 0)
      std::snprintf(name, sizeof name, "host's thread");
    else
      std::snprintf(name, sizeof name, "service 968, %d", n);
    std::printf("%-22s %8.1f-%-8.1f %8.2f-%-8.2f %8.2f-%-8.2f %9.2f\n", name, best(frames[n]),
                worst(frames[n]), best(serial[n]), worst(serial[n]), best(calls[n]),
                worst(calls[n]), one / best(frames[n]));
  }
  std::printf("on all processors, each call of service 968 in turn, best ms:");
  for (double ms : bestCalls)
    std::printf(" %.2f", ms);
  std::printf("\n");
  std::printf("the machine's ceiling: %d independent one-processor renders at once: %.2f "
              "(best ms a frame %.0f-%.0f together, %d frames in each of %zu rounds; "
              "%.0f for one such render alone)\n",
              cores, ceiling, bestTogether, worst(together), CeilingFrames, together.size(), alone);
  std::printf("in turns with them, on all processors: %.1f-%.1f ms a frame\n", best(beside),
              worst(beside));
  std::printf("speed-up on all processors against the ceiling: %.2f of the best frames, "
              "%.2f-%.2f round by round (goal 0.9)\n",
              bestTogether / (cores * best(beside)), best(ratios), worst(ratios));
  return 0;
}
