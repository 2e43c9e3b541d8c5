// Frames rendered as the host renders them: PI_Work on a 1920×1080 image of
// opaque and soft-edged shapes, all four options and Raytracing, the falloff
// circle covering the frame. On one processor (the pass on the host's thread),
// through service 968 with one thread, and through it with every processor.
// Owns the session and the measured times of the run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

#include "bench/common/BenchImage.h"
#include "frame/PluginState.h"
#include "platform/toolbox/ToolboxUser.h"
#include "settings/RenderSettings.h"
#include "tests/common/LinkedPlugin.h"

namespace {

constexpr int32_t Width = 1920, Height = 1080;

int32_t Cores() {
  unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int32_t>(n);
}

// Best seconds per frame: on the host's thread, and through service 968 by
// number of threads; for the closing ratios.
double BestDirect = 0;
std::map<int32_t, double> BestByThreads;

standin::HostSession &Session() {
  static standin::HostSession host{LinkedPluginEntryPoints()};
  static bool opened = false;
  if (!opened) {
    host.SetHostVersion(6, 0);
    host.SetImage(standin::HostImage::Filled(Width, Height, 0));
    host.Open();
    host.Parameters();
    opened = true;
  }
  return host;
}

void FrameSettings() {
  Settings.Lighten = Settings.Darken = Settings.Glow = Settings.DistanceFade = 1;
  Settings.Rays = 1;
  Settings.Falloff = 1200;
  Settings.LightX = Width / 2.0;
  Settings.LightY = Height / 2.0;
}

void RenderFrames(benchmark::State &state, int32_t processors, int32_t threads, double *best) {
  standin::HostSession &host = Session();
  const std::vector<uint8_t> source = DrawBenchImage(Width, Height, host.Record().AlphaIndex);
  FrameSettings();
  ProcessorCount = processors;
  host.SetProcessorCount(threads);
  host.SetRecording(false);
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(host.Image().Pixels.data(), source.data(), source.size());
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    int32_t result = host.Work();
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (result != 1) state.SkipWithError("PI_Work stopped");
    if (*best == 0 || seconds < *best) *best = seconds;
    state.SetIterationTime(seconds);
  }
  state.counters["Mpixel/s"] = benchmark::Counter(
      double(Width) * Height * 1e-6 * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["threads"] = threads;
}

void BM_FrameOneProcessor(benchmark::State &state) { RenderFrames(state, 1, 1, &BestDirect); }

// The plug-in sees several processors and hands the frame to the host, whose
// pool runs state.range(0) threads.
void BM_FrameService(benchmark::State &state) {
  const int32_t threads = static_cast<int32_t>(state.range(0));
  RenderFrames(state, std::max(Cores(), 2), threads, &BestByThreads[threads]);
}

void ThreadCounts(benchmark::internal::Benchmark *b) {
  for (int32_t n : {1, 2, 4, 8})
    if (n < Cores()) b->Arg(n);
  b->Arg(Cores());
}

// The machine's own ceiling in the same run: a fixed amount of arithmetic
// split over n threads. On a shared machine other work takes cores, and this
// shows how much parallel speed there was to have.
std::map<int32_t, double> CeilingByThreads;
double Arithmetic(int64_t steps) {
  double sum = 0;
  for (int64_t i = 1; i < steps; ++i)
    sum += std::sqrt(static_cast<double>(i)) * 1e-9 + (i & 7);
  return sum;
}
void BM_MachineCeiling(benchmark::State &state) {
  const int32_t threads = static_cast<int32_t>(state.range(0));
  const int64_t steps = 300000000;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    std::vector<double> sums(threads);
    for (int32_t k = 0; k < threads; ++k)
      pool.emplace_back([&, k] { sums[k] = Arithmetic(steps / threads); });
    for (std::thread &t : pool)
      t.join();
    benchmark::DoNotOptimize(sums.data());
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double &best = CeilingByThreads[threads];
    if (best == 0 || seconds < best) best = seconds;
    state.SetIterationTime(seconds);
  }
}

BENCHMARK(BM_FrameOneProcessor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_FrameService)
    ->Apply(ThreadCounts)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_MachineCeiling)
    ->Arg(1)
    ->Arg(Cores())
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const int32_t cores = Cores();
  const double all = BestByThreads.count(cores) ? BestByThreads[cores] : 0;
  if (all > 0 && BestDirect > 0) {
    std::printf("cores: %d\n", cores);
    for (const auto &[threads, seconds] : BestByThreads)
      if (seconds > 0)
        std::printf("service 968, %2d threads: %8.1f ms a frame, speed-up %.2f\n", threads,
                    seconds * 1e3, BestDirect / seconds);
    std::printf("speed-up, all processors against one: %.2f (goal %.2f)\n", BestDirect / all,
                0.75 * cores);
    if (CeilingByThreads[1] > 0 && CeilingByThreads[cores] > 0)
      std::printf("the machine's ceiling now (plain arithmetic, %d threads): %.2f\n", cores,
                  CeilingByThreads[1] / CeilingByThreads[cores]);
  }
  return 0;
}
