// The driver benchmark's --threads mode: is the gap between the plug-in on
// all processors and independent renders in processes the plug-in's? Each
// round times, in turns: a whole frame in each of `cores` processes (the
// machine's ceiling), a whole frame in each of `cores` threads of this
// process (each thread its own image, all reading one preparation, as the
// plug-in's bands do), and the plug-in's frames on all processors.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "base/PluginState.h"
#include "bench/common/SelfTimed.h"
#include "bench/driver/DriverRig.h"
#include "bench/driver/IndependentRenders.h"
#include "plugin/HostRenderCalls.h"
#include "render/FastRenderPass.h"
#include "render/RenderPass.h"
#include "settings/RenderSettings.h"

namespace {

constexpr int32_t FramesEach = 4;

// The mean over `count` threads of each one's best of FramesEach whole
// frames. Every thread renders on until all have their frames, so that each
// timed frame meets the others, as the processes do.
double WholeFramesRound(Rig &rig, int32_t count, std::vector<uint8_t> &snapshot,
                        std::vector<std::vector<uint8_t>> &images) {
  // One snapshot and its prepared data that every thread's job reads.
  const ImageBlock snapshotBlock{Width, Height, 0, snapshot.data()};
  FastScratch scratch{};
  PrepareFastFrame(scratch, snapshotBlock, rig.Host.Record().AlphaIndex, Settings,
                   rig.Source.data());
  std::atomic<int32_t> started{0}, finished{0};
  std::vector<double> best(static_cast<size_t>(count), 1e30);
  std::vector<std::thread> threads;
  for (int32_t i = 0; i < count; ++i)
    threads.emplace_back([&, i] {
      std::vector<uint8_t> &pixels = images[static_cast<size_t>(i)];
      ImageBlock image{Width, Height, 0, pixels.data()};
      RenderJob job;
      job.Snapshot = snapshotBlock;
      job.Target = &image;
      job.Settings = Settings;
      job.AlphaIndex = rig.Host.Record().AlphaIndex;
      job.Fast = &scratch;
      UseHostRenderCalls(job, &rig.Host.Record());
      started.fetch_add(1);
      while (started.load() < count)
        std::this_thread::yield();
      for (int32_t f = 0; f < FramesEach || finished.load() < count; ++f) {
        std::copy(rig.Source.begin(), rig.Source.end(), pixels.begin());
        const double start = Now();
        RenderBandFast(job, 0, Height - 1);
        if (f < FramesEach)
          best[static_cast<size_t>(i)] = std::min(best[static_cast<size_t>(i)], Now() - start);
        if (f == FramesEach - 1) finished.fetch_add(1);
      }
    });
  for (std::thread &t : threads)
    t.join();
  FreeFastFramePlanes(scratch);
  double sum = 0;
  for (double ms : best)
    sum += ms;
  return sum / count;
}

} // namespace

int WholeFramesInThreads(const char *self, int32_t rounds) {
  const int32_t cores = Cores();
  Rig rig;
  std::vector<uint8_t> snapshot(rig.Source.size());
  std::vector<std::vector<uint8_t>> images(static_cast<size_t>(cores), rig.Source);
  rig.Frame(cores); // pages, the pool's threads
  IndependentRenders processes(self, cores, FramesEach);
  std::printf("# %dx%d, all four options and Raytracing; per round: %d processes and %d threads "
              "each rendering whole frames at once (best ms of %d each, averaged), and %d x the "
              "plug-in's best frame on all processors; speed-ups against each\n",
              Width, Height, cores, cores, FramesEach, cores);
  std::printf("%5s %10s %10s %10s %18s %16s\n", "round", "processes", "threads", "plug-in",
              "against processes", "against threads");
  std::vector<double> againstProcesses, againstThreads;
  for (int32_t round = 0; round < rounds; ++round) {
    const double inProcesses = processes.Round();
    const double inThreads = WholeFramesRound(rig, cores, snapshot, images);
    double plugin = 1e30;
    for (int32_t f = 0; f < FramesEach; ++f)
      plugin = std::min(plugin, rig.Frame(cores).Frame);
    plugin *= cores;
    againstProcesses.push_back(inProcesses / plugin);
    againstThreads.push_back(inThreads / plugin);
    std::printf("%5d %10.0f %10.0f %10.0f %18.3f %16.3f\n", round, inProcesses, inThreads, plugin,
                againstProcesses.back(), againstThreads.back());
  }
  std::printf("median speed-up on all processors: %.3f of the processes' ceiling, %.3f of the "
              "threads'\n",
              Median(againstProcesses), Median(againstThreads));
  return 0;
}
